#include "files/learner_field.h"

#include <cstring>

using namespace machine;

std::array<char, LearnerNameLength> learnerField(const Text& item) {
  std::array<char, LearnerNameLength> field;
  field.fill(' ');
  // The first 12 bytes, cut before a double-byte character that would cross
  // the end: its first half alone would swallow the next character of every
  // heading that shows the name.
  size_t kept = 0;
  while (kept < item.size()) {
    const size_t width = sjisCharacterLength(item, kept);
    if (kept + width > field.size()) break;
    kept += width;
  }
  item.bytes().copy(field.data(), kept);
  return field;
}

std::optional<char> characterNoFileNameHolds(const std::array<char, LearnerNameLength>& field) {
  for (size_t i = 0; i < field.size(); ++i) {
    const auto byte = static_cast<unsigned char>(field[i]);
    if (isSjisLeadByte(byte)) {
      ++i;  // a second byte may look like "\" or "|" but is part of a character
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) return field[i];
    if (std::strchr("\"+,:;<=>[]|*?/\\", byte) != nullptr) return field[i];
  }
  return std::nullopt;
}
