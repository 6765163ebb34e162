/*
 * Changes one class's roster at its teacher's request: adds or drops a portal class id, ties a
 * portal user id to a pupil or unties it. The four changes share one path: lock, read the roster
 * afresh, check it, alter it in memory, and hand it to written(), which saves it and turns a
 * failure into Unwritten. A refusal or an answer that needs no change returns before written(), so
 * the file stays untouched. typedPortalId stands apart and touches no file; the changes do not
 * trim or fold the ids they get, so typed text goes through it first.
 */
#include "server/teacher_roster.h"

#include <algorithm>
#include <iostream>

#include "platform/lti_tool.h"
#include "server/class_list.h"
#include "server/class_roster.h"
#include "server/roster_import.h"

namespace fs = std::filesystem;

namespace {

using Outcome = RosterChange::Outcome;

const char* const IdShape =
    "学習eポータルのIDは、英数字の「8けた-4けた-4けた-4けた-12けた」です"
    "（例: 6f1e2d3c-0000-4000-8000-000000000001）。";

// Keeps the returns below to one line; the message is shown to the teacher, so it is in Japanese.
RosterChange said(Outcome outcome, std::string message) { return {outcome, std::move(message)}; }

// The folder that is locked: the data folder shared by the classes, or the class's own folder when
// it is served without one.
fs::path dataOf(const ServedClass& served) { return served.data.empty() ? served.folder : served.data; }

// The other class whose roster `holds` says so, or "".
template <typename Holds>
std::string otherClassWhere(const ServedClass& served, Holds holds) {
  // Without a data folder there are no neighbouring classes to search.
  if (served.data.empty()) return "";
  // The class itself is skipped by comparing paths, which compares spelling and not the folder on
  // disk, so served.folder has to be written as data / id.
  for (const auto& [id, roster] : rostersOf(served.data))
    if (served.data / id != served.folder && holds(roster)) return id;
  return "";
}

// Needs the caller's RosterLock still held. The technical reason goes to the server's log; the
// teacher reads whom to tell.
RosterChange written(const ServedClass& served, const ClassRoster& roster, const std::string& done) {
  std::string problem;
  if (writeClassRoster(served.folder, roster, problem)) return said(Outcome::Done, done);
  std::cerr << "velkora: class " << served.id << ": " << RosterFileName << ": " << problem << "\n";
  return said(Outcome::Unwritten, "保存できませんでした。サーバーの管理者に知らせてください。");
}

}  // namespace

// Folds full-width characters first and trims afterwards. The case of letters is kept.
std::string typedPortalId(const std::string& typed) {
  std::string id;
  // The loop header has no step: the body moves on by three bytes for a folded character and by
  // one for anything else.
  for (size_t i = 0; i < typed.size();) {
    // Unsigned, because a plain char may be negative and would then never equal 0xEF.
    const auto byte = static_cast<unsigned char>(typed[i]);
    // U+FF01..U+FF5E, the full-width forms of ASCII: EF BC 81..EF BD 9E.
    if (byte == 0xEF && i + 2 < typed.size()) {
      const auto second = static_cast<unsigned char>(typed[i + 1]), third = static_cast<unsigned char>(typed[i + 2]);
      if ((second == 0xBC && third >= 0x81) || (second == 0xBD && third <= 0x9E)) {
        // Full-width ０ is EF BC 90: 0x90 - 0x80 + 0x20 = 0x30, "0". Full-width ａ is EF BD 81: 0x81
        // - 0x40 + 0x20 = 0x61, "a".
        id += static_cast<char>((second == 0xBC ? third - 0x80 : third - 0x40) + 0x20);
        i += 3;
        continue;
      }
    }
    id += typed[i++];
  }
  // Runs until a pass removes nothing, since blanks may be mixed: with a space, U+3000 and a space
  // in front, the first pass leaves the last space.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (const std::string blank : {" ", "\t", "\u3000"}) {
      if (id.rfind(blank, 0) == 0) id.erase(0, blank.size()), trimmed = true;
      // The size is compared first because the front may just have been trimmed to nothing, and
      // the subtraction would wrap.
      if (id.size() >= blank.size() && id.compare(id.size() - blank.size(), blank.size(), blank) == 0)
        id.erase(id.size() - blank.size()), trimmed = true;
    }
  }
  return id;
}

