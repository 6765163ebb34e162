#include "program/drill/test_score.h"
