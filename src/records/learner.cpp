#include "records/learner.h"

#include <cstring>
#include <optional>

#include "files/learner_file_names.h"
#include "machine/status.h"

using namespace machine;

LearnerVariables Learner;

std::array<char, LearnerNameLength> learnerField(const Text& item) {
  std::array<char, LearnerNameLength> field;
  field.fill(' ');
  // The first 12 bytes, cut before a double-byte character that would cross
  // the end: its first half alone would swallow the next character of every
  // heading that shows the name.
  size_t kept = 0;
  while (kept < item.size()) {
    const size_t width = isSjisLeadByte(static_cast<unsigned char>(item[kept])) && kept + 1 < item.size() ? 2 : 1;
    if (kept + width > field.size()) break;
    kept += width;
  }
  item.copy(field.data(), kept);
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

namespace {
Text learnerFieldText() { return Text(Learner.LearnerName.begin(), Learner.LearnerName.end()); }
}  // namespace

Text wrongAnswerFileName() { return resolvedFileName(WrongAnswerFilePrefix, learnerFieldText()); }
Text workFileName() { return resolvedFileName(WorkFilePrefix, learnerFieldText()); }
Text answerLogFileName() { return formedFileName(AnswerLogPrefix, learnerFieldText()) + AnswerLogSuffix; }

void showLearnerStatus() {
  showLearner(Text(Learner.LearnerName.begin(), Learner.LearnerName.end()), wrongAnswerFileName());
}
