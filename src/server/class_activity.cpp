/*
 * Counts, from the learner files in a class folder, how many changed today, how many wrong answers
 * carry today's date and how many learners are at work now. The folder listing gives names, kinds
 * and times; only wrong-answer files changed today are then opened and read. Nothing is kept
 * between calls.
 */
#include "server/class_activity.h"

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <set>

#include "files/wrong_answer_record.h"
#include "machine/files.h"
#include "server/class_files.h"
#include "server/folder_file.h"

using namespace machine;

namespace fs = std::filesystem;

namespace {

// A pupil whose files changed this recently counts as working.
constexpr std::time_t WorkingSeconds = 10 * 60;
constexpr size_t LongestRecordFile = size_t{8} << 20;

}  // namespace

std::string localClockText(std::time_t moment, const char* format) {
  std::tm local{};
  localtime_r(&moment, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

std::string localDate(std::time_t moment) { return localClockText(moment, "%Y-%m-%d"); }

ClassActivity classActivity(const ServedClass& served, const std::string& today, std::time_t now) {
  ClassActivity activity;
  // A set, because one learner's wrong-answer file and answer log may both be fresh and still mean
  // one pupil.
  std::set<std::string> working;
  for (const LearnerFile& file : learnerFilesOf(served.folder)) {
    if (localDate(file.modified) != today) continue;
    ++activity.filesChangedToday;
    if (now - file.modified <= WorkingSeconds) working.insert(file.learner);
    if (file.kind != LearnerFile::Kind::WrongAnswers) continue;
    const std::optional<std::string> bytes = readRegularFile(served.folder / file.name, LongestRecordFile);
    if (!bytes) continue;
    // Steps by whole records, so a tail shorter than RecordLength is not counted.
    for (size_t at = 0; at + RecordLength <= bytes->size(); at += RecordLength)
      if (bytes->compare(at, DateLength, today) == 0) ++activity.recordsToday;
  }
  activity.pupilsWorking = static_cast<int>(working.size());
  return activity;
}
