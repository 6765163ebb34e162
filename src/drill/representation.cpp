#include "drill/representation.h"

#include <vector>

#include "board/glyphs.h"
#include "board/problem_board.h"
#include "drill/answer_entry.h"
#include "drill/diagnostic.h"
#include "drill/problem.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/status.h"
#include "records/answer_log.h"
#include "records/file_failure.h"
#include "records/learner.h"
#include "records/wrong_answer_file.h"
#include "records/wrong_answer_record.h"
#include "rewards/fireworks.h"
#include "timing/interval.h"

namespace {

// The values of one re-presentation; any number of records fits.
struct Representation {
  float ReplayMode = 0;
  float RecordCount = 0;
  std::vector<WrongAnswerRecord> Records;  // as read from the wrong-answer file, dates and all
  std::vector<int32_t> PlaceList;          // entry k: the place of record k
  std::vector<int16_t> PlaceMinuend;       // by place, from 1
  std::vector<int16_t> PlaceSubtrahend;
  size_t CompletedPlaces = 0;
};

void printLines(std::initializer_list<const char*> lines) {
  for (const char* line : lines) printText(utf8ToSjis(line), End::LineEnd);
}

void chooseMode(Representation& run) {
  printLines({"", "まちがった問題を再出題します。次の二つの", "", "モードのいずれかを選んで下さい。", "",
              "****************************************************************", "",
              "０）誤答データを白紙に戻し、再度誤答したもののみをデータとします", "",
              "１）誤答データを保存し、再度誤答してものを付け加えます。", "", "",
              "※　 なお、０）の場合、１以外のいずれのｷｰを押しても、このモードが", "", "   選択されます。", "",
              "*****************************************************************", ""});
  Text key;
  while ((key = readKey()).empty()) idlePass();
  run.ReplayMode = key == "1" ? 1 : 0;
}

void askForLearner() {
  clearScreen();
  printLines({"", "", "説明", "", "", "学習者の名前，または出席番号を入力して下さい。", "",
              "その後，［ﾘﾀｰﾝ　ｷｰ］を押して下さい。", "", "",
              "ただし，最初に名前，または出席番号を入力していない場合は", "", "［ﾘﾀｰﾝ　ｷｰ］のみでけっこうです。", "",
              "", ""});
  enterLearner();
}

void reportNothingToPresent() {
  printText("", End::LineEnd);
  printText("誤答データ　なし"_sj, End::LineEnd);
  locate(24, 50);
  printText("進行　→ﾘﾀｰﾝ･ｷｰ"_sj, End::Continue);
  while (readKey() != KeyText::Return) idlePass();
}

void countRecords(Representation& run) {
  openChannel(WrongAnswerChannel, wrongAnswerFileName());
  run.RecordCount = static_cast<float>(channelLength(WrongAnswerChannel) / RecordLength);
  if (run.RecordCount == 0) closeChannel(WrongAnswerChannel);
}

// The wrong-answer file is copied into the work file, each record with today's
// date; in mode 0 the wrong-answer file is then removed.
void copyToWorkFile(Representation& run) {
  openChannel(WorkChannel, workFileName());
  for (int32_t k = 1; k <= static_cast<int32_t>(run.RecordCount); ++k) {
    readRecord(WrongAnswerChannel, k);
    run.Records.push_back(recordFromBuffer(channelBuffer(WrongAnswerChannel)));
    WrongAnswerRecord copy = run.Records.back();
    copy.date = dateText();
    recordToBuffer(copy, channelBuffer(WorkChannel));
    writeRecord(WorkChannel, k);
  }
  closeChannel(WorkChannel);
  closeChannel(WrongAnswerChannel);
  if (run.ReplayMode != 1) deleteFile(wrongAnswerFileName());
}

// A random order of the n records, drawn without seeding; the numbers flicker
// at row 4 while it is built.
void buildPlaceList(Representation& run) {
  const auto n = static_cast<int32_t>(run.RecordCount);
  std::vector<bool> taken(static_cast<size_t>(n) + 1, false);
  while (static_cast<int32_t>(run.PlaceList.size()) < n) {
    const int32_t place = 1 + integerPart(static_cast<double>(drawRandom()) * n);
    locate(4, 1);
    printNumber(place, End::LineEnd);
    if (!taken[static_cast<size_t>(place)]) {
      taken[static_cast<size_t>(place)] = true;
      run.PlaceList.push_back(place);
    }
  }
}

void readProblemsByPlace(Representation& run) {
  const auto n = static_cast<size_t>(run.RecordCount);
  run.PlaceMinuend.assign(n + 1, 0);
  run.PlaceSubtrahend.assign(n + 1, 0);
  openChannel(WorkChannel, workFileName());
  for (size_t k = 1; k <= n; ++k) {
    readRecord(WorkChannel, static_cast<int32_t>(k));
    const WrongAnswerRecord record = recordFromBuffer(channelBuffer(WorkChannel));
    const auto place = static_cast<size_t>(run.PlaceList[k - 1]);
    run.PlaceMinuend[place] = record.minuend;
    run.PlaceSubtrahend[place] = record.subtrahend;
  }
  closeChannel(WorkChannel);
}

void presentPlace(const Representation& run, size_t place) {
  Glyphs.GlyphScale = 1.5F;
  Problem.Minuend = run.PlaceMinuend[place];
  Problem.Subtrahend = run.PlaceSubtrahend[place];
  splitProblemDigits();
  clearScreen();
  const float shownNumber = run.RecordCount + 1 - static_cast<float>(place);
  printNumber(shownNumber, End::LineEnd);
  showProblem(static_cast<int>(shownNumber));
  drawProblem();
  drawMinusAndBar();
  printInstructionLines("ﾘﾀｰﾝｷｰを押すと"_sj);
}

// Puts the records of the problems not yet completed back at the end of the
// wrong-answer file, with the dates they were answered wrongly on.
void restoreUnfinishedRecords(const Representation& run) {
  openChannel(WrongAnswerChannel, wrongAnswerFileName());
  int32_t count = channelLength(WrongAnswerChannel) / RecordLength;
  for (size_t k = 1; k <= run.Records.size(); ++k) {
    const bool completed =
        k <= run.PlaceList.size() && static_cast<size_t>(run.PlaceList[k - 1]) <= run.CompletedPlaces;
    if (completed) continue;
    recordToBuffer(run.Records[k - 1], channelBuffer(WrongAnswerChannel));
    writeRecord(WrongAnswerChannel, ++count);
  }
  closeChannel(WrongAnswerChannel);
}

// Leaving before the last problem is completed (ESC, or a file that failed).
// In mode 0 the problems not yet completed would be left only in the work file,
// which nothing reads: they go back into the wrong-answer file first. The work
// file goes once nothing lives only there.
void leaveEarly(const Representation& run) {
  if (run.ReplayMode != 1 && !fileStep([&] { restoreUnfinishedRecords(run); })) return;
  fileStep([] { deleteFile(workFileName()); });
}

// The same without a message: when the program ends under the re-presentation
// (the window was closed) nobody is there to read one, and after a file that
// failed in the answer entry its message has been shown already. A failure here
// leaves the work file, so nothing is lost.
void leaveQuietly(const Representation& run) {
  try {
    if (run.ReplayMode != 1) restoreUnfinishedRecords(run);
    deleteFile(workFileName());
  } catch (const RuntimeError&) {
    closeFileChannels();
  }
}

// Steps from the opening of the wrong-answer file to the fireworks.
void presentRecords(Representation& run) {
  clearScreen();
  if (!fileStep([&] { countRecords(run); })) return;
  if (run.RecordCount == 0) {
    reportNothingToPresent();
    return;
  }
  // A copy that fails leaves the wrong-answer file as it was: it goes last.
  if (!fileStep([&] { copyToWorkFile(run); })) return;
  try {
    clearScreen();
    printText(Text(Learner.LearnerName.begin(), Learner.LearnerName.end()) + "  の誤答,再出題です。"_sj, End::LineEnd);
    buildPlaceList(run);
    if (!fileStep([&] { readProblemsByPlace(run); })) {
      leaveEarly(run);
      return;
    }
    if (!logReplayStart(run.ReplayMode == 1, Timing.SpeedOffset + 5)) {
      leaveQuietly(run);
      return;
    }
    for (size_t place = 1; place <= static_cast<size_t>(run.RecordCount); ++place) {
      presentPlace(run, place);
      const AnswerResult result = logProblemShown(static_cast<int32_t>(place)) ? answerProblem() : AnswerResult::Failed;
      if (result == AnswerResult::Left) {
        leaveEarly(run);
        return;
      }
      if (result == AnswerResult::Failed) {
        leaveQuietly(run);
        return;
      }
      run.CompletedPlaces = place;
      finishProblem();
    }
  } catch (const ProgramEnd&) {
    leaveQuietly(run);
    throw;
  }
  // A work file that cannot be removed holds nothing that is not kept elsewhere.
  fileStep([] { deleteFile(workFileName()); });
  if (!logReplayEnd()) return;
  clearScreen();
  fireworksLeft();
  fireworksRight();
  fireworksLeft();
}

}  // namespace

void representWrongAnswers() {
  Representation run;
  startBoardActivity();
  chooseMode(run);
  askForLearner();
  presentRecords(run);
  showProblem(0);
  clearScreen();
}
