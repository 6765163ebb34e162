// The wrong-answer viewer chosen from the menu, with files of every size.
#include "program/shell/viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/screen.h"
#include "program/records/learner.h"
#include "test_support/file_bytes.h"
#include "test_support/scenario.h"
#include "test_support/sound_log.h"

using namespace machine;

namespace {

const std::string Heading = std::string(12, ' ') + "の　誤答ﾃﾞｰﾀです。";

// Record k of the fixture files: a date of its own and a problem made from k.
std::string recordDate(int k) {
  char date[11];
  std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + (k - 1) / 28 % 12, 1 + (k - 1) % 28);
  return date;
}
int recordMinuend(int k) { return 500 + k % 500; }
int recordSubtrahend(int k) { return 100 + k % 400; }

std::string fileBytes(int count, int strayBytes) {
  std::string bytes;
  for (int k = 1; k <= count; ++k) {
    bytes += recordDate(k);
    for (const int value : {recordMinuend(k), recordSubtrahend(k)}) {
      bytes += static_cast<char>(value & 0xFF);
      bytes += static_cast<char>(value >> 8);
    }
  }
  return bytes + std::string(static_cast<size_t>(strayBytes), '\x7F');
}

void writeFile(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// Entry k as the list prints it (every character single-byte), the blank
// after the subtrahend included.
std::string entryText(int k) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", k);
  const std::string dots = k < 1000 ? "\xA5\xA5" : "\xA5";
  return (k < 1000 ? std::string(number) : std::to_string(k)) + dots + recordDate(k) + " " +
         std::to_string(recordMinuend(k)) + " - " + std::to_string(recordSubtrahend(k)) + " ";
}

