// What the school's register says of a class, kept in a file of its own in
// the class folder (beside the class list): the class's sourcedIds (the
// portal's context for it) and each pupil's sourcedId with the learner field
// the drill names the pupil's files by, the name and its reading. The
// portal's launch finds its class and its pupil here.
//
// The file, UTF-8, one entry a line, fields apart by a tab:
//   velkora-roster 1
//   class  <sourcedId>  [teacher]
//   pupil  <sourcedId>  <learner field>  <name>  <reading>  [teacher]
// "teacher" marks what the class's teacher set on the class's pages, where
// the register said nothing or said it wrong; the rest is the register's.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* RosterFileName = ".velkora-roster.tsv";

struct RosterPupil {
  std::string sourcedId;
  std::string learner;  // a name the drill's learner entry takes as it is
  std::string name;
  std::string reading;
  bool byTeacher = false;  // linked by the teacher, not by the register
};

struct ClassRoster {
  std::vector<std::string> classIds;         // the register's
  std::vector<std::string> teacherClassIds;  // set by the teacher
  std::vector<RosterPupil> pupils;
};

// The roster of the text: lines it cannot take (a learner field the drill
// would not form, a field with a tab or a line end) are left out.
ClassRoster parseClassRoster(std::string_view text);
std::string classRosterText(const ClassRoster& roster);
// The class folder's roster; empty when it has none.
ClassRoster readClassRoster(const std::filesystem::path& classFolder);
// Replaces the roster at one stroke. False with the reason in `error`.
bool writeClassRoster(const std::filesystem::path& classFolder, const ClassRoster& roster, std::string& error);

// Whether the drill's learner entry takes the text as a learner field as it is.
bool isLearnerField(const std::string& learner);

const RosterPupil* findPupil(const ClassRoster& roster, std::string_view sourcedId);
// Whether the roster names the class, by the register or by the teacher.
bool holdsClass(const ClassRoster& roster, std::string_view sourcedId);

// The rosters of a data folder are changed by one at a time (a roster import,
// a teacher's page, in this server or another process): held while it lives.
class RosterLock {
 public:
  explicit RosterLock(const std::filesystem::path& data);
  ~RosterLock();
  RosterLock(const RosterLock&) = delete;
  RosterLock& operator=(const RosterLock&) = delete;

 private:
  std::unique_lock<std::mutex> inProcess_;
  int fd_ = -1;
};
