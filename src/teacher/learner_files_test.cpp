#include "teacher/learner_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/headless/scratch_directory.h"

namespace {

const std::string Header =
    "date,time,event,kind,mode,interval,problem,minuend,subtrahend,ms,column,typed,expected,judged,answer_mode,"
    "score,problems,wrong_digits,tile_requests\n";

std::string start(const char* kind = "test", const char* mode = "") {
  return std::string("2024-06-03,09:00:00,start,") + kind + "," + mode + ",5,,,,,,,,,,,,,\n";
}
std::string shown(int number, int m, int s) {
  return "2024-06-03,09:00:01,problem,test,,," + std::to_string(number) + "," + std::to_string(m) + "," +
         std::to_string(s) + ",,,,,,,,,,\n";
}
std::string key(int number, int m, int s, const char* column, const char* typed, int expected,
                const char* mode = "normal") {
  const bool right = std::string(typed) == std::to_string(expected);
  return "2024-06-03,09:00:02,key,test,,," + std::to_string(number) + "," + std::to_string(m) + "," +
         std::to_string(s) + ",100," + column + "," + typed + "," + std::to_string(expected) + "," +
         (right ? "right" : "wrong") + "," + mode + ",,,,\n";
}
std::string tiles(int number, int m, int s, const char* column) {
  return "2024-06-03,09:00:03,tiles,test,,," + std::to_string(number) + "," + std::to_string(m) + "," +
         std::to_string(s) + ",200," + column + ",,,,normal,,,,\n";
}
const std::string End = "2024-06-03,09:10:00,end,test,,,,,,,,,,,,97,2,2,1\n";

// The first key in each column counts, in normal mode and before the tiles.
TEST(AnswerLogReading, FirstDigitsAreTheNormalModesFirstKeys) {
  const std::string log = Header + start() + shown(1, 764, 647) + key(1, 764, 647, "ones", "5", 7) +
                          key(1, 764, 647, "ones", "7", 7) + key(1, 764, 647, "tens", "-", 1) +
                          key(1, 764, 647, "tens", "1", 1) + key(1, 764, 647, "hundreds", "1", 1) + shown(2, 357, 241) +
                          key(2, 357, 241, "ones", "6", 6) + tiles(2, 357, 241, "tens") +
                          key(2, 357, 241, "ones", "6", 6, "tile") + key(2, 357, 241, "tens", "1", 1, "tile") +
                          key(2, 357, 241, "hundreds", "1", 1, "tile") + End;
  const AnswerLogContents contents = parseAnswerLog(log);
  EXPECT_EQ(contents.linesSkipped, 0u);
  ASSERT_EQ(contents.sessions.size(), 1u);
  const Session& s = contents.sessions[0];
  EXPECT_EQ(s.kind, Session::Kind::Test);
  EXPECT_EQ(s.ending, Session::Ending::Completed);
  EXPECT_EQ(s.score, 97);
  EXPECT_EQ(s.date, "2024-06-03");
  EXPECT_EQ(s.interval, 5);
  EXPECT_EQ(s.problemsShown, 2);
  EXPECT_EQ(s.wrongDigits, 2);
  EXPECT_EQ(s.tileRequests, 1);
  ASSERT_EQ(s.problems.size(), 2u);
  EXPECT_EQ(s.problems[0].first, (Digits{5, NotADigit, 1}));
  EXPECT_TRUE(s.problems[0].completed);
  EXPECT_EQ(s.problems[1].first, (Digits{6, Unanswered, Unanswered}));
  EXPECT_TRUE(s.problems[1].tilesAsked);
  EXPECT_TRUE(s.problems[1].completed);
}

// What a reader meets on a disk: a torn last line, lines of another program,
// columns in another order, a re-presentation, a test left with ESC and one
// the program ended under.
TEST(AnswerLogReading, OddLinesAreSkippedAndSessionsEndAsTheyDid) {
  const std::string reordered =
      "event,date,kind,problem,minuend,subtrahend,column,typed,expected,judged,answer_mode,extra\n"
      "problem,2024-06-04,replay,1,520,136,,,,,,x\n"
      "key,2024-06-04,replay,1,520,136,ones,4,4,right,normal,x\n";
  const std::string log = Header + start() + shown(1, 764, 647) + "some,other,program\n" +
                          key(1, 764, 647, "ones", "5", 7) + key(9, 100, 50, "ones", "5", 0) +  // of no problem shown
                          key(1, 764, 647, "tenths", "5", 7) +                                  // no such column
                          "2024-06-03,09:00:09,esc,test,,,1,764,647,900,tens,,,,normal,,1,1,0\n" + start() +
                          shown(1, 357, 241) + start("replay", "keep") + reordered +
                          key(1, 520, 136, "tens", "8", 8).substr(0, 30);  // torn
  const AnswerLogContents contents = parseAnswerLog(log);
  EXPECT_EQ(contents.linesSkipped, 4u);
  ASSERT_EQ(contents.sessions.size(), 3u);
  EXPECT_EQ(contents.sessions[0].ending, Session::Ending::Left);
  EXPECT_EQ(contents.sessions[0].score, -1);
  EXPECT_EQ(contents.sessions[0].problems[0].first, (Digits{5, Unanswered, Unanswered}));
  EXPECT_EQ(contents.sessions[1].ending, Session::Ending::Open);
  const Session& replay = contents.sessions[2];
  EXPECT_EQ(replay.kind, Session::Kind::Replay);
  EXPECT_TRUE(replay.replayKeeps);
  ASSERT_EQ(replay.problems.size(), 1u);
  EXPECT_EQ(replay.problems[0].date, "2024-06-04");
  EXPECT_EQ(replay.problems[0].first, (Digits{4, Unanswered, Unanswered}));
}

// Only a whole line of the fields its header names is read: a line the
// writer had not finished, however much of it is there, or one with more
// fields than the header is skipped. A line may end in CR LF.
TEST(AnswerLogReading, OnlyWholeLinesAreRead) {
  const std::string before = Header + start() + shown(1, 764, 647);
  const std::string wrongOnes = key(1, 764, 647, "ones", "5", 7);
  const auto crlf = [](std::string text) {
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    return text;
  };
  struct Case {
    const char* what;
    std::string log;
    int firstOnes;
    size_t skipped;
  };
  const Case cases[] = {
      {"a whole line", before + wrongOnes, 5, 0},
      {"a last line torn before its empty fields", before + wrongOnes.substr(0, wrongOnes.rfind("normal") + 6),
       Unanswered, 1},
      {"a field more than the header", before + wrongOnes.substr(0, wrongOnes.size() - 1) + ",5\n", Unanswered, 1},
      {"CR LF line ends", crlf(before + wrongOnes), 5, 0},
      {"CR LF after the typed digit",
       crlf("date,event,kind,problem,minuend,subtrahend,column,expected,judged,answer_mode,typed\n"
            "2024-06-03,start,test,,,,,,,,\n"
            "2024-06-03,problem,test,1,764,647,,,,,\n"
            "2024-06-03,key,test,1,764,647,ones,7,wrong,normal,5\n"),
       5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnswerLogContents contents = parseAnswerLog(c.log);
    EXPECT_EQ(contents.linesSkipped, c.skipped);
    ASSERT_EQ(contents.sessions.size(), 1u);
    ASSERT_EQ(contents.sessions[0].problems.size(), 1u);
    EXPECT_EQ(contents.sessions[0].problems[0].first[0], c.firstOnes);
  }
}

TEST(AnswerLogReading, LinesBeforeAHeaderAreNotRead) {
  const AnswerLogContents contents = parseAnswerLog(start() + shown(1, 764, 647));
  EXPECT_TRUE(contents.sessions.empty());
  EXPECT_EQ(contents.linesSkipped, 2u);
}

TEST(WrongAnswerFileReading, WholeRecordsOnly) {
  const std::string bytes =
      std::string("2024-06-01\xFC\x02\x87\x02", 14) + std::string("2024-06-02\x08\x02\xFF\xFF", 14) + "2024-0";
  const auto records = parseWrongAnswerFile(bytes);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].date, "2024-06-01");
  EXPECT_EQ(records[0].problem.minuend, 764);
  EXPECT_EQ(records[0].problem.subtrahend, 647);
  EXPECT_EQ(records[1].problem.minuend, 520);
  EXPECT_EQ(records[1].problem.subtrahend, -1);  // read as it stands
}

