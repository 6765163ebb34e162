#include "records/viewer.h"
void showWrongAnswers() {}
