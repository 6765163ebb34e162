#include "records/learner.h"
LearnerVariables Learner;
void enterLearnerName() {}
void enterLearner() {}
