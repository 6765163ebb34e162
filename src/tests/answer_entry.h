// The column-by-column answer entry and its judging.
#pragma once

enum class AnswerResult { Completed, Left };

// Ones, tens, hundreds; Return switches to tile mode, ESC leaves.
AnswerResult answerProblem();
// The wrong-digit signal: 37 bells, a point less, a low tone.
void signalWrongAnswer();
