// Reading a learner's files for the teacher: the answer log, line by line into
// the tests and re-presentations it tells of, and the wrong-answer file's
// records. Plain C++: no screen, no host; the files are only read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "teacher/catalogue.h"

// The first key of a column: a digit, or one of these.
constexpr int Unanswered = -1;  // no first key in normal mode before the tile diagram
constexpr int NotADigit = 10;   // a key that is no digit, judged as 0

// One problem as the pupil met it.
struct ProblemAnswer {
  Subtraction problem;
  int number = 0;  // in its test, or its place in a re-presentation
  std::string date;
  Digits first{Unanswered, Unanswered, Unanswered};  // the pupil's own digits, ones first
  bool tilesAsked = false;
  bool completed = false;
};

struct Session {
  enum class Kind { Test, Replay };
  enum class Ending { Completed, Left, Open };  // Open: the program ended under it
  Kind kind = Kind::Test;
  Ending ending = Ending::Open;
  std::string date, time;
  int interval = 0;
  bool replayKeeps = false;
  int score = -1;  // a completed test's; -1 for none
  int problemsShown = 0;
  int wrongDigits = 0;
  int tileRequests = 0;
  std::vector<ProblemAnswer> problems;
};

struct AnswerLogContents {
  std::vector<Session> sessions;
  size_t linesSkipped = 0;  // torn, foreign or out of place
};

// Lines that do not end in a line end (a torn last line), that the header does
// not explain or whose fields make no sense are skipped.
AnswerLogContents parseAnswerLog(std::string_view text);

struct WrongAnswerEntry {
  std::string date;
  Subtraction problem;
};
// Every whole 14-byte record; a partial one at the end is not read.
std::vector<WrongAnswerEntry> parseWrongAnswerFile(std::string_view bytes);

// Reading the files themselves, within bounds, so that the report's memory
// follows what it shows and not what a file in the folder holds (anyone who
// may write to the class folder may put anything there).
// A line of the drill's log is about 70 bytes; a longer one is skipped and counted.
constexpr size_t LongestLogLine = 4096;
// The newest 16 MiB of a log are read, three years of a test every school day.
constexpr uint64_t LogBytesRead = 16 << 20;
// The first million records of a wrong-answer file are read (14 MB).
constexpr size_t WrongAnswerRecordsRead = 1'000'000;

// What became of reading one file.
struct FileReading {
  std::string problem;  // why it could not be read at all; empty when it was
  size_t linesTooLong = 0;
  uint64_t bytesNotRead = 0;  // past the bounds above
};

AnswerLogContents readAnswerLog(const std::string& path, FileReading& reading);
std::vector<WrongAnswerEntry> readWrongAnswerFile(const std::string& path, FileReading& reading);
