#include "server/roster_import.h"

#include <algorithm>
#include <map>
#include <set>

#include "server/class_list.h"
#include "server/class_roster.h"
#include "server/class_server.h"
#include "server/new_class_folder.h"

namespace fs = std::filesystem;

namespace {

std::string withoutBlanks(std::string text) {
  for (const std::string blank : {" ", "\u3000"})
    for (size_t at; (at = text.find(blank)) != std::string::npos;) text.erase(at, blank.size());
  return text;
}

// A learner field the drill takes for a pupil new to Velkora: the name, else
// its reading, else the family name, numbered where the class has it already.
std::string learnerFor(const RosterUser& user, const std::set<std::string>& taken) {
  const std::vector<std::string> candidates = {withoutBlanks(user.familyName + user.givenName),
                                               withoutBlanks(user.kanaFamilyName + user.kanaGivenName),
                                               withoutBlanks(user.familyName), withoutBlanks(user.kanaFamilyName)};
  for (const std::string& candidate : candidates)
    if (!candidate.empty() && isLearnerField(candidate) && !taken.count(candidate)) return candidate;
  for (const std::string& candidate : candidates)
    for (int n = 2; n < 100 && !candidate.empty(); ++n)
      if (const std::string numbered = candidate + std::to_string(n);
          isLearnerField(numbered) && !taken.count(numbered))
        return numbered;
  return "";
}

// The class folders there are, by their id, with their rosters.
std::map<std::string, ClassRoster> rostersOf(const fs::path& data) {
  std::map<std::string, ClassRoster> rosters;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(data, error)) {
    const std::string id = entry.path().filename().string();
    if (isClassId(id) && entry.is_directory(error) && !entry.is_symlink(error))
      rosters[id] = readClassRoster(entry.path());
  }
  return rosters;
}

std::string folderIdFor(const RosterClass& rosterClass, const std::map<std::string, ClassRoster>& rosters) {
  std::string code;
  for (const char c : rosterClass.classCode) code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (isClassId(code) && !isReservedClassId(code) && !rosters.count(code)) return code;
  std::string id = "class-";
  for (const char c : rosterClass.sourcedId)
    if (std::isalnum(static_cast<unsigned char>(c)) && id.size() < 14)
      id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

long numberOf(const std::string& text) {
  try {
    return text.empty() ? 100000 : std::stol(text);
  } catch (const std::exception&) {
    return 100000;
  }
}

}  // namespace

RosterImport importRoster(const fs::path& data, const OneRosterSet& set) {
  RosterImport done;
  std::map<std::string, ClassRoster> rosters = rostersOf(data);
  // A class of the register kept in a folder the server cannot serve: named anew by hand, not here.
  if (const auto reserved = rosters.find(ReservedClassId);
      reserved != rosters.end() && !reserved->second.classIds.empty()) {
    done.error = std::string("クラスのフォルダー ") + ReservedClassId + " は使えません。" + ReservedClassIdNote;
    return done;
  }
  const std::optional<Account> serving = servingAccount(data);
  std::map<std::string, std::string> learners;  // sourcedId -> learner field, as first given
  std::map<std::string, std::string> folderOf;  // class sourcedId -> folder id
  for (const auto& [id, roster] : rosters) {
    for (const RosterPupil& pupil : roster.pupils) learners.emplace(pupil.sourcedId, pupil.learner);
    for (const std::string& classId : roster.classIds) folderOf.emplace(classId, id);
  }
  std::map<std::string, const RosterUser*> users;
  for (const RosterUser& user : set.users) users[user.sourcedId] = &user;

  for (const RosterClass& rosterClass : set.classes) {
    std::vector<const RosterEnrollment*> pupils;
    for (const RosterEnrollment& enrollment : set.enrollments)
      if (enrollment.classSourcedId == rosterClass.sourcedId && enrollment.role == "student" &&
          users.count(enrollment.userSourcedId))
        pupils.push_back(&enrollment);
    if (pupils.empty()) continue;
    std::stable_sort(pupils.begin(), pupils.end(),
                     [](const auto* a, const auto* b) { return numberOf(a->number) < numberOf(b->number); });

    const auto known = folderOf.find(rosterClass.sourcedId);
    const std::string id = known != folderOf.end() ? known->second : folderIdFor(rosterClass, rosters);
    bool made = false;
    if (!ensureClassFolder(data, id, serving, made, done.error)) return done;
    ClassRoster& roster = rosters[id];
    if (std::find(roster.classIds.begin(), roster.classIds.end(), rosterClass.sourcedId) == roster.classIds.end())
      roster.classIds.push_back(rosterClass.sourcedId);
    folderOf[rosterClass.sourcedId] = id;

    roster.pupils.clear();
    std::set<std::string> taken;
    std::vector<RegisterPupil> listed;
    std::vector<std::string> unnamed;
    for (const RosterEnrollment* enrollment : pupils) {
      const RosterUser& user = *users[enrollment->userSourcedId];
      const auto kept = learners.find(user.sourcedId);
      std::string learner =
          kept != learners.end() && !taken.count(kept->second) ? kept->second : learnerFor(user, taken);
      const std::string name = user.familyName + " " + user.givenName;
      if (learner.empty()) {
        unnamed.push_back(name);
        continue;
      }
      learners.emplace(user.sourcedId, learner);
      taken.insert(learner);
      const std::string reading = user.kanaFamilyName + " " + user.kanaGivenName;
      listed.push_back({enrollment->number, name, reading, learner});
      roster.pupils.push_back({user.sourcedId, learner, name, reading});
    }
    std::string error;
    if (!writeClassRoster(data / id, roster, error) || !writeClassList(data / id, listed, error)) {
      done.error = id + ": " + error;
      return done;
    }
    giveTo(serving, data / id / RosterFileName);
    giveTo(serving, data / id / ClassListFileName);
    std::string line = id + "（" + rosterClass.title + "）: " + std::to_string(listed.size()) + " 人" +
                       (made ? "、クラスのフォルダーを作りました" : "");
    if (!unnamed.empty()) line += "。学習者名にできない名前: " + std::to_string(unnamed.size()) + " 人";
    done.lines.push_back(line);
  }
  if (done.lines.empty()) done.error = "児童の在籍するクラスがありません。";
  return done;
}
