// The re-presentation of a learner's wrong answers.
#pragma once

void representWrongAnswers();
