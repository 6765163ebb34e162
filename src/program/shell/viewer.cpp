#include "program/shell/viewer.h"

#include <algorithm>
#include <vector>

#include "files/wrong_answer_record.h"
#include "machine/files.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/numbers.h"
#include "machine/screen.h"
#include "machine/status.h"
#include "program/board/problem_board.h"
#include "program/records/channels.h"
#include "program/records/learner.h"
#include "program/records/work_file.h"
#include "program/rewards/tunes.h"
#include "program/screens/file_failure.h"
#include "program/screens/learner_entry.h"

using namespace machine;

namespace {

// One screen holds three columns of twenty entries, rows 4 to 23; a longer
// file is shown in pages of sixty, Space turning the page.
constexpr int EntriesPerPage = 60;
constexpr int EntriesPerColumn = 20;

void printExplanation() {
  for (const char* line :
       {"", "", "説明", "", "", "誤答ﾃﾞｰﾀを見たい学習者の名前，または出席番号を入力して下さい。", "",
        "その後，［ﾘﾀｰﾝ　ｷｰ］を押して下さい。", "", "", "ただし，最初に名前，または出席番号を入力していない場合は", "",
        "［ﾘﾀｰﾝ　ｷｰ］のみでけっこうです。", ""})
    printText(utf8ToSjis(line), End::LineEnd);
}

// The records of one page, read as the page is shown: a file of any length
// shows at once and takes no more memory than a page, and what another PC
// appends meanwhile is on the next page turned. False when it cannot be read.
bool readPage(int& page, int& pages, std::vector<WrongAnswerRecord>& records) {
  records.clear();
  const auto failure = fileStep([&] {
    openChannel(WrongAnswerChannel, wrongAnswerFileName());
    const int32_t count = channelLength(WrongAnswerChannel) / RecordLength;
    pages = std::max<int>(1, (count + EntriesPerPage - 1) / EntriesPerPage);
    if (page >= pages) page = 0;
    const std::vector<unsigned char> bytes = readRecords(WrongAnswerChannel, page * EntriesPerPage + 1, EntriesPerPage);
    closeChannel(WrongAnswerChannel);
    for (size_t at = 0; at < bytes.size(); at += RecordLength) {
      RecordBuffer buffer;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), RecordLength, buffer.begin());
      records.push_back(recordFromBuffer(buffer));
    }
  });
  if (failure) showRecordFailure(*failure);
  return !failure;
}

// Record numbers of four and five digits keep the entry five columns wide.
Text numberPicture(int number) {
  if (number < 1000) return "###･･"_sj;
  if (number < 10000) return "####･"_sj;
  return Text("#####");
}

// An entry ends at column 80: what lies beyond (the blank after the
// subtrahend in the third column) would land on the next row's first entry.
void printEntry(int number, const WrongAnswerRecord& record, int indexOnPage) {
  static constexpr int ColumnStarts[] = {1, 28, 56};
  const int column = (indexOnPage - 1) / EntriesPerColumn;
  locate(3 + indexOnPage - column * EntriesPerColumn, ColumnStarts[column]);
  printUsing(numberPicture(number), number, End::Continue);
  printText(record.date, End::Continue);
  const Text problem = numberItem(record.problem.minuend) + Text("-") + numberItem(record.problem.subtrahend);
  printText(problem.substr(0, static_cast<size_t>(std::max(0, TextColumns + 1 - cursorColumn()))), End::Continue);
}

void printPageLine(int page, int pages) {
  locate(24, 1);
  printText(numberText(page + 1).substr(1) + Text("/") + numberText(pages).substr(1) + "ページ　"_sj, End::Continue);
  printText(page + 1 < pages ? "次のページ→ｽﾍﾟｰｽ･ｷｰ"_sj : "最初のページ→ｽﾍﾟｰｽ･ｷｰ"_sj, End::Continue);
}

void showPage(const std::vector<WrongAnswerRecord>& records, int page, int pages) {
  clearScreen();
  printText(learnerFieldText() + "の　誤答ﾃﾞｰﾀです。"_sj, End::LineEnd);
  printText(Text(), End::LineEnd);
  if (records.empty()) printText("誤答はありません  "_sj, End::LineEnd);
  for (size_t i = 0; i < records.size(); ++i)
    printEntry(page * EntriesPerPage + static_cast<int>(i) + 1, records[i], static_cast<int>(i) + 1);
  if (pages > 1) printPageLine(page, pages);
  locate(24, 50);
  printText("進行　→ﾘﾀｰﾝ･ｷｰ"_sj, End::Continue);
}

}  // namespace

void showWrongAnswers() {
  playViewerTune();
  startTone();
  printExplanation();
  enterLearner();
  if (const auto failure = fileStep(recoverWorkFileIfPossible)) {
    showRecordFailure(*failure);
    return;
  }
  std::vector<WrongAnswerRecord> records;
  int page = 0, pages = 1;
  if (!readPage(page, pages, records)) return;
  showPage(records, page, pages);
  std::vector<OfferedKey> keys{{KeyText::Return, false, "戻る"}};
  if (pages > 1) keys.push_back({Text(" "), false, "次のページ"});
  offerKeys(keys);
  for (;;) {
    const Text key = readKey();
    if (key == KeyText::Return) return;
    if (key == Text(" ") && pages > 1) {
      ++page;
      if (!readPage(page, pages, records)) return;
      showPage(records, page, pages);
    }
    if (key.empty()) idlePass();
  }
}
