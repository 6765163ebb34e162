/*
 * Every board call returns at once, drawing and sounding nothing, so their order has no effect.
 */
#include "board/problem_board.h"
void drawProblem() {}
void drawMinusAndBar() {}
void showOnesPrompt() {}
void showTensPrompt() {}
void showHundredsPrompt() {}
void drawAnswerDigit(AnswerPlace, int) {}
void markTensBorrow() {}
void markHundredsBorrow() {}
void markDoubleBorrow() {}
void drawCompletionCircles() {}
void startTone() {}
