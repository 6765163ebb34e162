/*
 * Turns a class's roster into tab-separated lines and back, reads and replaces its file in the
 * class folder, and looks up pupils and class ids in the result. Parsing and writing put ids and
 * learner fields through the same checks, so an entry one would leave out is left out by the other
 * too. The read and write functions take no lock themselves: a caller that changes a roster holds
 * a RosterLock from the read to the write, or a change made in between is lost.
 */
#include "server/class_roster.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "server/class_list.h"
#include "server/folder_file.h"

namespace {

constexpr std::string_view Heading = "velkora-roster 1";
constexpr const char* ByTeacher = "teacher";
constexpr size_t LongestRoster = 1 << 20;

// Empty fields are kept, so a pupil without name and reading still has five. Even an empty line
// gives one field, which lets the parser use parts[0] and parts.back() unasked.
std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> found;
  size_t begin = 0;
  while (true) {
    const size_t tab = line.find('\t', begin);
    found.emplace_back(line.substr(begin, tab == std::string_view::npos ? std::string_view::npos : tab - begin));
    if (tab == std::string_view::npos) return found;
    begin = tab + 1;
  }
}

bool isField(const std::string& text) {
  return !text.empty() &&
         std::none_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
}

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(begin, end - begin));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    begin = end + 1;
  }
  return lines;
}

}  // namespace

// Given no number, checkPupils has nothing to fall back on and refuses a name that does not fit.
// One it alters fails the comparison: "山田 花子" comes back as "山田花子".
bool isLearnerField(const std::string& learner) {
  const CheckedPupils checked = checkPupils({RegisterPupil{"", learner, "", ""}});
  return checked.pupils.size() == 1 && checked.pupils[0].learner == learner;
}

ClassRoster parseClassRoster(std::string_view text) {
  ClassRoster roster;
  const std::vector<std::string> lines = linesOf(text);
  if (lines.empty() || lines[0] != Heading) return roster;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> parts = fields(lines[i]);
    // The mark is a field past the entry's own, so a reading "teacher" is none.
    const bool byTeacher = parts.back() == ByTeacher && parts.size() == (parts[0] == "class" ? 3u : 6u);
    // Counts the entry's own fields without the mark: a class line of three parts ending in
    // "teacher" has size 2.
    const size_t size = parts.size() - (byTeacher ? 1 : 0);
    if (size == 2 && parts[0] == "class" && isField(parts[1])) {
      (byTeacher ? roster.teacherClassIds : roster.classIds).push_back(parts[1]);
    } else if (size == 5 && parts[0] == "pupil" && isField(parts[1]) && isLearnerField(parts[2])) {
      roster.pupils.push_back({parts[1], parts[2], parts[3], parts[4], byTeacher});
    }
  }
  return roster;
}

std::string classRosterText(const ClassRoster& roster) {
  std::string text = std::string(Heading) + "\n";
  for (const std::string& id : roster.classIds)
    if (isField(id)) text += "class\t" + id + "\n";
  for (const std::string& id : roster.teacherClassIds)
    if (isField(id)) text += "class\t" + id + "\t" + ByTeacher + "\n";
  for (const RosterPupil& pupil : roster.pupils) {
    if (!isField(pupil.sourcedId) || !isLearnerField(pupil.learner)) continue;
    // A tab or line end in a name would change the line's field count, and the parser would then
    // drop the pupil.
    auto plain = [](std::string field) {
      std::replace_if(
          field.begin(), field.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
      return field;
    };
    text += "pupil\t" + pupil.sourcedId + "\t" + pupil.learner + "\t" + plain(pupil.name) + "\t" +
            plain(pupil.reading) + (pupil.byTeacher ? std::string("\t") + ByTeacher : "") + "\n";
  }
  return text;
}

ClassRoster readClassRoster(const std::filesystem::path& classFolder) {
  const std::optional<std::string> text = readRegularFile(classFolder / RosterFileName, LongestRoster);
  return text ? parseClassRoster(*text) : ClassRoster{};
}

bool writeClassRoster(const std::filesystem::path& classFolder, const ClassRoster& roster, std::string& error) {
  return replaceFile(classFolder, RosterFileName, classRosterText(roster), 0640, error);
}

// The first match wins. The pointer is into roster.pupils, so it holds only while the roster lives
// and that vector is unchanged.
const RosterPupil* findPupil(const ClassRoster& roster, std::string_view sourcedId) {
  for (const RosterPupil& pupil : roster.pupils)
    if (pupil.sourcedId == sourcedId) return &pupil;
  return nullptr;
}

bool holdsClass(const ClassRoster& roster, std::string_view sourcedId) {
  for (const std::vector<std::string>* ids : {&roster.classIds, &roster.teacherClassIds})
    if (std::find(ids->begin(), ids->end(), sourcedId) != ids->end()) return true;
  return false;
}

namespace {
// Shared by every RosterLock in the process, whatever its data folder. It is not recursive: a
// thread holding one must not make a second.
std::mutex RostersMutex;
}  // namespace

// A lock on the data folder itself: nothing to make, and a command run as
// root takes the same lock as the server's user.
RosterLock::RosterLock(const std::filesystem::path& data) : inProcess_(RostersMutex) {
  fd_ = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

RosterLock::~RosterLock() {
  // Closing the descriptor gives up the flock; inProcess_ is released after this body, so the
  // mutex goes last.
  if (fd_ >= 0) ::close(fd_);
}
