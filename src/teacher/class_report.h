// The class as the teacher's report sees it: every learner of a class folder
// with their answer log, their wrong-answer file and the diagnosis.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "files/class_register.h"
#include "teacher/diagnosis.h"
#include "teacher/learner_files.h"
#include "teacher/timeline.h"

struct LearnerReport {
  std::string name;          // UTF-8, as the learner field names the files; empty for no name
  std::string registerName;  // as the class register writes it ("山田　花子"); empty when not on it
  std::vector<Session> sessions;
  // Records of the wrong-answer file from before the log began (all of them
  // when there is no log): their problems and dates are all that is known.
  std::vector<WrongAnswerEntry> earlierRecords;
  Diagnosis diagnosis;                 // of all the answers pooled
  Timeline timeline;                   // each session on its own, and the verdicts of the newest
  int tests = 0;                       // diagnostic tests begun
  int problems = 0;                    // problems met, in tests and re-presentations
  int rightFirstTime = 0;              // answered right in every column at the first key, without the tiles
  std::array<int, 3> wrongByColumn{};  // wrong first digits: ones, tens, hundreds
};

struct ClassReport {
  std::vector<LearnerReport> learners;     // in the class register's order, then by name, numbers by value
  std::vector<std::string> emptyLearners;  // whose files hold nothing
  // Why the folder could not be listed; then nothing else was read.
  std::string folderProblem;
  // Files that could not be read, each with its path and why; the learner of
  // such a file is left out of the report rather than shown with part of it.
  std::vector<std::string> unreadable;
  // Files read only in part, within the reading's bounds: what was left out.
  std::vector<std::string> partlyRead;
};

// Reads the answer logs ("HLOG" + name + ".csv") and wrong-answer files
// ("HDATA" + name) of the folder; a wrong-answer file in the old disks'
// folded name goes with the log of the full name. Only reads.
ClassReport readClassFolder(const std::string& folder, const Thresholds& thresholds = {});

// The same in its two steps: the regular files of the folder as listed, by the
// part of their names after the prefix, and then their contents, each file
// read as it is found then (another program may have changed it meanwhile).
struct ClassFolderFiles {
  std::map<std::string, std::string> logs, wrongAnswers;  // paths
  std::vector<RegisterPupil> pupils;                      // the class register, when the folder has one
  std::string problem;                                    // why the folder could not be listed
};
ClassFolderFiles listClassFolder(const std::string& folder);
ClassReport readClassFolder(ClassFolderFiles files, const Thresholds& thresholds = {});

// The learner as built from their files' contents.
LearnerReport learnerReport(std::string name, const AnswerLogContents& log, std::vector<WrongAnswerEntry> records,
                            const Thresholds& thresholds);
