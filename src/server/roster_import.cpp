/*
 * Rewrites the rosters and class lists of the class folders from a register's set. Under the
 * roster lock, importRoster loads the existing rosters and indexes them by sourcedId: each pupil's
 * learner field and place, and each class's folder. It then goes through the register's classes,
 * choosing a folder, rebuilding the pupils, merging in the teacher's links and writing the two
 * files. A last pass, for a whole import only, removes teacher's links that the register overrides
 * in folders not written. Files are written class by class, so an error part way leaves the
 * earlier classes changed.
 */
#include "server/roster_import.h"

#include <algorithm>
#include <set>

#include "server/class_id.h"
#include "server/class_list.h"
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
  // Reached only when no candidate can be used as it stands. Each candidate is tried with 2 to 99
  // before the next one's turn, and the numbered form must itself be a valid field. An empty
  // result means the pupil cannot be given a learner field.
  for (const std::string& candidate : candidates)
    for (int n = 2; n < 100 && !candidate.empty(); ++n)
      if (const std::string numbered = candidate + std::to_string(n);
          isLearnerField(numbered) && !taken.count(numbered))
        return numbered;
  return "";
}

std::string lowered(const std::string& text) {
  std::string out;
  for (const char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The lowered class code is used if it is a valid id, not reserved and not yet a folder, folders
// made earlier in this import included. Otherwise the id is "class-" and the first eight letters
// or digits of the sourcedId: "c1000000-0000-…" gives "class-c1000000", 14 characters.
std::string folderIdFor(const RosterClass& rosterClass, const std::map<std::string, ClassRoster>& rosters) {
  const std::string code = lowered(rosterClass.classCode);
  if (isClassId(code) && !isReservedClassId(code) && !rosters.count(code)) return code;
  std::string id = "class-";
  for (const char c : rosterClass.sourcedId)
    if (std::isalnum(static_cast<unsigned char>(c)) && id.size() < 14)
      id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

// A number that is missing, unreadable or too large counts as 100000, which puts the pupil behind
// those with ordinary numbers instead of failing the import.
long numberOf(const std::string& text) {
  try {
    return text.empty() ? 100000 : std::stol(text);
  } catch (const std::exception&) {
    return 100000;
  }
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : "、") + name;
  return out;
}

// Where a pupil was before the import: the class folder and the name.
struct Placed {
  std::string folder;
  std::string name;
};

// What an import changed in one class, each a list of names.
struct ClassChanges {
  std::vector<std::string> added, moved, renamed, left, kept, dropped;

  void tell(const std::string& id, std::vector<std::string>& lines) const {
    // The order of this table is the order in which the changes are told; it refers to the member
    // lists, so nothing is copied.
    const struct {
      const std::vector<std::string>& names;
      const char* what;
    } said[] = {
        {added, "加わった児童"},
        {moved, "ほかのクラスから移った児童"},
        {renamed, "名前が直った児童"},
        {left, "このクラスの名簿からはずれた児童（記録ファイルはこのクラスに残ります）"},
        {kept, "先生がつないだ児童（名簿にないので、そのままにしました）"},
        {dropped, "先生がつないだ児童のID（名簿にある児童なので、名簿のとおりにしました）"},
    };
    for (const auto& each : said)
      if (!each.names.empty()) lines.push_back(id + ": " + each.what + ": " + joined(each.names));
  }
};

}  // namespace

std::map<std::string, ClassRoster> rostersOf(const fs::path& data) {
  std::map<std::string, ClassRoster> rosters;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(data, error)) {
    const std::string id = entry.path().filename().string();
    // is_directory follows symbolic links, hence the separate test that keeps linked folders out.
    if (isClassId(id) && entry.is_directory(error) && !entry.is_symlink(error))
      rosters[id] = readClassRoster(entry.path());
  }
  return rosters;
}

