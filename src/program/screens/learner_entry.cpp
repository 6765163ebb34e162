/*
 * Asks for the learner's name until a line passes two checks, then stores it in the shared Learner
 * record and refreshes the status display. The first check rejects characters that could not be
 * typed, the second those that no file name holds. enterLearnerName only prints the explanation
 * before handing over to enterLearner.
 */
#include "program/screens/learner_entry.h"

#include <cstdio>
#include <optional>

#include "machine/keyboard.h"
#include "machine/screen.h"
#include "machine/status.h"
#include "program/records/learner.h"

using namespace machine;

void enterLearnerName() {
  printText(Text(), End::LineEnd);
  printText(Text(), End::LineEnd);
  printText("説明"_sj, End::LineEnd);
  printText(Text(), End::LineEnd);
  printText("学習者の名前か出席番号を入力してください。"_sj, End::LineEnd);
  printText(Text(), End::LineEnd);
  printText(Text(), End::LineEnd);
  enterLearner();
}

namespace {

void refuseName(const Text& character, const Text& rule) {
  printText("その名前には使えない文字があります："_sj + character, End::LineEnd);
  printText(rule + "もう一度入力してください。"_sj, End::LineEnd);
}

// A character the screen cannot show, by its number: U+00E9.
Text codePointName(char32_t codePoint) {
  // Eight hex digits at most, with "U+" and the terminator, take 11 bytes.
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return Text::fromBytes(name);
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
      // Assigned only after both checks, so a refused line leaves the previous learner in place.
      Learner.LearnerName = field;
      showLearnerStatus();
      return;
    }
    // Where plain char is signed, bytes from 0x80 up would be negative and pass for control
    // characters below.
    const auto byte = static_cast<unsigned char>(*sign);
    refuseName(byte < 0x20 || byte == 0x7F ? codePointName(byte) : "「"_sj + Text::fromBytes({&*sign, 1}) + "」"_sj,
               "（\" + , : ; < = > [ ] | * ? / \\ は使えません）"_sj);
  }
}