// Rows 4 to 23 of a page as they should read, in Shift-JIS: entries by column, each cut at column 80.
std::vector<std::string> expectedEntryRows(int count, int page) {
  std::vector<std::string> rows(20, std::string(80, ' '));
  const int columns[] = {1, 28, 56};
  for (int i = 0; i < 60 && page * 60 + i < count; ++i) {
    const std::string entry = entryText(page * 60 + i + 1);
    std::string& row = rows[static_cast<size_t>(i % 20)];
    const size_t at = static_cast<size_t>(columns[i / 20] - 1);
    row.replace(at, std::min(entry.size(), 80 - at), entry, 0, 80 - at);
  }
  return rows;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void expectPage(int count, int page, int pages) {
  SCOPED_TRACE("page " + std::to_string(page + 1));
  EXPECT_EQ(displayKind(), ScreenKind::GraphicsInto);
  EXPECT_EQ(rowUtf8(1).substr(0, Heading.size()), Heading);
  EXPECT_EQ(trimmed(rowUtf8(2)), "");
  EXPECT_EQ(trimmed(rowUtf8(3)), count == 0 ? "誤答はありません" : "");
  const auto rows = expectedEntryRows(count, page);
  for (int row = 4; row <= 23; ++row)
    EXPECT_EQ(textRow(row), Text::fromBytes(rows[static_cast<size_t>(row - 4)])) << "row " << row;
  EXPECT_EQ(columnOf(24, "進行　→ﾘﾀｰﾝ･ｷｰ"), 50);
  const std::string pageLine = pages == 1 ? ""
                                          : std::to_string(page + 1) + "/" + std::to_string(pages) + "ページ　" +
                                                (page + 1 < pages ? "次のページ→ｽﾍﾟｰｽ･ｷｰ" : "最初のページ→ｽﾍﾟｰｽ･ｷｰ");
  EXPECT_EQ(trimmed(sjisToUtf8(textRow(24).substr(0, 49))), pageLine);
}

struct FileCase {
  int count;
  int strayBytes;
};

class ViewerLayout : public testing::TestWithParam<FileCase> {};

// Return alone names the unnamed learner's file "HDATA"; Space turns every
// page and comes back to the first; other keys change nothing; Return goes back.
TEST_P(ViewerLayout, ListsEveryRecordAndGoesBackOnReturn) {
  const FileCase c = GetParam();
  Scenario scenario;
  writeFile("HDATA", fileBytes(c.count, c.strayBytes));
  const int pages = c.count <= 60 ? 1 : (c.count + 59) / 60;
  Script script;
  script.idle().key("GRPH+2").idle().key("RET").idle().check([&] { expectPage(c.count, 0, pages); });
  for (int page = 1; page <= pages; ++page)
    script.key("SPACE").idle().check([&, page] { expectPage(c.count, page % pages, pages); });
  script.key("x 7 ESC TAB BS UP").idle().check([&] { expectPage(c.count, 0, pages); });
  script.key("RET").idle().check([] { EXPECT_EQ(displayKind(), ScreenKind::Forms); });
  const ScriptResult result = scenario.run(script);
  EXPECT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(readFile("HDATA"), fileBytes(c.count, c.strayBytes));  // the viewer never writes
}

INSTANTIATE_TEST_SUITE_P(Viewer, ViewerLayout,
                         testing::Values(FileCase{0, 0}, FileCase{20, 0}, FileCase{21, 0}, FileCase{41, 0},
                                         FileCase{60, 0}, FileCase{20, 13}, FileCase{61, 0}, FileCase{181, 0},
                                         FileCase{1001, 0}),
                         [](const testing::TestParamInfo<FileCase>& info) {
                           return std::to_string(info.param.count) + "Records" +
                                  (info.param.strayBytes ? "AndAPartOne" : "");
                         });

// The places the list is known by, spelled out.
TEST(Viewer, EntriesStandInThreeColumnsOfTwenty) {
  Scenario scenario;
  writeFile("HDATA", fileBytes(60, 0));
  const ScriptResult result = scenario.run(Script().idle().key("GRPH+2").idle().key("RET").idle().check([] {
    struct Place {
      int entry, row, column;
    };
    for (const Place& p :
         {Place{1, 4, 1}, Place{20, 23, 1}, Place{21, 4, 28}, Place{40, 23, 28}, Place{41, 4, 56}, Place{60, 23, 56}}) {
      char number[4];
      std::snprintf(number, sizeof number, "%3d", p.entry);
      EXPECT_EQ(columnOf(p.row, std::string(number) + "･･"), p.column) << p.entry;
    }
    EXPECT_EQ(sjisToUtf8(textRow(4).substr(0, 27)), "  1･･2024-01-01 501 - 101  ");
  }));
  EXPECT_EQ(result.status, 0) << result.message;
}

// A learner without a file: the message, an empty file left behind, and the
// learner kept for what comes next.
TEST(Viewer, ALearnerWithoutAFileHasNoWrongAnswers) {
  Scenario scenario;
  const ScriptResult result = scenario.run(Script()
                                               .idle()
                                               .key("GRPH+2")
                                               .idle()
                                               .type("12")
                                               .key("RET")
                                               .idle()
                                               .check([] {
                                                 EXPECT_EQ(rowUtf8(1).rfind("12          の　誤答ﾃﾞｰﾀです。", 0), 0u)
                                                     << rowUtf8(1);
                                                 EXPECT_EQ(trimmed(rowUtf8(3)), "誤答はありません");
                                                 EXPECT_EQ(columnOf(24, "進行　→ﾘﾀｰﾝ･ｷｰ"), 50);
                                               })
                                               .key("RET")
                                               .idle());
  EXPECT_EQ(result.status, 0) << result.message;
  std::ifstream file("HDATA12", std::ios::binary);
  ASSERT_TRUE(file.good());
  EXPECT_EQ(readFile("HDATA12"), "");
  EXPECT_EQ(std::string(Learner.LearnerName.begin(), Learner.LearnerName.end()), "12          ");
  // The start tone at start-up and again as the viewer opens.
  EXPECT_EQ(countSounds(scenario.host.soundLog(), SoundLane::Tone, 2000, clockTicks(2)), 2);
}

// A file that cannot be opened: the message, then the menu on Return.
TEST(Viewer, AFileThatCannotBeReadIsReportedAndTheMenuComesBack) {
  Scenario scenario;
  std::filesystem::create_directory("HDATA");
  const ScriptResult result =
      scenario.run(Script()
                       .idle()
                       .key("GRPH+2")
                       .idle()
                       .key("RET")
                       .idle()
                       .check([] {
                         EXPECT_EQ(trimmed(rowUtf8(2)), "誤答ファイルを読み書きできませんでした。");
                         EXPECT_EQ(columnOf(24, "進行　→ﾘﾀｰﾝ･ｷｰ"), 50);
                       })
                       .key("SPACE")
                       .idle()
                       .key("RET")
                       .idle()
                       .check([] { EXPECT_EQ(displayKind(), ScreenKind::Forms); }));
  EXPECT_EQ(result.status, 0) << result.message;
}

// A file of 700 MB (sparse: no disk used) is shown a page at a time: the first
// page at once, the page line counting every record.
TEST(Viewer, AHugeFileIsShownAPageAtATime) {
  Scenario scenario;
  writeFile("HDATA", fileBytes(1, 0));
  std::filesystem::resize_file("HDATA", 700 << 20);
  const int records = (700 << 20) / 14;
  const int pages = (records + 59) / 60;
  const ScriptResult result = scenario.run(Script().idle().key("GRPH+2").idle().key("RET").idle().check([&] {
    EXPECT_EQ(textRow(4).substr(0, 27), Text::fromBytes(entryText(1) + " "));
    EXPECT_EQ(trimmed(sjisToUtf8(textRow(24).substr(0, 49))),
              "1/" + std::to_string(pages) + "ページ　次のページ→ｽﾍﾟｰｽ･ｷｰ");
  }));
  EXPECT_EQ(result.status, 0) << result.message;
}

}  // namespace