RosterImport importRoster(const fs::path& data, const OneRosterSet& set, const std::string& onlyClass) {
  RosterImport done;
  const RosterLock lock(data);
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
  std::map<std::string, Placed> placed;         // sourcedId -> where the pupil was
  for (const auto& [id, roster] : rosters) {
    for (const RosterPupil& pupil : roster.pupils) {
      // emplace leaves an existing entry alone. The rosters are walked in order of folder id, so a
      // pupil found in two folders counts under the id that sorts first.
      learners.emplace(pupil.sourcedId, pupil.learner);
      placed.emplace(pupil.sourcedId, Placed{id, pupil.name});
    }
    for (const std::vector<std::string>* ids : {&roster.classIds, &roster.teacherClassIds})
      for (const std::string& classId : *ids) folderOf.emplace(classId, id);
  }
  const std::map<std::string, ClassRoster> before = rosters;
  std::map<std::string, const RosterUser*> users;
  for (const RosterUser& user : set.users) users[user.sourcedId] = &user;
  // Gathered over the whole register before any class is handled, and also when only one class may
  // change, since a teacher's link here may name a pupil whom the register places in another
  // class.
  std::set<std::string> enrolled;  // the pupils the register places in a class
  for (const RosterEnrollment& enrollment : set.enrollments)
    if (enrollment.role == "student" && users.count(enrollment.userSourcedId))
      enrolled.insert(enrollment.userSourcedId);

  std::set<std::string> written;
  for (const RosterClass& rosterClass : set.classes) {
    std::vector<const RosterEnrollment*> pupils;
    for (const RosterEnrollment& enrollment : set.enrollments)
      if (enrollment.classSourcedId == rosterClass.sourcedId && enrollment.role == "student" &&
          users.count(enrollment.userSourcedId))
        pupils.push_back(&enrollment);
    // Skipped before a folder is made or a roster cleared, so a class that arrives without pupils
    // does not empty the one on disk.
    if (pupils.empty()) continue;
    // A stable sort keeps pupils with equal or missing numbers in the register's order.
    std::stable_sort(pupils.begin(), pupils.end(),
                     [](const auto* a, const auto* b) { return numberOf(a->number) < numberOf(b->number); });

    // A folder whose roster already names the class is used first, whatever the class code now
    // says. Failing that, a whole import picks a new id, while an import for one class takes its
    // folder only if that has no class ids of either kind and its name equals the class code, case
    // aside. Otherwise the id stays empty and the class is passed over below.
    const auto known = folderOf.find(rosterClass.sourcedId);
    std::string id;
    if (known != folderOf.end()) {
      id = known->second;
    } else if (onlyClass.empty()) {
      id = folderIdFor(rosterClass, rosters);
    } else if (const auto own = rosters.find(onlyClass); own != rosters.end() && own->second.classIds.empty() &&
                                                         own->second.teacherClassIds.empty() &&
                                                         lowered(rosterClass.classCode) == lowered(onlyClass)) {
      id = onlyClass;
    }
    if (!onlyClass.empty() && id != onlyClass) continue;
    bool made = false;
    if (!ensureClassFolder(data, id, serving, made, done.error)) return done;
    ClassRoster& roster = rosters[id];
    // Copied before the pupils are cleared, because the teacher's links are merged back from it
    // further down.
    const ClassRoster old = roster;
    if (std::find(roster.classIds.begin(), roster.classIds.end(), rosterClass.sourcedId) == roster.classIds.end())
      roster.classIds.push_back(rosterClass.sourcedId);
    // The teacher's id for the class, now the register's.
    std::erase(roster.teacherClassIds, rosterClass.sourcedId);
    folderOf[rosterClass.sourcedId] = id;

    roster.pupils.clear();
    std::set<std::string> taken;
    std::vector<RegisterPupil> listed;
    std::vector<std::string> unnamed;
    ClassChanges changes;
    for (const RosterEnrollment* enrollment : pupils) {
      const RosterUser& user = *users[enrollment->userSourcedId];
      // A known pupil keeps the earlier learner field even under a corrected name: 山口 太郎 stays
      // 山田太郎 if that was given first. Only when a pupil earlier in this class already has that
      // field is a new one sought.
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
      // A move is looked at before a change of name, so a pupil with both is told only as moved,
      // under the new name.
      const auto was = placed.find(user.sourcedId);
      if (was == placed.end()) changes.added.push_back(name);
      else if (was->second.folder != id) changes.moved.push_back(name + "（" + was->second.folder + " から）");
      else if (was->second.name != name) changes.renamed.push_back(was->second.name + " → " + name);
    }
    // The teacher's links of pupils the register says nothing of stay, and
    // their pupils on the class list; the register's word on a pupil wins.
    const std::vector<RegisterPupil> listBefore = readClassList(data / id);
    for (const RosterPupil& link : old.pupils) {
      if (!link.byTeacher) continue;
      if (enrolled.count(link.sourcedId)) {
        changes.dropped.push_back(link.name + "（" + link.sourcedId + "）");
        continue;
      }
      roster.pupils.push_back(link);
      changes.kept.push_back(link.name);
      // The link stays in the roster, but a learner field already on the list gets no second line
      // there.
      if (!taken.insert(link.learner).second) continue;
      const auto entry = std::find_if(listBefore.begin(), listBefore.end(),
                                      [&](const RegisterPupil& p) { return p.learner == link.learner; });
      // The old list entry is taken whole, as it may hold a number that the link does not have.
      listed.push_back(entry != listBefore.end() ? *entry : RegisterPupil{"", link.name, link.reading, link.learner});
    }
    if (const auto was = before.find(id); was != before.end())
      for (const RosterPupil& pupil : was->second.pupils)
        if (!pupil.byTeacher && !findPupil(roster, pupil.sourcedId)) changes.left.push_back(pupil.name);

    std::string error;
    // The roster goes first, and the class list is not written if that fails.
    if (!writeClassRoster(data / id, roster, error) || !writeClassList(data / id, listed, error)) {
      done.error = id + ": " + error;
      return done;
    }
    written.insert(id);
    giveTo(serving, data / id / RosterFileName);
    giveTo(serving, data / id / ClassListFileName);
    std::string line = id + "（" + rosterClass.title + "）: " + std::to_string(listed.size()) + " 人" +
                       (made ? "、クラスのフォルダーを作りました" : "");
    if (!unnamed.empty()) line += "。学習者名にできない名前: " + std::to_string(unnamed.size()) + " 人";
    done.lines.push_back(line);
    changes.tell(id, done.lines);
  }
  if (done.lines.empty()) {
    done.error = onlyClass.empty() ? "児童の在籍するクラスがありません。"
                                   : "このクラスにあたるクラスが名簿にありません（児童の在籍するクラスで、"
                                     "クラスIDかクラスコードがこのクラスのもの）。先に、このクラスの"
                                     "ポータルのクラスIDを設定してください。";
    return done;
  }
  // A teacher's link in another class to a pupil the register places gives way to the register.
  if (!onlyClass.empty()) return done;
  // Folders written above have had their links merged already; the others still hold them as
  // loaded.
  for (auto& [id, roster] : rosters) {
    if (written.count(id)) continue;
    std::vector<std::string> dropped;
    for (const RosterPupil& link : roster.pupils)
      if (link.byTeacher && enrolled.count(link.sourcedId)) dropped.push_back(link.name + "（" + link.sourcedId + "）");
    if (dropped.empty()) continue;
    // Only links made by a teacher go; pupils that came from the register stay in the roster.
    std::erase_if(roster.pupils, [&](const RosterPupil& p) { return p.byTeacher && enrolled.count(p.sourcedId); });
    std::string error;
    if (!writeClassRoster(data / id, roster, error)) {
      done.error = id + ": " + error;
      return done;
    }
    done.lines.push_back(
        id + ": 先生がつないだ児童のID（名簿ではほかのクラスの児童なので、外しました）: " + joined(dropped));
  }
  return done;
}
