/*
 * Reads a class folder and tells who is at work in it. A learner file modified today is taken by
 * its kind: an answer log yields at most one pupil, judged from its last session, and a
 * wrong-answer file adds its records of today to a count. The class list then gives the pupils
 * their names and their order.
 */
#include "server/class_activity.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "files/wrong_answer_record.h"
#include "machine/files.h"
#include "server/class_files.h"
#include "server/folder_file.h"
#include "teacher/learner_files.h"

using namespace machine;

namespace {

constexpr size_t LongestRecordFile = size_t{8} << 20;
// Wrong in at least this many problems, and in more than half of them.
constexpr int StrugglingWrongProblems = 3;

// Columns without a first key are passed over, so a problem half done counts as wrong only once a
// wrong digit is in it. For 352 - 127 = 225, a first 3 in the ones differs from the 5 and makes it
// wrong.
bool answeredWrong(const ProblemAnswer& answer) {
  const Digits right = correctDigits(answer.problem);
  for (size_t c = 0; c < right.size(); ++c)
    if (answer.first[c] != Unanswered && answer.first[c] != right[c]) return true;
  return false;
}

// The pupil as the newest session of today tells; none when the log has none today.
std::optional<PupilActivity> fromLog(const LearnerFile& file, const std::filesystem::path& folder,
                                     const std::string& today, std::time_t now) {
  FileReading reading;
  const AnswerLogContents log = readAnswerLog((folder / file.name).string(), reading);
  // Only the last session is looked at. An old log copied in today passes the file date but drops
  // out here.
  if (log.sessions.empty() || log.sessions.back().date != today) return std::nullopt;
  const Session& session = log.sessions.back();
  PupilActivity pupil;
  pupil.learner = pupil.name = file.learner;
  pupil.lastWritten = file.modified;
  pupil.test = session.kind == Session::Kind::Test;
  pupil.problem = std::max(session.problemsShown, static_cast<int>(session.problems.size()));
  pupil.wrongProblems =
      static_cast<int>(std::count_if(session.problems.begin(), session.problems.end(), answeredWrong));
  pupil.score = session.score;
  // 3 wrong of 5 is struggling (6 > 5), 3 of 6 is not (6 > 6 fails), and 2 of 2 is too few.
  pupil.struggling = pupil.wrongProblems >= StrugglingWrongProblems &&
                     pupil.wrongProblems * 2 > static_cast<int>(session.problems.size());
  // The ending goes first, so a test ended a moment ago is Finished, not Working. Exactly 300
  // seconds since the last write is still Working.
  if (session.ending != Session::Ending::Open) pupil.state = PupilActivity::State::Finished;
  else if (now - file.modified <= WorkingSeconds) pupil.state = PupilActivity::State::Working;
  else pupil.state = PupilActivity::State::Stopped;
  return pupil;
}

}  // namespace

int ClassActivity::working() const {
  return static_cast<int>(std::count_if(
      pupils.begin(), pupils.end(), [](const PupilActivity& p) { return p.state == PupilActivity::State::Working; }));
}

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
  for (const LearnerFile& file : learnerFilesOf(served.folder)) {
    if (localDate(file.modified) != today) continue;
    ++activity.filesChangedToday;
    if (file.kind == LearnerFile::Kind::AnswerLog) {
      if (std::optional<PupilActivity> pupil = fromLog(file, served.folder, today, now))
        activity.pupils.push_back(std::move(*pupil));
      continue;
    }
    const std::optional<std::string> bytes = readRegularFile(served.folder / file.name, LongestRecordFile);
    if (!bytes) continue;
    // An incomplete record at the end is left out: of 30 bytes, the 14 at 0 and the 14 at 14 are
    // looked at.
    for (size_t at = 0; at + RecordLength <= bytes->size(); at += RecordLength)
      if (bytes->compare(at, DateLength, today) == 0) ++activity.recordsToday;
  }
  // The class list's names and order; pupils not on it after, by their names.
  const std::vector<RegisterPupil> list = readClassList(served.folder);
  // A learner not on the list gets list.size(), one past the last place, and so sorts after those
  // on it.
  const auto placeOf = [&](const std::string& learner) {
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const RegisterPupil& p) { return p.learner == learner; });
    return it - list.begin();
  };
  for (PupilActivity& pupil : activity.pupils)
    if (const auto place = placeOf(pupil.learner); place < static_cast<long>(list.size()))
      pupil.name = list[place].name;
  std::stable_sort(activity.pupils.begin(), activity.pupils.end(), [&](const PupilActivity& a, const PupilActivity& b) {
    const auto x = placeOf(a.learner), y = placeOf(b.learner);
    return x != y ? x < y : namedBefore(a.learner, b.learner);
  });
  return activity;
}
