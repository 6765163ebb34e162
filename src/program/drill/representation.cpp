#include "program/drill/representation.h"

#include <utility>
#include <vector>

#include "machine/clock.h"
#include "machine/files.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/numbers.h"
#include "machine/screen.h"
#include "machine/status.h"
#include "program/board/glyphs.h"
#include "program/board/problem_board.h"
#include "program/drill/answer_entry.h"
#include "program/drill/diagnostic.h"
#include "program/problem/problem.h"
#include "program/records/answer_log.h"
#include "program/records/channels.h"
#include "program/records/learner.h"
#include "program/records/work_file.h"
#include "program/rewards/fireworks.h"
#include "program/screens/file_failure.h"
#include "program/screens/learner_entry.h"
#include "program/status/status.h"
#include "program/timing/interval.h"

using namespace machine;

namespace {

// The old tables held this many problems; up to it the places are drawn as
// they always were.
constexpr int32_t OldTableSize = 1000;
// Files of more records than this show how far their copy got.
constexpr int32_t ProgressFrom = 200000;

// The values of one re-presentation; any number of records fits.
struct Representation {
  float ReplayMode = 0;
  int32_t RecordCount = 0;
  std::vector<Subtraction> Problems;   // by record, from 0, as read back from the work file
  std::vector<int32_t> RecordAtPlace;  // by place, from 0: the record presented there
  int32_t CompletedPlaces = 0;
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
  offerKeys({{Text("0"), false, "白紙に戻す"}, {Text("1"), false, "保存して付け加える"}});
  Text key;
  while ((key = readKey()).empty()) idlePass();
  run.ReplayMode = key == Text("1") ? 1 : 0;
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
  printText(Text(), End::LineEnd);
  printText("誤答データ　なし"_sj, End::LineEnd);
  locate(24, 50);
  printText("進行　→ﾘﾀｰﾝ･ｷｰ"_sj, End::Continue);
  offerKeys({{KeyText::Return, false, "進行"}});
  while (readKey() != KeyText::Return) idlePass();
}

// A very large file takes a moment to copy: a line says how far it got.
void showCopyProgress(int32_t copied, int32_t total) {
  if (total <= ProgressFrom) return;
  locate(2, 1);
  const auto percent = static_cast<int>(int64_t{copied} * 100 / total);
  printText("誤答データを用意しています　"_sj + numberText(percent).substr(1) + Text("%"), End::LineEnd);
  presentNow();
}

// A random order of the n records, drawn without seeding as the old tables
// were filled: the numbers flicker at row 4 while it is built; the first time
// a number is drawn, it is the place of the next record.
void drawPlacesAsOfOld(Representation& run) {
  const int32_t n = run.RecordCount;
  std::vector<bool> taken(static_cast<size_t>(n) + 1, false);
  run.RecordAtPlace.assign(static_cast<size_t>(n), 0);
  for (int32_t record = 0; record < n;) {
    const int32_t place = 1 + integerPart(static_cast<double>(drawRandom()) * n);
    locate(4, 1);
    printNumber(place, End::LineEnd);
    if (!taken[static_cast<size_t>(place)]) {
      taken[static_cast<size_t>(place)] = true;
      run.RecordAtPlace[static_cast<size_t>(place - 1)] = record++;
    }
  }
}

// Two draws of the generator make a whole number below `bound`; its 48 bits
// leave any bias far below anything a pupil could notice.
int32_t drawBelow(int32_t bound) {
  const auto high = static_cast<uint64_t>(drawRandom() * 16777216.0F);
  const auto low = static_cast<uint64_t>(drawRandom() * 16777216.0F);
  return static_cast<int32_t>(((high << 24) | low) % static_cast<uint64_t>(bound));
}

// Beyond the old tables the draw above would take ever longer (and could never
// end past the generator's 2^24 values): a shuffle with the same generator
// takes one step a record.
void shufflePlaces(Representation& run) {
  run.RecordAtPlace.resize(static_cast<size_t>(run.RecordCount));
  for (int32_t place = 0; place < run.RecordCount; ++place) run.RecordAtPlace[static_cast<size_t>(place)] = place;
  for (int32_t last = run.RecordCount - 1; last > 0; --last)
    std::swap(run.RecordAtPlace[static_cast<size_t>(last)],
              run.RecordAtPlace[static_cast<size_t>(drawBelow(last + 1))]);
}

void buildPlaces(Representation& run) {
  if (run.RecordCount <= OldTableSize) {
    drawPlacesAsOfOld(run);
  } else {
    shufflePlaces(run);
  }
}

void presentPlace(const Representation& run, int32_t place) {
  Glyphs.GlyphScale = 1.5F;
  poseProblem(run.Problems[static_cast<size_t>(run.RecordAtPlace[static_cast<size_t>(place - 1)])]);
  clearScreen();
  const int32_t problemsLeft = run.RecordCount + 1 - place;
  printNumber(problemsLeft, End::LineEnd);
  showProblem(static_cast<int>(problemsLeft));
  drawProblem();
  drawMinusAndBar();
  printInstructionLines("ﾘﾀｰﾝｷｰを押すと"_sj);
}

// However the run ends, starting afresh means the completed problems leave the
// wrong-answer file now; every other record stays in it. Until this is done,
// and after it failed, the file holds all of them.
void dropCompletedProblems(const Representation& run) {
  if (run.ReplayMode == 1 || run.CompletedPlaces == 0) return;
  std::vector<bool> completed(run.Problems.size(), false);
  for (int32_t place = 0; place < run.CompletedPlaces; ++place)
    completed[static_cast<size_t>(run.RecordAtPlace[static_cast<size_t>(place)])] = true;
  dropCompletedRecords(run.Problems, completed);
}

// The end of the problems, with a message when the file work fails (after ESC
// or the last problem).
void endProblems(const Representation& run) {
  if (const auto failure = fileStep([&] { dropCompletedProblems(run); })) showRecordFailure(*failure);
}

// The same without a message: when the program ends under the re-presentation
// (the window was closed, the script ran out) nobody is there to read one, and
// after a file that failed in the answer entry its message has been shown already.
void endProblemsQuietly(const Representation& run) {
  (void)fileStep([&] { dropCompletedProblems(run); });
}

// Steps from the opening of the wrong-answer file to the fireworks.
void presentRecords(Representation& run) {
  clearScreen();
  if (const auto failure = fileStep([&] { run.Problems = copyThroughWorkFile(showCopyProgress); })) {
    showRecordFailure(*failure);
    return;
  }
  run.RecordCount = static_cast<int32_t>(run.Problems.size());
  if (run.RecordCount == 0) {
    reportNothingToPresent();
    return;
  }
  try {
    clearScreen();
    printText(learnerFieldText() + "  の誤答,再出題です。"_sj, End::LineEnd);
    buildPlaces(run);
    if (const auto failure = logReplayStart(run.ReplayMode == 1, Timing.SpeedOffset + 5)) showRecordFailure(*failure);
    for (int32_t place = 1; place <= run.RecordCount; ++place) {
      presentPlace(run, place);
      offerKeys(answerKeys());
      logProblemShown(place);
      const AnswerResult result = answerProblem();
      if (result == AnswerResult::Left) {
        endProblems(run);
        return;
      }
      if (result == AnswerResult::Failed) {
        endProblemsQuietly(run);
        return;
      }
      run.CompletedPlaces = place;
      finishProblem();
    }
  } catch (...) {
    endProblemsQuietly(run);
    throw;
  }
  endProblems(run);
  logReplayEnd();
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
  offerKeys({});
  showProblem(0);
  clearScreen();
}
