// A school register's OneRoster 1.2 CSV bulk set with the Japan Profile's
// columns (kana names, home class, 出席番号), as a school's system exports it:
// a ZIP (or a folder) of manifest.csv, orgs.csv, academicSessions.csv,
// classes.csv, users.csv, enrollments.csv, roles.csv, UTF-8 with or without
// a byte order mark. Columns are found by their headings, in any order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RosterClass {
  std::string sourcedId;
  std::string title;      // e.g. 3年1組
  std::string classCode;  // e.g. 3-1
  std::string classType;  // homeroom or scheduled
};

struct RosterUser {
  std::string sourcedId;
  std::string familyName, givenName;
  std::string kanaFamilyName, kanaGivenName;
  std::string homeClass;  // the class's sourcedId
};

struct RosterEnrollment {
  std::string classSourcedId;
  std::string userSourcedId;
  std::string role;    // student, teacher, ...
  std::string number;  // 出席番号, when given
};

struct OneRosterSet {
  std::vector<RosterClass> classes;
  std::vector<RosterUser> users;
  std::vector<RosterEnrollment> enrollments;  // of active users and classes only
};

// The files of a bulk set by their names, from a ZIP or a folder, each at
// most a few MiB; nullopt with the reason in `error`.
std::optional<std::map<std::string, std::string>> readBulkFiles(const std::string& path, std::string& error);
// The same from the bytes of a ZIP, as a teacher's page sends it.
std::optional<std::map<std::string, std::string>> readBulkZip(std::string_view bytes, std::string& error);
// The set read and checked; nullopt with the reason (in Japanese) in `error`.
std::optional<OneRosterSet> readOneRoster(const std::map<std::string, std::string>& files, std::string& error);
