/*
 * Shows a learner's wrong answers as a paged list, sixty to a screen, until Return is pressed. The
 * learner is asked for first, then the whole file is read into memory and its channel closed, and
 * paging works on that copy, so records appended while the list is on screen do not appear in it.
 * A file failure is shown in place of the list and ends the viewer.
 */
#include "records/viewer.h"

#include <algorithm>
#include <vector>

#include "board/problem_board.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "records/file_failure.h"
#include "records/learner.h"
#include "records/wrong_answer_file.h"
#include "records/wrong_answer_record.h"
#include "rewards/tunes.h"

namespace {

// One screen holds three columns of twenty entries, rows 4 to 23.
constexpr int EntriesPerPage = 60;
constexpr int EntriesPerColumn = 20;

void printExplanation() {
  for (const char* line : {"", "", "説明", "", "", "誤答ﾃﾞｰﾀを見たい学習者の名前，または出席番号を入力して下さい。", "",
                           "その後，［ﾘﾀｰﾝ　ｷｰ］を押して下さい。", "", "",
                           "ただし，最初に名前，または出席番号を入力していない場合は", "",
                           "［ﾘﾀｰﾝ　ｷｰ］のみでけっこうです。", ""})
    printText(utf8ToSjis(line), End::LineEnd);
}

std::vector<WrongAnswerRecord> readAllRecords() {
  std::vector<WrongAnswerRecord> records;
  fileStep([&] {
    openChannel(WrongAnswerChannel, wrongAnswerFileName());
    // Whole records only: the division drops a partial one at the end, so it is never listed.
    const int32_t count = channelLength(WrongAnswerChannel) / RecordLength;
    for (int32_t k = 1; k <= count; ++k) {
      readRecord(WrongAnswerChannel, k);
      records.push_back(recordFromBuffer(channelBuffer(WrongAnswerChannel)));
    }
    closeChannel(WrongAnswerChannel);
  });
  return records;
}

void printEntry(int number, const WrongAnswerRecord& record, int indexOnPage) {
  static constexpr int ColumnStarts[] = {1, 28, 56};
  // indexOnPage counts from 1: entry 21 gives column 1 and row 3 + 21 - 20 = 4, the top of the
  // second column.
  const int column = (indexOnPage - 1) / EntriesPerColumn;
  locate(3 + indexOnPage - column * EntriesPerColumn, ColumnStarts[column]);
  printUsing("###･･"_sj, number, End::Continue);
  printText(record.date, End::Continue);
  printNumber(record.minuend, End::Continue);
  printText("-", End::Continue);
  printNumber(record.subtrahend, End::LineEnd);
}

void showPage(const std::vector<WrongAnswerRecord>& records, int page, int pages) {
  clearScreen();
  printText(Text(Learner.LearnerName.begin(), Learner.LearnerName.end()) + "の　誤答ﾃﾞｰﾀです。"_sj, End::LineEnd);
  printText("", End::LineEnd);
  if (records.empty()) printText("誤答はありません  "_sj, End::LineEnd);
  const int first = page * EntriesPerPage;
  const int last = std::min<int>(first + EntriesPerPage, static_cast<int>(records.size()));
  for (int i = first; i < last; ++i) printEntry(i + 1, records[static_cast<size_t>(i)], i - first + 1);
  if (pages > 1) {
    locate(24, 1);
    printText(numberText(page + 1).substr(1) + "/" + numberText(pages).substr(1) + "ページ　次のページ→ｽﾍﾟｰｽ･ｷｰ"_sj,
              End::Continue);
  }
  locate(24, 50);
  printText("進行　→ﾘﾀｰﾝ･ｷｰ"_sj, End::Continue);
}

}  // namespace

void showWrongAnswers() {
  playViewerTune();
  startTone();
  printExplanation();
  // Comes before the reading, because the file's name is made from the learner field.
  enterLearner();
  std::vector<WrongAnswerRecord> records;
  try {
    records = readAllRecords();
  } catch (const FileFailure& failure) {
    showFileFailure(failure);
    return;
  }
  // Rounds up, so 61 records make 2 pages; an empty file still gets one page, which carries the
  // message that there are none.
  const int pages = std::max<int>(1, (static_cast<int>(records.size()) + EntriesPerPage - 1) / EntriesPerPage);
  int page = 0;
  showPage(records, page, pages);
  for (;;) {
    const Text key = readKey();
    if (key == KeyText::Return) return;
    if (key == " " && pages > 1) {
      // After the last page the list starts again at the first.
      page = (page + 1) % pages;
      showPage(records, page, pages);
    }
    // Reached with an empty text when no key was waiting; after a real key the next read follows
    // at once.
    if (key.empty()) idlePass();
  }
}
