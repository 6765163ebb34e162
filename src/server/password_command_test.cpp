// velkora password, as a school's IT person runs it with the password on standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "host/headless/scratch_directory.h"
#include "server/teacher_access.h"

namespace fs = std::filesystem;

namespace {

// Runs the real program through the shell with its input on a pipe, so it asks nothing and reads
// one line. The input stands in single quotes and must contain none. -1 means the command did not
// exit normally.
int runWithInput(const std::string& input, const std::string& arguments) {
  const std::string command =
      "printf '%s\\n' '" + input + "' | '" + VELKORA_BINARY + "' " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PasswordCommand, SetsTheClassPasswordOrChangesNothing) {
  ScratchDirectory scratch;
  fs::create_directory("data");
  struct Case {
    const char* what;
    std::string input, arguments;
    int status;
  };
  // Status 2 is for a call the command does not accept, 1 for a proper call that fails on the
  // password or the data folder.
  const Case refused[] = {
      {"too short", "abc", "password 4b --data data", 1},
      {"not a class's name", "sakura-2024", "password ../4b --data data", 2},
      {"upper case", "sakura-2024", "password 4B --data data", 2},
      {"no class", "sakura-2024", "password --data data", 2},
      {"no data folder", "sakura-2024", "password 4b --data missing", 1},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(runWithInput(c.input, c.arguments), c.status) << c.what;
    // Checked after each case, so a failure names the case that wrote a password.
    EXPECT_FALSE(passwordIsSet("data/4b")) << c.what;
  }
  EXPECT_FALSE(fs::exists("data/4b"));  // nothing made for a refused password either

  ASSERT_EQ(runWithInput("sakura-2024", "password 4b --data data"), 0);
  EXPECT_TRUE(checkTeacherPassword("data/4b", "sakura-2024"));
  struct stat status {};
  ASSERT_EQ(::stat(passwordFile("data/4b").c_str(), &status), 0);
  // The file is for its owner alone, while the folder's mask 07777 below also takes in the
  // set-group-ID bit: 02770 is that bit and full rights for owner and group.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat("data/4b", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 02770u);

  // Again for the same class: the new password replaces the old one.
  ASSERT_EQ(runWithInput("momiji-2025", "password 4b --data data"), 0);
  // The old password must fail as well; checking the new one alone would not show that it was
  // replaced.
  EXPECT_FALSE(checkTeacherPassword("data/4b", "sakura-2024"));
  EXPECT_TRUE(checkTeacherPassword("data/4b", "momiji-2025"));
}

}  // namespace
