#include "records/learner.h"

#include <cstring>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/status.h"
#include "records/wrong_answer_file.h"

LearnerVariables Learner;

std::array<char, LearnerNameLength> learnerField(const Text& item) {
  std::array<char, LearnerNameLength> field;
  field.fill(' ');
  // Bytes beyond the twelfth are dropped, even the second half of a double-byte character.
  item.copy(field.data(), field.size());
  return field;
}

bool canNameFile(const std::array<char, LearnerNameLength>& field) {
  for (size_t i = 0; i < field.size(); ++i) {
    const auto byte = static_cast<unsigned char>(field[i]);
    if (isSjisLeadByte(byte)) {
      ++i;  // a second byte may look like "\" or "|" but is part of a character
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) return false;
    if (std::strchr("\"+,:;<=>[]|*?/\\", byte) != nullptr) return false;
  }
  return true;
}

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

void enterLearner() {
  for (;;) {
    const auto field = learnerField(inputLine());
    if (canNameFile(field)) {
      Learner.LearnerName = field;
      showLearnerStatus();
      return;
    }
    printText("その名前には使えない文字があります。"_sj, End::LineEnd);
    printText("（\" + , : ; < = > [ ] | * ? / \\ は使えません）もう一度入力してください。"_sj, End::LineEnd);
  }
}
