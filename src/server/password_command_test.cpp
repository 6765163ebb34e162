// velkora password, as a school's IT person runs it with the password on standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "host/headless/scratch_directory.h"
#include "server/teacher_access.h"
#include "test_support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// The exit status; what the command said in `said`.
int runWithInput(const std::string& input, const std::string& arguments, std::string* said = nullptr) {
  const std::string command =
      "printf '%s\\n' '" + input + "' | '" + VELKORA_BINARY + "' " + arguments + " >said.txt 2>&1";
  const int status = std::system(command.c_str());
  if (said) *said = readFile("said.txt");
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
  const Case refused[] = {
      {"too short", "abc", "password 4b --data data", 1},
      {"not a class's name", "sakura-2024", "password ../4b --data data", 2},
      {"the parent folder", "sakura-2024", "password .. --data data", 2},
      {"a hidden folder", "sakura-2024", "password .4b --data data", 2},
      {"no class", "sakura-2024", "password --data data", 2},
      {"the portal's addresses", "sakura-2024", "password lti --data data", 2},
      {"no data folder", "sakura-2024", "password 4b --data missing", 1},
      {"not UTF-8 (an EUC-JP terminal)", "sakura-\xa4\xb5\xa4\xaf\xa4\xe9", "password 4b --data data", 1},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(runWithInput(c.input, c.arguments), c.status) << c.what;
    EXPECT_FALSE(passwordIsSet("data/4b")) << c.what;
  }
  EXPECT_FALSE(fs::exists("data/4b"));  // nothing made for a refused password either
  EXPECT_FALSE(fs::exists("data/lti"));

  // Class names as a school writes them.
  ASSERT_EQ(runWithInput("sakura-2024", "password 4年2組 --data data"), 0);
  EXPECT_TRUE(checkSignInPassword("data/4年2組", "sakura-2024", true) == SignInCheck::Right);
  ASSERT_EQ(runWithInput("sakura-2024", "password 4B --data data"), 0);
  EXPECT_TRUE(checkSignInPassword("data/4B", "sakura-2024", true) == SignInCheck::Right);

  ASSERT_EQ(runWithInput("sakura-2024", "password 4b --data data"), 0);
  EXPECT_TRUE(checkSignInPassword("data/4b", "sakura-2024", true) == SignInCheck::Right);
  struct stat status {};
  ASSERT_EQ(::stat(passwordFile("data/4b").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat("data/4b", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 02770u);

  // Again for the same class: the new password replaces the old one.
  ASSERT_EQ(runWithInput("momiji-2025", "password 4b --data data"), 0);
  EXPECT_FALSE(checkSignInPassword("data/4b", "sakura-2024", true) == SignInCheck::Right);
  EXPECT_TRUE(checkSignInPassword("data/4b", "momiji-2025", true) == SignInCheck::Right);
}

// Run as root on a folder whose owner serves it, as the IT person sets up a
// school's server: what is made is given to that user, and an existing class
// folder the user cannot write is told with the line that mends it.
TEST(PasswordCommand, AsRootGivesTheClassToTheUserThatServesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  ScratchDirectory scratch;
  constexpr uid_t Serving = 65534;  // nobody, as the service's user
  fs::create_directories("school/4b");
  ASSERT_EQ(::chown("school", Serving, Serving), 0);
  ASSERT_EQ(::chmod("school", 0755), 0);
  ASSERT_EQ(::chmod("school/4b", 0755), 0);  // root's, as a folder made by hand

  ASSERT_EQ(runWithInput("sakura-2024", "password 5a --data school"), 0);
  struct stat status {};
  for (const char* made : {"school/5a", "school/5a/.teacher-password"}) {
    ASSERT_EQ(::stat(made, &status), 0) << made;
    EXPECT_EQ(status.st_uid, Serving) << made;
  }

  std::string said;
  EXPECT_EQ(runWithInput("sakura-2024", "password 4b --data school", &said), 1);
  EXPECT_NE(said.find("chown -R"), std::string::npos) << said;
  EXPECT_NE(said.find(fs::absolute("school/4b").string()), std::string::npos) << said;
  // The password is kept, for the server to read once the folder is mended.
  EXPECT_TRUE(checkSignInPassword("school/4b", "sakura-2024", true) == SignInCheck::Right);
  ASSERT_EQ(::stat("school/4b/.teacher-password", &status), 0);
  EXPECT_EQ(status.st_uid, Serving);
}

}  // namespace
