// Reading a learner's files for the teacher: the answer log, line by line into
// the tests and re-presentations it tells of, and the wrong-answer file's
// records. Plain C++: no screen, no host; the files are only read.
#pragma once

#include <array>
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

// The whole file, or empty when it cannot be read.
std::string readWholeFile(const std::string& path);
