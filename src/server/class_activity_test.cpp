// いまのようす as the class folder tells it: who works now, where in the test,
// who stopped, who finished and who struggles, under the class list's names.
#include "server/class_activity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/headless/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

const std::string Header =
    "date,time,event,kind,mode,interval,problem,minuend,subtrahend,ms,column,typed,expected,judged,answer_mode,"
    "score,problems,wrong_digits,tile_requests\n";

// A test begun on `date` with `wrong` problems answered wrong at the first key of
// the ones and `right` answered right; ended with `score` when given.
std::string testLog(const std::string& date, int wrong, int right, int score = -1) {
  std::string log = Header + date + ",09:00:00,start,test,,5,,,,,,,,,,,,,\n";
  for (int n = 1; n <= wrong + right; ++n) {
    const std::string problem = std::to_string(n) + ",352,127,";  // 225
    log += date + ",09:00:01,problem,test,,," + problem + ",,,,,,,,,\n";
    const std::string typed = n <= wrong ? "3" : "5";
    log += date + ",09:00:02,key,test,,," + problem + "100,ones," + typed + ",5," + (typed == "5" ? "right" : "wrong") +
           ",normal,,,,\n";
  }
  if (score >= 0)
    log += date + ",09:00:09,end,test,,,,,,,,,,,," + std::to_string(score) + "," + std::to_string(wrong + right) + "," +
           std::to_string(wrong) + ",0\n";
  return log;
}

void writeLog(const std::string& learner, const std::string& text, std::time_t modified) {
  const std::string name = "4b/HLOG" + learner + ".csv";
  std::ofstream(name, std::ios::binary) << text;
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(name, now - std::chrono::seconds(std::time(nullptr) - modified));
}

TEST(ClassActivity, TellsWhoWorksWhereWhoStoppedAndWhoStruggles) {
  ScratchDirectory scratch;
  fs::create_directory("4b");
  const std::time_t now = std::time(nullptr);
  const std::string today = localDate(now);
  std::ofstream("4b/class-list.txt") << "12\nさとう\n";
  std::ofstream("4b/class-register.csv")
      << "出席番号,氏名,ふりがな,ファイルの名前\r\n12,長谷川　さくら子,,12\r\n2,佐藤,,さとう\r\n";
  writeLog("さとう", testLog(today, 0, 4), now - 60);       // working, fine
  writeLog("12", testLog(today, 4, 1), now - 30);           // working, struggling
  writeLog("TARO", testLog(today, 1, 2), now - 30 * 60);    // stopped half an hour ago
  writeLog("HANA", testLog(today, 0, 12, 100), now - 120);  // finished
  writeLog("OLD", testLog("2020-01-01", 1, 1), now - 60);   // an old test copied in just now: no one working
  std::ofstream("4b/HDATAOLD", std::ios::binary) << today << std::string("\x60\x01\x7F\x00", 4);

  const ClassActivity activity = classActivity({"4b", "4b"}, today, now);
  EXPECT_EQ(activity.working(), 2);
  EXPECT_EQ(activity.recordsToday, 1);
  struct Expected {
    std::string name;
    PupilActivity::State state;
    int problem;
    bool struggling;
  };
  const Expected expected[] = {
      {"長谷川　さくら子", PupilActivity::State::Working, 5, true},  // the list's order and names first
      {"佐藤", PupilActivity::State::Working, 4, false},
      {"HANA", PupilActivity::State::Finished, 12, false},
      {"TARO", PupilActivity::State::Stopped, 3, false},
  };
  ASSERT_EQ(activity.pupils.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(activity.pupils[i].name, expected[i].name) << i;
    EXPECT_EQ(activity.pupils[i].state, expected[i].state) << expected[i].name;
    EXPECT_EQ(activity.pupils[i].problem, expected[i].problem) << expected[i].name;
    EXPECT_EQ(activity.pupils[i].struggling, expected[i].struggling) << expected[i].name;
  }
  EXPECT_EQ(activity.pupils[2].score, 100);
}

TEST(ClassActivity, NobodyWorksInAClassWithoutLogsOfToday) {
  ScratchDirectory scratch;
  fs::create_directory("4b");
  const std::time_t now = std::time(nullptr);
  for (const char* name : {"HDATAA", "HDATAB", "HDATAC", "HDATAD"}) std::ofstream(std::string("4b/") + name) << "x";
  const ClassActivity activity = classActivity({"4b", "4b"}, localDate(now), now);
  EXPECT_EQ(activity.working(), 0);
  EXPECT_TRUE(activity.pupils.empty());
  EXPECT_EQ(activity.filesChangedToday, 4);
}

}  // namespace
