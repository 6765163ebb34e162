/*
 * Turns the events of a test or a re-presentation into CSV lines and keeps the running counts they
 * report. A start resets the shared AnswerLog state; each problem shown then sets the number and
 * the clock time that later key, tile and ESC lines refer to. Each event fills its own columns and
 * goes through writeLine, which adds date and time. After a failed write the lines stop until the
 * next start, while the counts go on.
 */
#include "program/records/answer_log.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "files/answer_log_format.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "program/problem/problem.h"
#include "program/records/learner.h"
#include "program/status/status.h"

using namespace machine;

namespace {

namespace F = AnswerLogFormat;
using Fields = std::array<std::string, F::ColumnCount>;

// Empty fields keep their commas, so each value stays in its column. Nothing is quoted: a field
// must not hold a comma itself.
std::string joined(const Fields& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += fields[i];
  }
  return line;
}

// The failure, when the line could not be written; only a start hands it on:
// later in the activity the board is on the screen, and the status tells it.
std::optional<RecordFailure> writeLine(Fields& fields) {
  if (!AnswerLog.Writing || AnswerLog.Failed) return std::nullopt;
  const LocalTime now = machineHost().localTime();
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  fields[F::Date] = date;
  fields[F::Time] = time;
  const std::string line = joined(fields);
  try {
    appendLine(answerLogFileName(), line, answerLogHeader() + "\n");
    return std::nullopt;
  } catch (const RuntimeError& error) {
    // Stays set until logStart resets the state, so one failure is not met again at every key.
    AnswerLog.Failed = true;
    showAnswerLogKept(false);
    return RecordFailure{RecordFailure::File::AnswerLog, error.what()};
  }
}

Fields eventFields(const char* event) {
  Fields fields;
  fields[F::Event] = event;
  fields[F::Kind] = AnswerLog.Replay ? F::ReplayKind : F::TestKind;
  return fields;
}

// An event of the problem on the board, in a column, in a mode.
Fields problemFields(const char* event, AnswerPlace place, bool tileMode) {
  Fields fields = eventFields(event);
  fields[F::Problem] = std::to_string(AnswerLog.ProblemNumber);
  fields[F::Minuend] = std::to_string(Problem.Minuend);
  fields[F::Subtrahend] = std::to_string(Problem.Subtrahend);
  // Whole milliseconds since logProblemShown, which must have run for this problem: 2.5 seconds
  // give 2500.
  fields[F::Ms] = std::to_string(std::llround((nowSeconds() - AnswerLog.ProblemShownAt) * 1000));
  // The place is the index, so PlaceNames must keep the order of AnswerPlace.
  fields[F::Place] = F::PlaceNames[static_cast<size_t>(place)];
  fields[F::AnswerMode] = tileMode ? F::TileMode : F::NormalMode;
  return fields;
}

void putCounts(Fields& fields) {
  fields[F::Problems] = std::to_string(AnswerLog.ProblemsShown);
  fields[F::WrongDigits] = std::to_string(AnswerLog.WrongDigits);
  fields[F::TileRequests] = std::to_string(AnswerLog.TileRequests);
}

std::optional<RecordFailure> logStart(bool replay, const char* mode, int intervalSeconds) {
  // Writing is a setting of the run, not of the activity, so it outlives the reset that clears the
  // counts and an earlier failure.
  const bool writing = AnswerLog.Writing;
  AnswerLog = AnswerLogVariables{};
  AnswerLog.Writing = writing;
  AnswerLog.Replay = replay;
  Fields fields = eventFields(F::Start);
  fields[F::Mode] = mode;
  fields[F::Interval] = std::to_string(intervalSeconds);
  // Shown before the write, because a failing writeLine turns it to false again.
  showAnswerLogKept(true);
  return writeLine(fields);
}

}  // namespace

std::optional<RecordFailure> logTestStart(int intervalSeconds) { return logStart(false, "", intervalSeconds); }

std::optional<RecordFailure> logReplayStart(bool keep, int intervalSeconds) {
  return logStart(true, keep ? F::ReplayKeep : F::ReplayAfresh, intervalSeconds);
}

void logProblemShown(int32_t number) {
  AnswerLog.ProblemNumber = number;
  AnswerLog.ProblemShownAt = nowSeconds();
  // Counted apart from the number: a problem shown as number 4 right after the start makes this 1.
  ++AnswerLog.ProblemsShown;
  Fields fields = eventFields(F::Shown);
  fields[F::Problem] = std::to_string(number);
  fields[F::Minuend] = std::to_string(Problem.Minuend);
  fields[F::Subtrahend] = std::to_string(Problem.Subtrahend);
  writeLine(fields);
}

void logKeyJudged(AnswerPlace place, const Text& key, int expected, bool right, bool tileMode) {
  if (!right) ++AnswerLog.WrongDigits;
  Fields fields = problemFields(F::Key, place, tileMode);
  // Any other key is logged as NotADigit, which also keeps a typed comma from shifting the
  // columns. It still counts as a wrong digit when judged wrong.
  const bool digit = key.size() == 1 && key[0] >= '0' && key[0] <= '9';
  fields[F::Typed] = digit ? sjisToUtf8(key) : F::NotADigit;
  fields[F::Expected] = std::to_string(expected);
  fields[F::Judged] = right ? F::Right : F::Wrong;
  writeLine(fields);
}

void logTileRequest(AnswerPlace place, bool tileMode) {
  ++AnswerLog.TileRequests;
  Fields fields = problemFields(F::Tiles, place, tileMode);
  writeLine(fields);
}

void logLeft(AnswerPlace place, bool tileMode) {
  Fields fields = problemFields(F::Left, place, tileMode);
  putCounts(fields);
  writeLine(fields);
}

// The score is cut to a whole number, not rounded: 97.5 is logged as 97.
void logTestEnd(float score) {
  Fields fields = eventFields(F::End);
  // A test whose pools ran out before its first problem has no score.
  if (AnswerLog.ProblemsShown > 0) fields[F::Score] = std::to_string(static_cast<int>(score));
  putCounts(fields);
  writeLine(fields);
}

// The score column stays empty here, however many problems were shown.
void logReplayEnd() {
  Fields fields = eventFields(F::End);
  putCounts(fields);
  writeLine(fields);
}