// What anyone who may write to the class folder may leave there, or swap in
// after the report has listed the folder: each is read within its bound, or
// refused with a reason, at once.
class HostileFile : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
};

void writeSparse(const std::string& name, const std::string& head, off_t size, const std::string& tail = "") {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::ftruncate(fd, size), 0);  // a hole: no disk used
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size), static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

TEST_F(HostileFile, WhatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);  // nobody ever writes to it
  std::filesystem::create_symlink("/dev/zero", "zeros");
  std::filesystem::create_symlink(Header, "dangling");
  std::filesystem::create_directory("folder");
  const struct {
    const char* path;
    const char* problem;
  } cases[] = {
      {"fifo", "not a regular file"},   {"zeros", "symbolic link"},  {"dangling", "symbolic link"},
      {"folder", "not a regular file"}, {"missing", "No such file"},
  };
  for (const auto& c : cases) {
    FileReading log, records;
    EXPECT_TRUE(readAnswerLog(c.path, log).sessions.empty()) << c.path;
    EXPECT_TRUE(readWrongAnswerFile(c.path, records).empty()) << c.path;
    EXPECT_NE(log.problem.find(c.problem), std::string::npos) << c.path << ": " << log.problem;
    EXPECT_EQ(records.problem, log.problem) << c.path;
  }
}

