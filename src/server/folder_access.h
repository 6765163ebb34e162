// Whether the user the class server runs as can use a class folder: list,
// read and write the pupils' files, and read the teacher password's file.
// What stops it is said to the IT person with the exact line to run as root,
// in the server's log, at its start and by the password command.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/served_class.h"

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // every group the user is in, gid among them
  std::string name, groupName;
};

// The user this process runs as.
Account thisAccount();
std::optional<Account> accountNamed(const std::string& name);
std::optional<Account> accountOf(uid_t uid);
// A group's name, or its number where the system has no name for it.
std::string groupName(gid_t gid);

// What keeps `account` from a class folder with the status `folder` (and the
// status of its password file, where there is one): empty when nothing does.
// The text names the folder, its owner and mode, and the commands for root.
std::string accountProblem(const std::filesystem::path& path, const struct stat& folder,
                           const std::optional<struct stat>& password, const Account& account);
// The same for a folder on the disk, `account` this process's own: also what
// the system refuses beyond the modes (a service kept out of /home, for one).
std::string classFolderProblem(const std::filesystem::path& path, const Account& account);

// Says the problem of a served class on standard error, the server's log,
// once until its problem changes; returns it (empty when there is none).
std::string reportClassFolderProblem(const ServedClass& served);

// The line the teacher's sign-in page shows for such a class.
extern const char* const TeacherFolderNote;
