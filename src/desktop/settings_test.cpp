// The settings file: read leniently, written back with the user's own lines kept.
#include "desktop/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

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

// A number is all digits: a unit or another base after it is no number.
TEST(Settings, ANumberIsReadOnlyWhole) {
  const std::pair<const char*, int> cases[] = {{"80", 80},  {"80px", 70}, {"0x50", 70}, {"80.5", 70},       {"", 70},
                                               {"8 0", 70}, {"101", 70},  {"-1", 70},   {"99999999999", 70}};
  for (const auto& [value, volume] : cases) {
    Settings s;
    readSettings(std::string("volume = ") + value + "\n", s);
    EXPECT_EQ(s.volume, volume) << value;
  }
}

// Only what the user changed is written; the user's other lines stay as they are.
TEST(Settings, WritingPutsInWhatChangedAndKeepsEverythingElse) {
  Settings loaded;
  loaded.classFolder = "/srv/4b";
  struct Case {
    const char* name;
    std::string text;
    void (*change)(Settings&);
    std::string written;
  };
  const Case cases[] = {
      {"nothing changed", "# mine\nvolume = 20\n", [](Settings&) {}, "# mine\nvolume = 20\n"},
      {"a line of the key replaced, a second one dropped", "# mine\nvolume = 20\nkeep = me\nvolume = 30\n",
       [](Settings& s) { s.volume = 50; }, "# mine\nvolume = 50\nkeep = me\n"},
      {"a new key at the end", "class-folder = /srv/4b\n",
       [](Settings& s) {
         s.windowWidth = 800;
         s.fullScreen = true;
       },
       "class-folder = /srv/4b\nwindow-width = 800\nfull-screen = yes\n"},
      // Mute lasts for the run, and the class folder is never the program's to write.
      {"mute and the class folder left out", "",
       [](Settings& s) {
         s.muted = true;
         s.classFolder = "/elsewhere";
       },
       ""},
  };
  for (const Case& c : cases) {
    Settings now = loaded;
    c.change(now);
    EXPECT_EQ(withSettings(c.text, loaded, now), c.written) << c.name;
  }
}

// The user's file lies in the XDG configuration folder and wins over the
// school's; what the user did not change keeps following the school's file.
TEST(Settings, UserFileOverSchoolDefaultsInTheXdgFolders) {
  ScratchDirectory scratch;
  const std::string here = scratch.path();
  std::filesystem::create_directories(here + "/user/velkora");
  std::filesystem::create_directories(here + "/school/velkora");
  std::ofstream(here + "/school/velkora/settings.conf") << "class-folder = /srv/class\nvolume = 40\n";
  std::ofstream(here + "/user/velkora/settings.conf") << "volume = 90\n";
  ::setenv("XDG_CONFIG_HOME", (here + "/user").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (here + "/school").c_str(), 1);
  const Settings loaded = loadSettings();
  EXPECT_EQ(loaded.classFolder, "/srv/class");
  EXPECT_EQ(loaded.volume, 90);
  Settings now = loaded;
  now.fullScreen = true;
  now.muted = true;
  EXPECT_TRUE(saveSettings(loaded, now));
  std::ifstream saved(here + "/user/velkora/settings.conf");
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_EQ(text.str(), "volume = 90\nfull-screen = yes\n");
  // The school mutes every PC later: it reaches this user at the next start.
  std::ofstream(here + "/school/velkora/settings.conf") << "class-folder = /srv/class-5a\nmuted = yes\n";
  const Settings next = loadSettings();
  EXPECT_TRUE(next.muted);
  EXPECT_TRUE(next.fullScreen);
  EXPECT_EQ(next.classFolder, "/srv/class-5a");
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
    Settings changed;
    changed.volume = 10;
    EXPECT_FALSE(saveSettings(Settings{}, changed)) << c.what;
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(user)) &&
                 std::filesystem::file_size(user) < 1000)
        << c.what;
  }
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_DIRS");
}

// An environment variable set for one test and put back after it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Of the school's folders the first one listed matters most; a folder that is
// no absolute path is not looked in, as the XDG rules have it.
TEST(Settings, TheFirstSchoolFolderListedWins) {
  ScratchDirectory scratch;
  const std::string here = scratch.path();
  for (const char* folder : {"/first/velkora", "/second/velkora", "/velkora"})
    std::filesystem::create_directories(here + folder);
  std::ofstream(here + "/first/velkora/settings.conf") << "volume = 40\n";
  std::ofstream(here + "/second/velkora/settings.conf") << "volume = 50\nmuted = yes\n";
  std::ofstream(here + "/velkora/settings.conf") << "volume = 60\nfull-screen = yes\n";
  const ScopedEnvironment user("XDG_CONFIG_HOME", here + "/nobody");
  const ScopedEnvironment school("XDG_CONFIG_DIRS", here + "/first:" + here + "/second:.");
  const Settings s = loadSettings();
  EXPECT_EQ(s.volume, 40);
  EXPECT_TRUE(s.muted);        // from the second, which the first leaves alone
  EXPECT_FALSE(s.fullScreen);  // the relative folder is not read
}

// A relative XDG_CONFIG_HOME is no configuration folder: the user's file is
// then the one under ~/.config, wherever the program was started.
TEST(Settings, TheUsersFileLiesInAnAbsoluteFolder) {
  const ScopedEnvironment home("HOME", "/home/taro");
  struct Case {
    const char* configHome;
    const char* path;
  };
  const Case cases[] = {
      {"/srv/profiles/taro/config", "/srv/profiles/taro/config/velkora/settings.conf"},
      {"config", "/home/taro/.config/velkora/settings.conf"},
      {"", "/home/taro/.config/velkora/settings.conf"},
  };
  for (const Case& c : cases) {
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
    EXPECT_EQ(userSettingsPath(), c.path) << c.configHome;
  }
}

}  // namespace
