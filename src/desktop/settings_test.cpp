// The settings file: read leniently, written back with the user's own lines kept.
#include "desktop/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/headless/scratch_directory.h"

namespace {

TEST(Settings, ReadKnownKeysAndKeepDefaultsForWhatCannotBeRead) {
  Settings s;
  readSettings(
      "# a comment\n"
      "window-width = 1280\n"
      "window-height=820\n"
      "full-screen = yes\n"
      "status-strip = maybe\n"
      "volume = 140\n"
      "muted = 1\n"
      "class-folder = /srv/class 4b\n"
      "colour = blue\n",
      s);
  EXPECT_EQ(s.windowWidth, 1280);
  EXPECT_EQ(s.windowHeight, 820);
  EXPECT_TRUE(s.fullScreen);
  EXPECT_TRUE(s.statusStrip);  // "maybe" is no flag
  EXPECT_EQ(s.volume, 70);     // out of range
  EXPECT_TRUE(s.muted);
  EXPECT_EQ(s.classFolder, "/srv/class 4b");
}

TEST(Settings, WritingKeepsCommentsUnknownKeysAndTheClassFolder) {
  Settings s;
  s.windowWidth = 800;
  s.windowHeight = 520;
  s.muted = true;
  s.classFolder = "/elsewhere";  // the program never writes it
  const std::string text = withSettings("# mine\nvolume = 20\nclass-folder = /srv/4b\nvolume = 30\nkeep = me\n", s);
  EXPECT_EQ(text,
            "# mine\nvolume = 70\nclass-folder = /srv/4b\nkeep = me\n"
            "window-width = 800\nwindow-height = 520\nfull-screen = no\nstatus-strip = yes\nmuted = yes\n");
  Settings back;
  readSettings(text, back);
  EXPECT_EQ(back.windowWidth, 800);
  EXPECT_TRUE(back.muted);
  EXPECT_EQ(back.classFolder, "/srv/4b");
}

// The user's file lies in the XDG configuration folder and wins over the school's.
TEST(Settings, UserFileOverSchoolDefaultsInTheXdgFolders) {
  ScratchDirectory scratch;
  const std::string here = scratch.path();
  std::filesystem::create_directories(here + "/user/velkora");
  std::filesystem::create_directories(here + "/school/velkora");
  std::ofstream(here + "/school/velkora/settings.conf") << "class-folder = /srv/class\nvolume = 40\n";
  std::ofstream(here + "/user/velkora/settings.conf") << "volume = 90\n";
  ::setenv("XDG_CONFIG_HOME", (here + "/user").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (here + "/school").c_str(), 1);
  Settings s = loadSettings();
  EXPECT_EQ(s.classFolder, "/srv/class");
  EXPECT_EQ(s.volume, 90);
  s.fullScreen = true;
  EXPECT_TRUE(saveSettings(s));
  std::ifstream saved(here + "/user/velkora/settings.conf");
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("full-screen = yes"), std::string::npos);
  EXPECT_EQ(text.str().find("class-folder"), std::string::npos);  // the school's stays the school's
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_DIRS");
}

// What stands at a settings file's name may be no settings file: a pipe
// nobody writes to, a link to a device that never ends, a file too large. Each
// is passed over with a warning at once, and the other files still count.
TEST(Settings, WhatIsNoSettingsFileIsPassedOver) {
  ScratchDirectory scratch;
  const std::string here = scratch.path();
  const std::string user = here + "/user/velkora/settings.conf";
  const std::string school = here + "/school/velkora/settings.conf";
  std::filesystem::create_directories(here + "/user/velkora");
  std::filesystem::create_directories(here + "/school/velkora");
  ::setenv("XDG_CONFIG_HOME", (here + "/user").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (here + "/school").c_str(), 1);
  const struct {
    const char* what;
    void (*plant)(const std::string& path);
  } cases[] = {
      {"a pipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }},
      {"a link to a device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
      {"a file too large",
       [](const std::string& path) { std::ofstream(path) << "volume = 10\n"
                                                         << std::string(1 << 20, '#') << "\n"; }},
  };
  for (const auto& c : cases) {
    for (const bool atTheUsers : {false, true}) {
      std::filesystem::remove(user);
      std::filesystem::remove(school);
      std::ofstream(atTheUsers ? school : user) << "volume = 40\n";
      c.plant(atTheUsers ? user : school);
      EXPECT_EQ(loadSettings().volume, 40) << c.what << (atTheUsers ? " as the user's" : " as the school's");
    }
    // The user's file is left as it stands rather than replaced without its lines.
    EXPECT_FALSE(saveSettings(Settings{})) << c.what;
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(user)) &&
                 std::filesystem::file_size(user) < 1000)
        << c.what;
  }
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
