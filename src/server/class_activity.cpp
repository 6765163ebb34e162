#include "server/class_activity.h"

#include <sys/stat.h>

#include <ctime>
#include <mutex>
#include <optional>
#include <set>

#include "server/class_files.h"
#include "server/folder_file.h"

namespace fs = std::filesystem;

namespace {

// A pupil whose files changed this recently counts as working.
constexpr std::time_t WorkingSeconds = 10 * 60;
constexpr size_t LongestRecordFile = size_t{8} << 20;
constexpr size_t RecordBytes = 14;
constexpr size_t DateBytes = 10;

std::mutex SourceMutex;
ClassActivitySource Source;

ClassActivity fromFolder(const fs::path& folder, const std::string& today, std::time_t now) {
  ClassActivity activity;
  activity.pupilsWorking = activity.recordsToday = activity.filesChangedToday = 0;
  std::set<std::string> working;
  for (const LearnerFile& file : learnerFilesOf(folder)) {
    if (localDate(file.modified) != today) continue;
    ++activity.filesChangedToday;
    if (now - file.modified <= WorkingSeconds) working.insert(file.learner);
    if (file.kind != LearnerFile::Kind::WrongAnswers) continue;
    const std::optional<std::string> bytes = readRegularFile(folder / file.name, LongestRecordFile);
    if (!bytes) continue;
    for (size_t at = 0; at + RecordBytes <= bytes->size(); at += RecordBytes)
      if (bytes->compare(at, DateBytes, today) == 0) ++activity.recordsToday;
  }
  activity.pupilsWorking = static_cast<int>(working.size());
  return activity;
}

}  // namespace

std::string localClockText(std::time_t moment, const char* format) {
  std::tm local{};
  localtime_r(&moment, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

std::string localDate(std::time_t moment) { return localClockText(moment, "%Y-%m-%d"); }

void setClassActivitySource(ClassActivitySource source) {
  const std::lock_guard<std::mutex> lock(SourceMutex);
  Source = std::move(source);
}

ClassActivity classActivity(const ServedClass& served, const std::string& today, std::time_t now) {
  ClassActivity told;
  {
    const std::lock_guard<std::mutex> lock(SourceMutex);
    if (Source) told = Source(served);
  }
  const ClassActivity seen = fromFolder(served.folder, today, now);
  if (told.pupilsWorking < 0) told.pupilsWorking = seen.pupilsWorking;
  if (told.recordsToday < 0) told.recordsToday = seen.recordsToday;
  told.filesChangedToday = seen.filesChangedToday;
  return told;
}
