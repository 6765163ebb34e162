/*
 * Settles which folder the program works in. The option is first taken out of the arguments, then
 * weighed against the launcher and the settings, and the folder chosen becomes the process's
 * current one, so relative paths resolve there afterwards.
 */
#include "desktop/class_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : ".";
}

std::string defaultLauncherFolder() { return homeFolder() + "/Velkora"; }

}  // namespace

std::optional<std::string> takeDataOption(std::vector<std::string>& args, std::string& error) {
  std::optional<std::string> folder;
  for (size_t i = 0; i < args.size();) {
    if (args[i] != "--data") {
      ++i;
      continue;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = "--data needs a folder";
      return std::nullopt;
    }
    folder = args[i + 1];
    // The index stays, as the next argument has moved into this place. When the option is
    // repeated, the last folder wins.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
  }
  return folder;
}

std::string chooseClassFolder(const std::optional<std::string>& dataOption, bool fromLauncher,
                              const Settings& settings) {
  if (dataOption) return *dataOption;
  if (!fromLauncher) return ".";
  const std::string& set = settings.classFolder;
  // A setting written by hand may start from the home folder.
  if (set.rfind("~/", 0) == 0) return homeFolder() + set.substr(1);
  if (!set.empty()) return set;
  return defaultLauncherFolder();
}

std::string enterClassFolder(const std::string& folder) {
  // A folder that already exists is no failure here; chdir below still finds out whether it can be
  // entered.
  if (folder == defaultLauncherFolder() && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    // Taken before the message is built, since later library calls may change errno.
    const std::string reason = std::strerror(errno);
    return "フォルダ " + folder + " を作れません (cannot make the folder " + folder + ": " + reason + ")";
  }
  if (::chdir(folder.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    return "クラスのフォルダ " + folder + " を開けません (cannot open the class folder " + folder + ": " + reason + ")";
  }
  return "";
}
