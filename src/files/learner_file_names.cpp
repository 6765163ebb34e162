#include "files/learner_file_names.h"

#include "machine/files.h"

using namespace machine;

namespace {
constexpr size_t OldNameLength = 8;
constexpr size_t OldExtensionLength = 3;

bool isLeadByteAt(const Text& text, size_t i) {
  return isSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
}

}  // namespace

Text formedFileName(const std::string& prefix, const Text& learnerField) {
  Text name = prefix + learnerField;
  for (size_t i = 0; i < name.size(); ++i) {
    if (isLeadByteAt(name, i)) {
      ++i;
    } else if (name[i] >= 'a' && name[i] <= 'z') {
      name[i] = static_cast<char>(name[i] - 'a' + 'A');
    }
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

Text resolvedFileName(const std::string& prefix, const Text& learnerField) {
  const Text full = formedFileName(prefix, learnerField);
  if (fileExists(full)) return full;
  const Text folded = oldDiskName(full);
  return folded != full && fileExists(folded) ? folded : full;
}

Text oldDiskName(const Text& name) {
  if (name.size() <= OldNameLength) return name;
  size_t stem = 0;
  while (stem < name.size()) {
    const size_t width = isLeadByteAt(name, stem) ? 2 : 1;
    if (stem + width > OldNameLength) break;
    stem += width;
  }
  Text folded = name.substr(0, stem) + ".";
  size_t extension = 0;
  for (size_t i = stem; i < name.size();) {
    const size_t width = isLeadByteAt(name, i) ? 2 : 1;
    if (extension + width > OldExtensionLength) break;
    folded.append(name, i, width);
    extension += width;
    i += width;
  }
  return folded;
}
