#include "server/checked_file_name.h"

#include "files/learner_field.h"
#include "files/learner_file_names.h"

using namespace machine;

namespace {

// Longer than any name the drill forms, so that no more is converted.
constexpr size_t LongestName = 64;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Whether the drill forms exactly these bytes from a learner field its name
// entry accepts.
bool isFormedField(const Text& item) {
  if (item.size() > LearnerNameLength) return false;
  const auto field = learnerField(item);
  if (Text::fromBytes({field.data(), item.size()}) != item) return false;  // cut before a character
  for (size_t i = item.size(); i < field.size(); ++i)
    if (field[i] != ' ') return false;
  if (characterNoFileNameHolds(field)) return false;
  if (!item.empty() && item[item.size() - 1] == ' ') return false;
  for (size_t i = 0; i < item.size(); ++i) {
    if (sjisCharacterLength(item, i) == 2) {
      ++i;
    } else if (item[i] >= 'a' && item[i] <= 'z') {
      return false;
    }
  }
  return true;
}

// Whether the name is the old disks' folding of a wrong-answer file's full name.
bool isFoldedWrongAnswerName(const Text& name) {
  for (size_t dot = WrongAnswerFilePrefix.size(); dot < name.size(); ++dot) {
    if (isSjisLeadByte(static_cast<unsigned char>(name[dot]))) {
      ++dot;
      continue;
    }
    if (name[dot] != '.') continue;
    const Text full = name.substr(0, dot) + name.substr(dot + 1);
    if (isFormedField(full.substr(WrongAnswerFilePrefix.size())) && oldDiskName(full) == name) return true;
  }
  return false;
}

}  // namespace

std::optional<LearnerFileName> learnerFileName(std::string_view utf8) {
  if (utf8.size() > LongestName) return std::nullopt;
  Text sjis;
  for (const Utf8Character& character : utf8Characters(utf8)) {
    if (character.sjis.empty()) return std::nullopt;  // no Shift-JIS character, or no character at all
    sjis += character.sjis;
  }
  if (sjisToUtf8(sjis) != utf8) return std::nullopt;  // the file would have another name
  LearnerFileName name;
  name.sjis = sjis;
  name.utf8 = std::string(utf8);
  if (startsWith(sjis.bytes(), WrongAnswerFilePrefix)) {
    name.kind = LearnerFileKind::WrongAnswers;
    const Text item = sjis.substr(WrongAnswerFilePrefix.size());
    if (isFormedField(item) || isFoldedWrongAnswerName(sjis)) return name;
    return std::nullopt;
  }
  if (startsWith(sjis.bytes(), AnswerLogPrefix) && endsWith(sjis.bytes(), AnswerLogSuffix) &&
      sjis.size() >= AnswerLogPrefix.size() + AnswerLogSuffix.size()) {
    name.kind = LearnerFileKind::AnswerLog;
    const Text item =
        sjis.substr(AnswerLogPrefix.size(), sjis.size() - AnswerLogPrefix.size() - AnswerLogSuffix.size());
    if (isFormedField(item)) return name;
  }
  return std::nullopt;
}
