// A class folder shared by every login of a class: two pupils' logins, each
// with the usual umask 022, take a test in turn on one folder set up for the
// class's group. Runs as root, which makes the group and the logins for the
// test; elsewhere it is skipped.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support/velkora_command.h"

namespace {

namespace fs = std::filesystem;

// Pupil 7 asks for the tile diagram (a wrong answer for the file and the log),
// leaves with ESC and writes the screen into `screen`.
std::string pupilScript(const std::string& screen) {
  return "idle\nkey GRPH+N\nidle\nkey 7 RET\nidle\nkey GRPH+1\nidle\nkey RET\nidle\nkey ESC\nidle\ntext " + screen +
         "\n";
}

bool quietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The screen's rows joined, without the blanks that pad them, so that a wrapped message reads whole.
std::string screenText(const fs::path& path) {
  std::string joined;
  for (const char c : fileText(path))
    if (c != ' ' && c != '\n') joined += c;
  return joined;
}

// A group for the class, two logins in it and a folder of the group's.
class SharedClassFolder : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the class's logins";
    const std::string id = std::to_string(::getpid());
    group_ = "vk-class-" + id;
    pupils_[0] = "vk-a-" + id;
    pupils_[1] = "vk-b-" + id;
    ASSERT_TRUE(quietly("groupadd " + group_));
    for (const std::string& pupil : pupils_)
      ASSERT_TRUE(quietly("useradd --no-create-home --no-user-group --groups " + group_ + " " + pupil));
    char pattern[] = "/tmp/velkora-shared-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    top_ = pattern;
    folder_ = top_ / "class-4b";
    fs::create_directory(folder_);
    ASSERT_EQ(::chown(folder_.c_str(), 0, ::getgrnam(group_.c_str())->gr_gid), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), 02770), 0);
    // Each pupil's screen is written beside the folder, where both logins may write.
    for (const std::string& pupil : pupils_) {
      fs::create_directory(top_ / pupil);
      ASSERT_EQ(::chown((top_ / pupil).c_str(), ::getpwnam(pupil.c_str())->pw_uid, 0), 0);
      std::ofstream(top_ / pupil / "pupil.script") << pupilScript((top_ / pupil / "screen.txt").string());
    }
    // The build may lie where the pupils' logins cannot go (root's home): they run a copy.
    program_ = top_ / "velkora";
    fs::copy_file(VELKORA_BINARY, program_);
    ASSERT_EQ(::chmod(program_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
  }

  void TearDown() override {
    if (top_.empty()) return;
    std::error_code ignored;
    fs::remove_all(top_, ignored);
    for (const std::string& pupil : pupils_) quietly("userdel " + pupil);
    quietly("groupdel " + group_);
  }

  // The pupil's test, run under the pupil's login with umask 022; returns the screen at the end.
  std::string takeTest(int pupil) {
    const fs::path own = top_ / pupils_[pupil];
    const std::string command = "cd '" + own.string() + "' && setpriv --reuid=" + pupils_[pupil] +
                                " --regid=users --init-groups sh -c \"umask 022; exec '" + program_.string() +
                                "' --headless --script pupil.script --data '" + folder_.string() + "'\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    std::string output;
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << output;
    return screenText(own / "screen.txt");
  }

  std::string group_;
  std::string pupils_[2];
  fs::path top_, folder_, program_;
};

TEST_F(SharedClassFolder, EveryLoginOfTheClassWritesEveryFileItMakes) {
  takeTest(0);
  takeTest(1);
  // Two tile requests, one from each login, and each test's lines in the log.
  EXPECT_EQ(fs::file_size(folder_ / "HDATA7"), 2u * 14u);
  const std::string log = fileText(folder_ / "HLOG7.csv");
  size_t starts = 0;
  for (size_t at = log.find(",start,"); at != std::string::npos; at = log.find(",start,", at + 1)) ++starts;
  EXPECT_EQ(starts, 2u) << log;
  for (const char* name : {"HDATA7", "HLOG7.csv"}) {
    struct stat status {};
    ASSERT_EQ(::stat((folder_ / name).c_str(), &status), 0) << name;
    EXPECT_EQ(status.st_gid, ::getgrnam(group_.c_str())->gr_gid) << name;
    EXPECT_EQ(status.st_mode & 0777, 0664u) << name;
  }
}

TEST_F(SharedClassFolder, AFileTheLoginCannotWriteIsNamedWithItsOwner) {
  takeTest(0);
  // As a program that knew nothing of the class's group left it.
  ASSERT_EQ(::chmod((folder_ / "HDATA7").c_str(), 0644), 0);
  const std::string screen = takeTest(1);
  EXPECT_NE(screen.find("HDATA7は" + pupils_[0] + "のファイルで、このログイン(" + pupils_[1] + ")からは書き込めません"),
            std::string::npos)
      << screen;
  EXPECT_EQ(fs::file_size(folder_ / "HDATA7"), 14u);
}

}  // namespace
