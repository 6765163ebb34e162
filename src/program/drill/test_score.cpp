#include "drill/test_score.h"

DiagnosticTestVariables DiagnosticTest;
