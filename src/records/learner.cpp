#include "records/learner.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "files/learner_file_names.h"
#include "machine/keyboard.h"
#include "machine/screen.h"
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

void enterLearnerName() {
  printText("", End::LineEnd);
  printText("", End::LineEnd);
  printText("説明"_sj, End::LineEnd);
  printText("", End::LineEnd);
  printText("学習者の名前か出席番号を入力してください。"_sj, End::LineEnd);
  printText("", End::LineEnd);
  printText("", End::LineEnd);
  enterLearner();
}

namespace {

void refuseName(const Text& character, const Text& rule) {
  printText("その名前には使えない文字があります："_sj + character, End::LineEnd);
  printText(rule + "もう一度入力してください。"_sj, End::LineEnd);
}

// A character the screen cannot show, by its number: U+00E9.
Text codePointName(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

}  // namespace

void enterLearner() {
  offerKeys({{KeyText::Return, false, "決定"}, {KeyText::Backspace, false, "消す"}});
  for (;;) {
    const TypedLine line = inputLine();
    // Dropping it would join two learners in one file (José and Jos).
    if (line.untypable != 0) {
      refuseName(codePointName(line.untypable), "（シフトJISにない文字と制御文字は使えません）"_sj);
      continue;
    }
    const auto field = learnerField(line.item);
    const std::optional<char> sign = characterNoFileNameHolds(field);
    if (!sign) {
      Learner.LearnerName = field;
      showLearnerStatus();
      return;
    }
    const auto byte = static_cast<unsigned char>(*sign);
    refuseName(byte < 0x20 || byte == 0x7F ? codePointName(byte) : "「"_sj + *sign + "」"_sj,
               "（\" + , : ; < = > [ ] | * ? / \\ は使えません）"_sj);
  }
}