TEST_F(HostileFile, ALineTooLongIsSkippedAndCounted) {
  std::ofstream("HLOG1.csv", std::ios::binary)
      << Header << start() << std::string(LongestLogLine + 1, ',') << "\n"
      << shown(1, 764, 647) << std::string(3 * LongestLogLine, ',');  // and a torn one at the end
  FileReading reading;
  const AnswerLogContents log = readAnswerLog("HLOG1.csv", reading);
  EXPECT_EQ(reading.problem, "");
  EXPECT_EQ(reading.linesTooLong, 2u);
  EXPECT_EQ(log.linesSkipped, 2u);
  ASSERT_EQ(log.sessions.size(), 1u);
  EXPECT_EQ(log.sessions[0].problemsShown, 1);
}

// A log past its bound is read from its header and its newest part: the test
// at its end counts, what lay before the part read does not.
TEST_F(HostileFile, OfALargeLogTheNewestPartIsRead) {
  const auto size = static_cast<off_t>(LogBytesRead + (1 << 20));
  writeSparse("HLOG1.csv", Header + start() + shown(1, 111, 11) + "\n", size, "\n" + start() + shown(1, 764, 647));
  FileReading reading;
  const AnswerLogContents log = readAnswerLog("HLOG1.csv", reading);
  EXPECT_EQ(reading.problem, "");
  EXPECT_GE(reading.bytesNotRead, static_cast<uint64_t>(size) - LogBytesRead);
  EXPECT_EQ(reading.linesTooLong, 1u);  // the rest of the hole
  ASSERT_EQ(log.sessions.size(), 1u);
  ASSERT_EQ(log.sessions[0].problems.size(), 1u);
  EXPECT_EQ(log.sessions[0].problems[0].problem.minuend, 764);
}

// The part read of a large log begins at a fixed distance from its end: a line
// that begins right there is whole and read; one begun a byte before is not.
TEST_F(HostileFile, OfALargeLogTheFirstWholeLineOfThePartReadCounts) {
  const auto size = static_cast<off_t>(LogBytesRead + (1 << 20));
  const off_t cut = size - static_cast<off_t>(LogBytesRead);
  const std::string session = start() + shown(1, 764, 647);
  const struct {
    off_t begins;  // where the session's first line begins
    size_t sessions;
  } cases[] = {{cut, 1}, {cut - 1, 0}, {cut + 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.begins - cut);
    writeSparse("HLOG1.csv", Header + start() + shown(1, 111, 11), size - 1, "\n");
    const int fd = ::open("HLOG1.csv", O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string lines = "\n" + session;
    ASSERT_EQ(::pwrite(fd, lines.data(), lines.size(), c.begins - 1), static_cast<ssize_t>(lines.size()));
    ::close(fd);
    FileReading reading;
    const AnswerLogContents log = readAnswerLog("HLOG1.csv", reading);
    EXPECT_EQ(reading.problem, "");
    ASSERT_EQ(log.sessions.size(), c.sessions);
    if (c.sessions == 0) continue;
    ASSERT_EQ(log.sessions[0].problems.size(), 1u);
    EXPECT_EQ(log.sessions[0].problems[0].problem.minuend, 764);
  }
}

TEST_F(HostileFile, OfALargeWrongAnswerFileTheFirstRecordsAreRead) {
  const std::string first("2024-06-01\xFC\x02\x87\x02", 14);
  writeSparse("HDATA1", first, 3LL << 30);  // 3 GB, past what a channel can address
  FileReading reading;
  const std::vector<WrongAnswerEntry> records = readWrongAnswerFile("HDATA1", reading);
  EXPECT_EQ(reading.problem, "");
  ASSERT_EQ(records.size(), WrongAnswerRecordsRead);
  EXPECT_EQ(records[0].problem.minuend, 764);
  EXPECT_EQ(reading.bytesNotRead, (3ULL << 30) - WrongAnswerRecordsRead * 14);
}

}  // namespace
