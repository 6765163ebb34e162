/*
 * Reports every problem as left at once; the wrong-digit signal does nothing.
 */
#include "tests/answer_entry.h"
AnswerResult answerProblem() { return AnswerResult::Left; }
void signalWrongAnswer() {}
