/*
 * Decides which names in a class folder are pupils' files and lists those files. A name is matched
 * against a table of prefixes and suffixes, and what remains between them must be a learner field
 * in the form the drill writes. The listing puts each directory entry through the same name test,
 * then keeps the regular files with their size and time.
 */
#include "server/learner_file_names.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/sjis.h"
#include "records/learner.h"

namespace fs = std::filesystem;

namespace {

struct Prefix {
  const char* text;
  const char* suffix;
  LearnerFile::Kind kind;
};
const Prefix Prefixes[] = {
    {"HDATA", "", LearnerFile::Kind::WrongAnswers},
    {"BAIKAI", "", LearnerFile::Kind::WorkFile},
    {"HLOG", ".csv", LearnerFile::Kind::AnswerLog},
};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The part after the prefix as the drill forms it: the learner field with a to
// z upper-cased and no blank at either end, every character one Shift-JIS holds.
bool isFormedField(const std::string& learner) {
  if (!learner.empty() && (learner.front() == ' ' || learner.back() == ' ')) return false;
  Text sjis;
  // The field is checked character by character and rebuilt in Shift-JIS, because the length limit
  // applies to that form and not to the UTF-8 bytes of the name.
  for (const Utf8Character& character : utf8Characters(learner)) {
    if (character.sjis.empty() || character.codePoint < 0x20 || character.codePoint == 0x7F) return false;
    if (character.codePoint >= 'a' && character.codePoint <= 'z') return false;
    sjis += character.sjis;
  }
  if (sjis.size() > LearnerNameLength) return false;
  return !characterNoFileNameHolds(learnerField(sjis));
}

}  // namespace

bool isLearnerFileName(const std::string& name, LearnerFile& file) {
  for (const Prefix& prefix : Prefixes) {
    if (!startsWith(name, prefix.text) || !endsWith(name, prefix.suffix)) continue;
    const size_t taken = std::char_traits<char>::length(prefix.text) + std::char_traits<char>::length(prefix.suffix);
    // For "HLOGTARO.csv" 8 of the 12 bytes are taken and "TARO" is left; "HLOG.csv" leaves an
    // empty field. A shorter name would make the subtraction below wrap around.
    if (name.size() < taken) continue;
    const std::string learner = name.substr(std::char_traits<char>::length(prefix.text), name.size() - taken);
    if (!isFormedField(learner)) continue;
    file.name = name;
    file.learner = learner;
    file.kind = prefix.kind;
    return true;
  }
  return false;
}

std::vector<LearnerFile> learnerFilesOf(const fs::path& folder) {
  std::vector<LearnerFile> files;
  std::error_code error;
  // A folder that cannot be opened gives an empty list, and an error on the way ends the list with
  // what was found so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    LearnerFile file;
    if (!isLearnerFileName(it->path().filename().string(), file)) continue;
    struct stat status {};
    // lstat looks at the entry itself, so a link with a fitting name is left out, as is a file
    // deleted since the folder was read.
    if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    file.size = static_cast<unsigned long long>(status.st_size);
    file.modified = status.st_mtime;
    files.push_back(std::move(file));
  }
  std::sort(files.begin(), files.end(), [](const LearnerFile& a, const LearnerFile& b) { return a.name < b.name; });
  return files;
}
