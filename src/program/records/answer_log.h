// The answer log: beside each learner's wrong-answer file, which it leaves as
// it is, one CSV line per event of a test or a re-presentation (its start,
// every problem shown, every key judged, every tile request, its end), each
// synced to the disk as its event happens (a wrong digit's line before its bell).
// The columns are in files/answer_log_format.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/answer_log_line.h"
#include "machine/sjis.h"
#include "program/problem/answer_place.h"
#include "program/records/record_failure.h"

struct AnswerLogVariables {
  bool Writing = true;        // false only where a measurement runs the drill without its log
  bool Failed = false;        // the log could not be written: the activity goes on without it
  bool Replay = false;        // the running activity is a re-presentation
  double ProblemShownAt = 0;  // on the machine's clock, in seconds
  int32_t ProblemNumber = 0;  // in the test, or the place in the re-presentation
  int32_t ProblemsShown = 0;
  int32_t WrongDigits = 0;
  int32_t TileRequests = 0;
};
extern AnswerLogVariables& AnswerLog;  // in the program's state (shell/program.h)

// Each call writes one line to the learner's answer log. The wrong-answer file
// holds the records that matter most, so a log that cannot be written never
// stops the drill: the activity goes on without it and the status says the log
// is not kept. When that is found at the activity's start (the usual case: a
// file of another login, a folder in its place) the start hands the failure to
// its caller, who tells the pupil.
[[nodiscard]] std::optional<RecordFailure> logTestStart(int intervalSeconds);
[[nodiscard]] std::optional<RecordFailure> logReplayStart(bool keep, int intervalSeconds);
// The current problem stands on the board; its keys' times count from here.
void logProblemShown(int32_t number);
void logKeyJudged(AnswerPlace place, const machine::Text& key, int expected, bool right, bool tileMode);
void logTileRequest(AnswerPlace place, bool tileMode);
// ESC during the current problem.
void logLeft(AnswerPlace place, bool tileMode);
void logTestEnd(float score);
void logReplayEnd();
