/*
 * Tells the pupil on a cleared screen that a file step failed, and polls there until Return is
 * read; also closes both file channels, which fileStep does before it shows the message.
 */
#include "records/file_failure.h"

#include "machine/files.h"
#include "machine/keyboard.h"
#include "machine/screen.h"
#include "machine/status.h"
#include "records/channels.h"

void showFileFailure(const FileFailure& failure) {
  clearScreen();
  setTextColour(7);
  printText("", End::LineEnd);
  printText("誤答ファイルを読み書きできませんでした。"_sj, End::LineEnd);
  printText(utf8ToSjis(failure.message), End::LineEnd);
  printText("", End::LineEnd);
  printText("それまでの記録は残っています。先生に知らせてください。"_sj, End::LineEnd);
  locate(24, 50);
  printText("進行　→ﾘﾀｰﾝ･ｷｰ"_sj, End::Continue);
  // Other keys are read and dropped during the wait.
  offerKeys({{KeyText::Return, false, "進行"}});
  while (readKey() != KeyText::Return) idlePass();
  clearScreen();
}

void closeFileChannels() {
  closeChannel(WrongAnswerChannel);
  closeChannel(WorkChannel);
}
