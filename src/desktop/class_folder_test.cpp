// Where the pupils' files go: the terminal's folder, the launcher's folder or
// the one named, and a folder that is not there is made only when it is ~/Velkora.
#include "desktop/class_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/headless/scratch_directory.h"

namespace {

struct OptionCase {
  std::vector<std::string> args;
  std::optional<std::string> folder;
  std::vector<std::string> left;
  bool error;
};

class DataOption : public testing::TestWithParam<OptionCase> {};

TEST_P(DataOption, IsTakenFromAnywhereInTheCommandLine) {
  OptionCase c = GetParam();
  std::string error;
  EXPECT_EQ(takeDataOption(c.args, error), c.folder);
  EXPECT_EQ(!error.empty(), c.error);
  if (!c.error) EXPECT_EQ(c.args, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, DataOption,
    testing::Values(OptionCase{{}, std::nullopt, {}, false}, OptionCase{{"--data", "/srv/4b"}, "/srv/4b", {}, false},
                    OptionCase{{"--launcher", "--data", "x"}, "x", {"--launcher"}, false},
                    // A command before it keeps its place, as the report has it.
                    OptionCase{{"report", "--data", "d", "--out", "f"}, "d", {"report", "--out", "f"}, false},
                    OptionCase{{"--data"}, std::nullopt, {}, true},
                    OptionCase{{"--data", ""}, std::nullopt, {}, true}));

TEST(ClassFolder, IsChosenByOptionThenLauncherSettingThenHome) {
  ::setenv("HOME", "/home/teacher", 1);
  Settings none, set;
  set.classFolder = "/srv/class";
  EXPECT_EQ(chooseClassFolder("/given", true, set), "/given");
  EXPECT_EQ(chooseClassFolder("/given", false, none), "/given");
  EXPECT_EQ(chooseClassFolder(std::nullopt, false, set), ".");  // from a terminal: where it is started
  EXPECT_EQ(chooseClassFolder(std::nullopt, true, set), "/srv/class");
  EXPECT_EQ(chooseClassFolder(std::nullopt, true, none), "/home/teacher/Velkora");
  set.classFolder = "~/Klasse";
  EXPECT_EQ(chooseClassFolder(std::nullopt, true, set), "/home/teacher/Klasse");
}

TEST(ClassFolder, OnlyTheHomeFolderIsMadeWhenMissing) {
  ScratchDirectory scratch;
  const std::string home = scratch.path();
  ::setenv("HOME", home.c_str(), 1);
  // A server folder that is not mounted is reported, not made on the local disk.
  EXPECT_NE(enterClassFolder(home + "/server/class"), "");
  EXPECT_FALSE(std::filesystem::exists(home + "/server"));
  EXPECT_EQ(enterClassFolder(home + "/Velkora"), "");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(home + "/Velkora"));
  // The second start finds it there.
  ASSERT_EQ(::chdir(home.c_str()), 0);
  EXPECT_EQ(enterClassFolder(home + "/Velkora"), "");
}

}  // namespace
