/*
 * Finds the learner files of a class folder and describes each by name, learner, kind, size and
 * time. A name must pass learnerFileName before the entry is looked at with lstat, and the result
 * is sorted because a directory is read in no fixed order.
 */
#include "server/class_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "files/learner_file_names.h"
#include "server/checked_file_name.h"

namespace fs = std::filesystem;

bool isLearnerFileName(const std::string& name, LearnerFile& file) {
  const std::optional<LearnerFileName> checked = learnerFileName(name);
  if (!checked) return false;
  const bool log = checked->kind == LearnerFileKind::AnswerLog;
  file.name = name;
  file.kind = log ? LearnerFile::Kind::AnswerLog : LearnerFile::Kind::WrongAnswers;
  // Cuts the UTF-8 name at lengths matched on Shift-JIS bytes, which agree because both affixes
  // are ASCII. A folded wrong-answer name keeps its dot here.
  file.learner =
      log ? name.substr(AnswerLogPrefix.size(), name.size() - AnswerLogPrefix.size() - AnswerLogSuffix.size())
          : name.substr(WrongAnswerFilePrefix.size());
  return true;
}

std::vector<LearnerFile> learnerFilesOf(const fs::path& folder) {
  std::vector<LearnerFile> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    LearnerFile file;
    if (!isLearnerFileName(it->path().filename().string(), file)) continue;
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    file.size = static_cast<unsigned long long>(status.st_size);
    file.modified = status.st_mtime;
    files.push_back(std::move(file));
  }
  std::sort(files.begin(), files.end(), [](const LearnerFile& a, const LearnerFile& b) { return a.name < b.name; });
  return files;
}
