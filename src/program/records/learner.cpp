/*
 * Derives the learner's three file names and the status shown by the host from the one learner
 * field. The field is read at each call, so a changed name counts from the next call on.
 */
#include "program/records/learner.h"

#include "files/learner_file_names.h"
#include "program/status/status.h"

using namespace machine;

Text learnerFieldText() { return Text::fromBytes({Learner.LearnerName.data(), Learner.LearnerName.size()}); }

Text wrongAnswerFileName() { return resolvedFileName(WrongAnswerFilePrefix, learnerFieldText()); }
Text workFileName() { return resolvedFileName(WorkFilePrefix, learnerFieldText()); }
Text answerLogFileName() { return formedFileName(AnswerLogPrefix, learnerFieldText()) + Text(AnswerLogSuffix); }

void showLearnerStatus() { showLearner(learnerFieldText(), wrongAnswerFileName()); }
