// The screens that ask for the learner: a name or an attendance number that
// names the learner's files (program/records/learner.h).
#pragma once

// The activity behind the menu title NONAME.
void enterLearnerName();
// The learner entry that the name entry, the viewer and the re-presentation
// share. A name with a character that cannot be typed or cannot name a file is
// refused with a message naming the character and asked for again.
void enterLearner();
