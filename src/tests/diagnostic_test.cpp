/*
 * Holds the shared test variables; both routines return without touching them.
 */
#include "tests/diagnostic_test.h"
DiagnosticTestVariables DiagnosticTest;
void runDiagnosticTest() {}
void finishProblem() {}
