// A settings file written by anyone, read as the window program reads it and
// written back: the values the program writes come back as they were written,
// and the class folder the file names is kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/settings.h"

namespace {

// The user's and the school's configuration folders of the fuzzer's own.
std::string enterFolders() {
  static const std::string user = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "velkora-settings-fuzz-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    std::filesystem::create_directories(folder + "/user/velkora");
    std::filesystem::create_directories(folder + "/school");
    ::setenv("XDG_CONFIG_HOME", (folder + "/user").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (folder + "/school").c_str(), 1);
    return folder + "/user/velkora/settings.conf";
  }();
  return user;
}

bool sameWrittenValues(const Settings& a, const Settings& b) {
  return a.windowWidth == b.windowWidth && a.windowHeight == b.windowHeight && a.fullScreen == b.fullScreen &&
         a.statusStrip == b.statusStrip && a.volume == b.volume && a.muted == b.muted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = enterFolders();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const Settings loaded = loadSettings();
  Settings settings = loaded;
  settings.windowWidth = 1280;
  settings.fullScreen = !settings.fullScreen;
  settings.volume = 100 - settings.volume;
  const std::string classFolder = settings.classFolder;
  if (!saveSettings(loaded, settings)) __builtin_trap();  // a regular file within the bound
  const Settings back = loadSettings();
  if (!sameWrittenValues(back, settings) || back.classFolder != classFolder) __builtin_trap();
  return 0;
}