RosterChange addPortalClass(const ServedClass& served, const std::string& contextId) {
  if (!isUuid(contextId)) return said(Outcome::Malformed, "クラスIDの形がちがいます。" + std::string(IdShape));
  // Held from the read to the write, so that two changes under this lock cannot both start from
  // the old roster and lose one of them. Being on the data folder, it also covers the search of
  // the other classes.
  const RosterLock lock(dataOf(served));
  ClassRoster roster = readClassRoster(served.folder);
  if (holdsClass(roster, contextId)) return said(Outcome::Done, "このクラスIDは、もうこのクラスのものです。");
  if (const std::string other = otherClassWhere(served, [&](const ClassRoster& r) { return holdsClass(r, contextId); });
      !other.empty())
    return said(Outcome::Taken,
                "このクラスIDは、ほかのクラス（" + other +
                    "）のものになっています。そのクラスの先生か、学校の情報担当の先生に確かめてください。");
  roster.teacherClassIds.push_back(contextId);
  return written(served, roster, "クラスID " + contextId + " を、このクラスのものにしました。");
}

RosterChange removePortalClass(const ServedClass& served, const std::string& contextId) {
  const RosterLock lock(dataOf(served));
  ClassRoster roster = readClassRoster(served.folder);
  // An id from the register is refused even if the teacher's list has it too.
  if (std::find(roster.classIds.begin(), roster.classIds.end(), contextId) != roster.classIds.end())
    return said(Outcome::Malformed,
                "校務システムの名簿から読みこんだクラスIDは、ここでは外せません。名簿のほうで直してください。");
  if (std::erase(roster.teacherClassIds, contextId) == 0)
    return said(Outcome::Malformed, "このクラスIDは、このクラスのものではありません。");
  return written(served, roster, "クラスID " + contextId + " を外しました。");
}

// The pupil must be on the class list, whose name and reading are copied into the roster entry. An
// id belongs to one pupil, but a pupil may get several ids.
RosterChange linkPupil(const ServedClass& served, const std::string& learner, const std::string& sourcedId) {
  if (!isUuid(sourcedId)) return said(Outcome::Malformed, "児童のIDの形がちがいます。" + std::string(IdShape));
  const std::vector<RegisterPupil> list = readClassList(served.folder);
  const auto pupil =
      std::find_if(list.begin(), list.end(), [&](const RegisterPupil& p) { return p.learner == learner; });
  if (pupil == list.end()) return said(Outcome::Malformed, "その児童は、このクラスの名簿にいません。");
  const RosterLock lock(dataOf(served));
  ClassRoster roster = readClassRoster(served.folder);
  // The own class is asked before the others: the same pupil again is Done without a write, a
  // classmate is Taken and named.
  if (const RosterPupil* linked = findPupil(roster, sourcedId))
    return linked->learner == learner
               ? said(Outcome::Done, "このIDは、もう " + pupil->name + " さんのものです。")
               : said(Outcome::Taken, "このIDは、このクラスの " + linked->name + " さんのものになっています。");
  if (const std::string other = otherClassWhere(served, [&](const ClassRoster& r) { return findPupil(r, sourcedId); });
      !other.empty())
    return said(Outcome::Taken, "このIDは、ほかのクラス（" + other +
                                    "）の児童のものになっています。学校の情報担当の先生に確かめてください。");
  // The last value is byTeacher, the mark that lets unlinkPupil take the entry out again.
  roster.pupils.push_back({sourcedId, learner, pupil->name, pupil->reading, true});
  return written(served, roster, pupil->name + " さんに、ID " + sourcedId + " をつなぎました。");
}

RosterChange unlinkPupil(const ServedClass& served, const std::string& sourcedId) {
  const RosterLock lock(dataOf(served));
  ClassRoster roster = readClassRoster(served.folder);
  const RosterPupil* linked = findPupil(roster, sourcedId);
  if (!linked) return said(Outcome::Malformed, "このIDは、このクラスの児童のものではありません。");
  if (!linked->byTeacher)
    return said(Outcome::Malformed,
                "校務システムの名簿から読みこんだIDは、ここでは外せません。名簿のほうで直してください。");
  // Copied before the erase, because linked points into roster.pupils and is no longer valid
  // afterwards.
  const std::string name = linked->name;
  // The byTeacher test keeps a register entry that has the same id.
  std::erase_if(roster.pupils, [&](const RosterPupil& p) { return p.sourcedId == sourcedId && p.byTeacher; });
  return written(served, roster, name + " さんから、ID " + sourcedId + " を外しました。");
}
