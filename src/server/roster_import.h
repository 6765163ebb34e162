// A school register's OneRoster set brought into the data folder: each class
// with pupils gets its class folder (the one whose roster already names the
// class, else a new one named by its class code), its roster file and its
// class list. A pupil keeps the learner field first given, wherever the
// pupil moves and whatever name is corrected, so the pupil's files stay as
// they are; nothing of the pupils' files is touched.
//
// What a teacher set on the class's pages (a class's portal id, a pupil's
// sourcedId) stays where the register says nothing of it; where the register
// names that pupil or gives a pupil that learner field, the register's word
// wins: it is the school's own record, which the portal follows too.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/oneroster.h"
#include "server/class_roster.h"

struct RosterImport {
  std::vector<std::string> lines;  // what was done, in Japanese: a line a class, then what changed in it
  std::string error;               // empty when all was done
};

// `onlyClass`, when given, is the one class folder the import may change (a
// teacher's upload): the register's classes its roster names, or else the
// one whose class code is its name and that no other folder holds.
RosterImport importRoster(const std::filesystem::path& data, const OneRosterSet& set,
                          const std::string& onlyClass = "");

// The class folders of the data folder, by their id, with their rosters
// (empty for a folder that has none).
std::map<std::string, ClassRoster> rostersOf(const std::filesystem::path& data);
