// The problem board: the digits, the minus sign and bar, the prompt panels, the
// answer row, the borrow marks and the completion circles.
#pragma once

enum class AnswerPlace { Ones, Tens, Hundreds };

void drawProblem();
void drawMinusAndBar();
void showOnesPrompt();
void showTensPrompt();
void showHundredsPrompt();
void drawAnswerDigit(AnswerPlace place, int digit);
void markTensBorrow();
void markHundredsBorrow();
void markDoubleBorrow();
void drawCompletionCircles();
// 2000 Hz for 2 clock ticks.
void startTone();
