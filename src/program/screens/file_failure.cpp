/*
 * Holds the program on a cleared screen that reports a failed file operation until Return is
 * pressed, then clears the screen again. showRecordFailure chooses the wording by the file that
 * failed and leaves the display and the waiting to showFailure.
 */
#include "program/screens/file_failure.h"

#include "machine/keyboard.h"
#include "machine/screen.h"
#include "machine/status.h"
#include "program/records/learner.h"

using namespace machine;

void showFailure(const Text& what, const std::string& reason, const Text& advice) {
  clearScreen();
  setTextColour(7);
  printText(Text(), End::LineEnd);
  printText(what, End::LineEnd);
  // The reason arrives as UTF-8 but the screen prints Shift-JIS text, so it is converted first.
  printText(utf8ToSjis(reason), End::LineEnd);
  printText(Text(), End::LineEnd);
  printText(advice, End::LineEnd);
  locate(24, 50);
  printText("進行　→ﾘﾀｰﾝ･ｷｰ"_sj, End::Continue);
  offerKeys({{KeyText::Return, false, "進行"}});
  while (readKey() != KeyText::Return) idlePass();
  clearScreen();
}

void showRecordFailure(const RecordFailure& failure) {
  switch (failure.file) {
    case RecordFailure::File::WrongAnswers:
      showFailure("誤答ファイルを読み書きできませんでした。"_sj, failure.reason,
                  "それまでの記録は残っています。先生に知らせてください。"_sj);
      break;
    case RecordFailure::File::AnswerLog:
      showFailure("解答の記録 "_sj + answerLogFileName() + " を書けませんでした。"_sj, failure.reason,
                  "誤答ファイルへの記録は続けます。先生に知らせてください。"_sj);
      break;
  }
}
