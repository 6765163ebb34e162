// The column-by-column answer entry and its judging.
#pragma once

#include <vector>

#include "machine/status.h"
#include "program/board/problem_board.h"

// Failed: a learner's file could not be written; its message has been shown.
enum class AnswerResult { Completed, Left, Failed };

// Ones, tens, hundreds; Return switches to tile mode, ESC leaves. A wrong-answer
// file that cannot be written also leaves, after its message.
AnswerResult answerProblem();
// The keys an answer takes: the digits, Return for the tile diagram and ESC.
std::vector<machine::OfferedKey> answerKeys();
// The wrong-digit signal: 37 bells, a point less, a low tone.
void signalWrongAnswer();
// The digit the current problem expects in a column of the answer row.
int expectedDigit(AnswerPlace place);
