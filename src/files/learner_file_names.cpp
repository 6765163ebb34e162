/*
 * Turns a learner field into the name under which that learner's file is found. A name is first
 * formed, then checked against the disk, where the shortened old form is tried second. Files are
 * only looked for here, not created.
 */
#include "files/learner_file_names.h"

#include "machine/files.h"

using namespace machine;

namespace {
constexpr size_t OldNameLength = 8;
constexpr size_t OldExtensionLength = 3;

}  // namespace

Text formedFileName(AsciiLiteral prefix, const Text& learnerField) {
  const Text field = Text(prefix) + learnerField;
  std::string name(field.bytes());
  for (size_t i = 0; i < name.size(); ++i) {
    if (sjisCharacterLength(field, i) == 2) {
      ++i;
    } else if (name[i] >= 'a' && name[i] <= 'z') {
      name[i] = static_cast<char>(name[i] - 'a' + 'A');
    }
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return Text::fromBytes(name);
}

Text resolvedFileName(const Text& formed) {
  if (fileExists(formed)) return formed;
  const Text folded = oldDiskName(formed);
  // With neither file present the full name comes back, so the short form is chosen only for a
  // file that exists.
  return folded != formed && fileExists(folded) ? folded : formed;
}

Text resolvedFileName(AsciiLiteral prefix, const Text& learnerField) {
  return resolvedFileName(formedFileName(prefix, learnerField));
}

Text oldDiskName(const Text& name) {
  if (name.size() <= OldNameLength) return name;
  size_t stem = 0;
  while (stem < name.size()) {
    const size_t width = sjisCharacterLength(name, stem);
    if (stem + width > OldNameLength) break;
    stem += width;
  }
  // HDATATARO has nine bytes, so it becomes HDATATAR.O.
  Text folded = name.substr(0, stem) + Text(".");
  size_t extension = 0;
  for (size_t i = stem; i < name.size();) {
    const size_t width = sjisCharacterLength(name, i);
    // Bytes past the third are dropped, so different long names can fold to the same one.
    if (extension + width > OldExtensionLength) break;
    folded += name.substr(i, width);
    extension += width;
    i += width;
  }
  return folded;
}
