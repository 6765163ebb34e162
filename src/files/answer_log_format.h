// The answer log's lines: one CSV line per event of a test or a re-presentation,
// in the columns below. The writer (program/records/answer_log.h) and the teacher's reader
// (src/teacher) both go by these names; a reader finds the columns by the
// header line, so columns may be added at the end.
#pragma once

#include <array>
#include <cstddef>

namespace AnswerLogFormat {

enum Column : size_t {
  Date,          // YYYY-MM-DD
  Time,          // HH:MM:SS
  Event,         // one of the events below
  Kind,          // test or replay
  Mode,          // a replay's mode: afresh (0) or keep (1)
  Interval,      // the question interval in seconds, at the start
  Problem,       // the problem's number in the test, or its place in the replay
  Minuend,       //
  Subtrahend,    //
  Ms,            // milliseconds since the problem appeared
  Place,         // ones, tens or hundreds
  Typed,         // the digit typed; "-" for a key that is no digit (judged as 0)
  Expected,      // the digit the column expects
  Judged,        // right or wrong
  AnswerMode,    // normal or tile
  Score,         // the test's final score
  Problems,      // problems shown
  WrongDigits,   // wrong digits judged
  TileRequests,  // tile diagrams asked for
  ColumnCount
};

inline constexpr std::array<const char*, ColumnCount> ColumnNames = {
    "date",        "time",       "event",    "kind",         "mode",         "interval", "problem",
    "minuend",     "subtrahend", "ms",       "column",       "typed",        "expected", "judged",
    "answer_mode", "score",      "problems", "wrong_digits", "tile_requests"};

// Events.
inline constexpr const char* Start = "start";    // kind, mode, interval
inline constexpr const char* Shown = "problem";  // problem, minuend, subtrahend
inline constexpr const char* Key = "key";        // problem ... answer_mode
inline constexpr const char* Tiles = "tiles";    // problem, minuend, subtrahend, ms, column, answer_mode
inline constexpr const char* End = "end";        // kind, score (a test's), problems, wrong_digits, tile_requests
inline constexpr const char* Left = "esc";       // as end, without a score, and where ESC was pressed

inline constexpr const char* TestKind = "test";
inline constexpr const char* ReplayKind = "replay";
inline constexpr const char* ReplayAfresh = "afresh";
inline constexpr const char* ReplayKeep = "keep";
inline constexpr std::array<const char*, 3> PlaceNames = {"ones", "tens", "hundreds"};
inline constexpr const char* NotADigit = "-";
inline constexpr const char* Right = "right";
inline constexpr const char* Wrong = "wrong";
inline constexpr const char* NormalMode = "normal";
inline constexpr const char* TileMode = "tile";

}  // namespace AnswerLogFormat
