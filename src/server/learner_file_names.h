// The pupils' files of a class folder as the teacher's pages know them: the
// wrong-answer file (HDATA + the learner field), the re-presentation's work
// file (BAIKAI + the field) and the answer log (HLOG + the field + .csv), the
// field as the learner entry takes it. Nothing else of the folder is shown,
// given out or written.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

struct LearnerFile {
  enum class Kind { WrongAnswers, WorkFile, AnswerLog };
  std::string name;     // UTF-8, as in the folder
  std::string learner;  // the learner field's part of the name, trimmed; may be empty
  Kind kind = Kind::WrongAnswers;
  unsigned long long size = 0;
  std::time_t modified = 0;
};

// Whether `name` names a pupil's file that the drill could have written: its
// learner part one the learner entry takes (or the old disks' folded form of
// one), no folder, nothing a file name cannot hold. Fills `file`'s name,
// learner and kind.
bool isLearnerFileName(const std::string& name, LearnerFile& file);
// The folder's regular files (no link is followed) that are pupils' files, by name.
std::vector<LearnerFile> learnerFilesOf(const std::filesystem::path& folder);
