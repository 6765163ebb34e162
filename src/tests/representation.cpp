/*
 * Returns at once, so a call has no effect.
 */
#include "tests/representation.h"
void representWrongAnswers() {}
