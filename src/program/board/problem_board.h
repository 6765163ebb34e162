// The problem board: the digits, the minus sign and bar, the prompt panels, the
// answer row, the borrow marks and the completion circles.
#pragma once

#include "machine/sjis.h"
#include "program/problem/answer_place.h"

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
// The three lines under the board in text colour 7: `returnKeyLine` (each test
// writes it its own way), that the tile diagram comes, and how to leave.
void printInstructionLines(const machine::Text& returnKeyLine);
// 2000 Hz for 2 clock ticks.
void startTone();
