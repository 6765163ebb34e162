#include "records/wrong_answer_file.h"
Text wrongAnswerFileName() { return "HDATA"; }
Text workFileName() { return "BAIKAI"; }
void appendWrongAnswer() {}
