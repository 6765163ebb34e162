/*
 * Turns a class folder into the teacher's report in two steps. The listing sorts the regular files
 * into logs and wrong-answer files, keyed by the learner's part of the file name. The reading
 * pairs the two by that key, builds a LearnerReport from each pair or lone file, and puts the
 * learners in order. A file that cannot be read takes its learner out and leaves a note instead,
 * and a failed listing ends the work before any learner's file is opened.
 */
#include "teacher/class_report.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "files/class_register.h"
#include "files/learner_file_names.h"
#include "machine/plain_text.h"
#include "machine/sjis.h"

using namespace machine;

namespace {

namespace fs = std::filesystem;

const std::string LogBound = "the newest " + std::to_string(LogBytesRead >> 20) + " MiB";
// A class register of 300 pupils is some 20 KiB.
constexpr size_t LongestRegister = 256 * 1024;
const std::string RecordsBound = "the first " + std::to_string(WrongAnswerRecordsRead) + " records";

// A file's first `limit` bytes; none when it cannot be read.
std::string readBounded(const fs::path& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  // A file shorter than the limit sets the stream's fail bit, and gcount then gives the true
  // length: 20 bytes found under a limit of 262144 leave a string of 20. A file that did not open
  // has a count of 0 and yields an empty string.
  bytes.resize(in ? limit : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

ClassFolderFiles listClassFolder(const std::string& folder) {
  ClassFolderFiles files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // The drill never follows a link to a learner's file, nor does its report.
    std::error_code typeError;
    // An entry whose status cannot be had is not regular either, and is passed over without
    // setting `problem`.
    if (it->symlink_status(typeError).type() != fs::file_type::regular) continue;
    const std::string name = it->path().filename().string();
    // The length test keeps the count given to substr from wrapping. HLOG12.csv has 10 characters,
    // less 4 and 4 leaves the key 12; HLOG.csv gives the empty key, a learner with no name.
    if (startsWith(name, AnswerLogPrefix) && endsWith(name, AnswerLogSuffix) &&
        name.size() >= AnswerLogPrefix.size() + AnswerLogSuffix.size())
      files.logs[name.substr(AnswerLogPrefix.size(), name.size() - AnswerLogPrefix.size() - AnswerLogSuffix.size())] =
          it->path();
    else if (startsWith(name, WrongAnswerFilePrefix))
      files.wrongAnswers[name.substr(WrongAnswerFilePrefix.size())] = it->path();
    else if (name == ClassRegisterFileName) files.pupils = parseClassRegister(readBounded(it->path(), LongestRegister));
  }
  if (error) files.problem = error.message();
  return files;
}

namespace {

// The wrong-answer file that goes with a learner's log: the full name, else the
// old disks' folded one.
std::map<std::string, std::string>::iterator wrongAnswerFileOf(ClassFolderFiles& files, const std::string& learner) {
  auto full = files.wrongAnswers.find(learner);
  if (full != files.wrongAnswers.end()) return full;
  // The prefix is folded together with the name, as the old form divides the whole file name:
  // HDATATARO becomes HDATATAR.O, and the key looked up is TAR.O.
  const std::string folded = sjisToUtf8(oldDiskName(Text(WrongAnswerFilePrefix) + utf8ToSjis(learner)));
  if (!startsWith(folded, WrongAnswerFilePrefix)) return files.wrongAnswers.end();
  return files.wrongAnswers.find(folded.substr(WrongAnswerFilePrefix.size()));
}

// Sessions are not asked about: a log whose tests met no problem counts as nothing, unless there
// are earlier records.
bool holdsNothing(const LearnerReport& learner) { return learner.problems == 0 && learner.earlierRecords.empty(); }

// Notes what reading `path` met, `bound` saying what is read of a large file;
// false when it could not be read.
bool noteReading(const std::string& path, const FileReading& reading, const std::string& bound, ClassReport& report) {
  const std::string name = "'" + path + "'";
  if (!reading.problem.empty()) {
    report.unreadable.push_back(name + ": " + reading.problem);
    return false;
  }
  if (reading.linesTooLong > 0)
    report.partlyRead.push_back(name + ": " + std::to_string(reading.linesTooLong) + " line(s) longer than " +
                                std::to_string(LongestLogLine) + " bytes skipped");
  if (reading.bytesNotRead > 0)
    report.partlyRead.push_back(name + ": only " + bound + " read, " + std::to_string(reading.bytesNotRead) +
                                " bytes left out");
  return true;
}

}  // namespace

LearnerReport learnerReport(std::string name, const AnswerLogContents& log, std::vector<WrongAnswerEntry> records,
                            const Thresholds& thresholds) {
  LearnerReport learner;
  learner.name = std::move(name);
  learner.sessions = log.sessions;
  const std::string logBegins = log.sessions.empty() ? "" : log.sessions.front().date;
  // Dates are compared as text, which suits year-month-day, and the first session is taken as the
  // oldest. With a log from 2024-06-03, a record of 2024-05-30 is kept and one of 2024-06-03
  // dropped.
  for (WrongAnswerEntry& record : records)
    if (logBegins.empty() || record.date < logBegins) learner.earlierRecords.push_back(std::move(record));

  std::vector<ProblemAnswer> answers;
  for (const Session& session : learner.sessions) {
    if (session.kind == Session::Kind::Test) ++learner.tests;
    for (const ProblemAnswer& answer : session.problems) {
      ++learner.problems;
      const Digits right = correctDigits(answer.problem);
      if (answer.first == right && !answer.tilesAsked) ++learner.rightFirstTime;
      // Columns run ones, tens, hundreds. For 352 - 127 = 225, first digits 5, 3, 2 add one to the
      // tens alone. A column left unanswered is not counted wrong, though it does keep the problem
      // out of rightFirstTime.
      for (size_t c = 0; c < 3; ++c)
        if (answer.first[c] != Unanswered && answer.first[c] != right[c]) ++learner.wrongByColumn[c];
      answers.push_back(answer);
    }
  }
  // The answers go in session order, and diagnose takes its examples from the end of the list, so
  // another order would show the teacher other problems.
  learner.diagnosis = diagnose(answers, thresholds);
  learner.timeline = followOverTime(learner.sessions, thresholds);
  return learner;
}

ClassReport readClassFolder(const std::string& folder, const Thresholds& thresholds) {
  return readClassFolder(listClassFolder(folder), thresholds);
}

ClassReport readClassFolder(ClassFolderFiles files, const Thresholds& thresholds) {
  ClassReport report;
  if (!files.problem.empty()) {
    report.folderProblem = files.problem;
    return report;
  }
  std::vector<LearnerReport> learners;
  const auto add = [&](const std::string& name, const std::string* logPath, const std::string* wrongAnswersPath) {
    FileReading logReading, recordsReading;
    AnswerLogContents log;
    std::vector<WrongAnswerEntry> records;
    if (logPath) log = readAnswerLog(*logPath, logReading);
    if (wrongAnswersPath) records = readWrongAnswerFile(*wrongAnswersPath, recordsReading);
    // Both results are worked out before either is tested, so that two unreadable files are both
    // noted; joining the calls with && would lose the second note. A null path means no such file,
    // which is no failure.
    const bool logRead = !logPath || noteReading(*logPath, logReading, LogBound, report);
    const bool recordsRead = !wrongAnswersPath || noteReading(*wrongAnswersPath, recordsReading, RecordsBound, report);
    if (logRead && recordsRead) learners.push_back(learnerReport(name, log, std::move(records), thresholds));
  };
  for (const auto& [name, logPath] : files.logs) {
    const auto wrongAnswers = wrongAnswerFileOf(files, name);
    if (wrongAnswers == files.wrongAnswers.end()) {
      add(name, &logPath, nullptr);
    } else {
      add(name, &logPath, &wrongAnswers->second);
      // Erased only after `add` has used the path held in this entry. What remains in the map has
      // no log, and the next loop reports it by its records alone.
      files.wrongAnswers.erase(wrongAnswers);
    }
  }
  for (const auto& [name, path] : files.wrongAnswers) add(name, nullptr, &path);

  for (LearnerReport& learner : learners) {
    if (holdsNothing(learner)) report.emptyLearners.push_back(learner.name);
    else report.learners.push_back(std::move(learner));
  }
  // The class register's order and names; learners not on it after them, by name.
  const auto onRegister = [&](const std::string& learner) -> const RegisterPupil* {
    for (const RegisterPupil& pupil : files.pupils)
      if (pupil.learner == learner) return &pupil;
    return nullptr;
  };
  for (LearnerReport& learner : report.learners)
    if (const RegisterPupil* pupil = onRegister(learner.name)) learner.registerName = pupil->name;
  // One strict order for both sorts: two learners on the register go by pupilBefore, one on it
  // precedes one who is not, and two who are not go by namedBefore.
  const auto before = [&](const std::string& a, const std::string& b) {
    const RegisterPupil *x = onRegister(a), *y = onRegister(b);
    if (x && y) return pupilBefore(*x, *y);
    if (x || y) return x != nullptr;
    return namedBefore(a, b);
  };
  std::sort(report.learners.begin(), report.learners.end(),
            [&](const LearnerReport& a, const LearnerReport& b) { return before(a.name, b.name); });
  std::sort(report.emptyLearners.begin(), report.emptyLearners.end(), before);
  return report;
}
