// A school register's OneRoster set brought into the data folder: each class
// with pupils gets its class folder (the one whose roster already names the
// class, else a new one named by its class code), its roster file and its
// class list. A pupil keeps the learner field first given, wherever the
// pupil moves and whatever name is corrected, so the pupil's files stay as
// they are; nothing of the pupils' files is touched.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/oneroster.h"

struct RosterImport {
  std::vector<std::string> lines;  // what was done, a line a class, in Japanese
  std::string error;               // empty when all was done
};

RosterImport importRoster(const std::filesystem::path& data, const OneRosterSet& set);
