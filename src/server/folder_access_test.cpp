// What keeps the server's user from a class folder, and the line the IT person is given.
#include "server/folder_access.h"

#include <gtest/gtest.h>

namespace {

struct stat statusOf(uid_t uid, gid_t gid, mode_t mode) {
  struct stat status {};
  status.st_uid = uid;
  status.st_gid = gid;
  status.st_mode = mode;
  return status;
}

TEST(FolderAccess, NamesWhatKeepsTheServersUserOutAndWhatToRun) {
  // The service's user: uid 4100, its own group 4100, and in the group 4300.
  Account velkora;
  velkora.uid = 4100;
  velkora.gid = 4100;
  velkora.groups = {4100, 4300};
  velkora.name = "velkora";
  velkora.groupName = "velkora";
  const mode_t folder = S_IFDIR, file = S_IFREG;
  struct Case {
    const char* what;
    struct stat folder;
    std::optional<struct stat> password;
    const char* fix;  // in the line, or nullptr: no problem
  };
  const Case cases[] = {
      {"its own folder", statusOf(4100, 4100, folder | 02770), statusOf(4100, 4100, file | 0600), nullptr},
      {"a folder of a group it is in", statusOf(0, 4300, folder | 02770), std::nullopt, nullptr},
      {"open to all", statusOf(0, 0, folder | 0777), std::nullopt, nullptr},
      {"root's folder", statusOf(0, 0, folder | 0755), std::nullopt,
       "chown -R velkora:velkora '/srv/school/4b' && chmod 2770 '/srv/school/4b'"},
      {"its own folder, read only", statusOf(4100, 4100, folder | 0500), std::nullopt, "chown -R velkora:velkora"},
      {"a class's group it is not in", statusOf(1000, 4400, folder | 02770), std::nullopt, "usermod -aG 4400 velkora"},
      {"the group's folder, root's password file", statusOf(1000, 4400, folder | 02770), statusOf(0, 0, file | 0600),
       "usermod -aG 4400 velkora && chown velkora '/srv/school/4b/.teacher-password'"},
      {"its folder, root's password file", statusOf(4100, 4100, folder | 02770), statusOf(0, 0, file | 0600),
       "chown velkora:velkora '/srv/school/4b/.teacher-password'"},
      {"not a folder", statusOf(4100, 4100, file | 0700), std::nullopt, "chown -R"},
  };
  for (const Case& c : cases) {
    const std::string problem = accountProblem("/srv/school/4b", c.folder, c.password, velkora);
    if (!c.fix) {
      EXPECT_EQ(problem, "") << c.what;
      continue;
    }
    EXPECT_NE(problem.find(c.fix), std::string::npos) << c.what << ": " << problem;
    EXPECT_NE(problem.find("velkora"), std::string::npos) << c.what;
  }
  // A folder name with a quote is quoted for the shell as a whole.
  EXPECT_NE(accountProblem("/srv/it's", statusOf(0, 0, folder | 0755), std::nullopt, velkora).find("'/srv/it'\\''s'"),
            std::string::npos);
  // Root may do anything.
  Account root;
  root.name = "root";
  EXPECT_EQ(accountProblem("/srv/school/4b", statusOf(1000, 1000, folder | 0700), std::nullopt, root), "");
}

}  // namespace
