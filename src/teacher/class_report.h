// The class as the teacher's report sees it: every learner of a class folder
// with their answer log, their wrong-answer file and the diagnosis.
#pragma once

#include <string>
#include <vector>

#include "teacher/diagnosis.h"
#include "teacher/learner_files.h"

struct LearnerReport {
  std::string name;  // UTF-8, as the learner field names the files; empty for no name
  std::vector<Session> sessions;
  // Records of the wrong-answer file from before the log began (all of them
  // when there is no log): their problems and dates are all that is known.
  std::vector<WrongAnswerEntry> earlierRecords;
  Diagnosis diagnosis;
  int tests = 0;                       // diagnostic tests begun
  int problems = 0;                    // problems met, in tests and re-presentations
  int rightFirstTime = 0;              // answered right in every column at the first key, without the tiles
  std::array<int, 3> wrongByColumn{};  // wrong first digits: ones, tens, hundreds
};

struct ClassReport {
  std::vector<LearnerReport> learners;     // in the order of their names, numbers by value
  std::vector<std::string> emptyLearners;  // whose files hold nothing
};

// Reads the answer logs ("HLOG" + name + ".csv") and wrong-answer files
// ("HDATA" + name) of the folder; a wrong-answer file in the old disks'
// folded name goes with the log of the full name. Only reads.
ClassReport readClassFolder(const std::string& folder, const Thresholds& thresholds = {});

// The learner as built from their files' contents.
LearnerReport learnerReport(std::string name, const AnswerLogContents& log, std::vector<WrongAnswerEntry> records,
                            const Thresholds& thresholds);
