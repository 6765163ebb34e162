// The pupils' files of a class folder as the teacher's pages know them: the
// wrong-answer files and answer logs the pupils' side may touch too. Nothing
// else of the folder is shown, given out or written.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

struct LearnerFile {
  enum class Kind { WrongAnswers, AnswerLog };
  std::string name;     // UTF-8, as in the folder
  std::string learner;  // the learner field's part of the name, trimmed; may be empty
  Kind kind = Kind::WrongAnswers;
  unsigned long long size = 0;
  std::time_t modified = 0;
};

// Whether `name` names such a file (learnerFileName decides); fills `file`'s
// name, learner and kind.
bool isLearnerFileName(const std::string& name, LearnerFile& file);
// The folder's regular files (no link is followed) that are pupils' files, by name.
std::vector<LearnerFile> learnerFilesOf(const std::filesystem::path& folder);
