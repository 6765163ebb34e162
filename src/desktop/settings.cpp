#include "desktop/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

#include "machine/outside_file.h"
#include "machine/plain_text.h"

using namespace machine;

namespace {

constexpr const char* FileName = "velkora/settings.conf";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The key and value of a line "key = value"; false for a comment or a blank line.
bool splitLine(const std::string& line, std::string& key, std::string& value) {
  const std::string content = trimmed(line);
  const size_t equals = content.find('=');
  if (content.empty() || content[0] == '#' || equals == std::string::npos) return false;
  key = trimmed(content.substr(0, equals));
  value = trimmed(content.substr(equals + 1));
  return true;
}

bool readNumber(const std::string& value, int lowest, int highest, int& number) {
  int read = 0;
  if (!readWholeNumber(value, read) || read < lowest || read > highest) return false;
  number = read;
  return true;
}

bool readFlag(const std::string& value, bool& flag) {
  if (value == "yes" || value == "true" || value == "1") flag = true;
  else if (value == "no" || value == "false" || value == "0") flag = false;
  else return false;
  return true;
}

std::string flag(bool value) { return value ? "yes" : "no"; }

using Values = std::vector<std::pair<std::string, std::string>>;

// The values the window program may write, in the order a new file lists them.
// Mute (F12) lasts for the run: a drill that starts silent, for the next pupil
// of the login, would hide the bell of every wrong digit. A "muted" line
// written by hand still mutes.
Values writtenValues(const Settings& s) {
  return {{"window-width", std::to_string(s.windowWidth)},
          {"window-height", std::to_string(s.windowHeight)},
          {"full-screen", flag(s.fullScreen)},
          {"status-strip", flag(s.statusStrip)},
          {"volume", std::to_string(s.volume)}};
}

// What the user changed while the program ran: only that goes into the user's
// file, so that whatever else the school's file says still reaches this user.
Values changedValues(const Settings& loaded, const Settings& now) {
  const Values before = writtenValues(loaded);
  Values changed;
  for (const auto& value : writtenValues(now))
    if (std::find(before.begin(), before.end(), value) == before.end()) changed.push_back(value);
  return changed;
}

// A settings file is a few lines; a larger one is no settings file.
constexpr uint64_t LongestFile = 64 << 10;

// The file's text; false, with a warning, when something stands at its name
// that is not a settings file (a link, a pipe, a device, anything too large).
// No file is an empty one.
bool fileText(const std::string& path, std::string& text) {
  text.clear();
  OutsideFile file(path);
  if (file.isMissing()) return true;
  std::string problem = file.problem();
  if (problem.empty() && file.size() > LongestFile)
    problem = "larger than " + std::to_string(LongestFile >> 10) + " KiB, so it is no settings file";
  if (problem.empty()) {
    text.resize(LongestFile + 1);  // one byte more tells that it has grown since
    text.resize(file.readAt(text.data(), text.size(), 0));
    problem = file.problem();
    if (problem.empty() && text.size() > LongestFile)
      problem = "has grown past " + std::to_string(LongestFile >> 10) + " KiB";
  }
  if (problem.empty()) return true;
  std::cerr << "velkora: " << path << ": " << problem << "; its settings are not used\n";
  text.clear();
  return false;
}

}  // namespace

std::string userSettingsPath() {
  std::string folder = environment("XDG_CONFIG_HOME");
  if (folder.empty() || folder[0] != '/') {
    const std::string home = environment("HOME");
    if (home.empty()) return "";
    folder = home + "/.config";
  }
  return folder + "/" + FileName;
}

void readSettings(const std::string& text, Settings& s) {
  std::istringstream lines(text);
  std::string line, key, value;
  while (std::getline(lines, line)) {
    if (!splitLine(line, key, value)) continue;
    if (key == "window-width") readNumber(value, 0, 100000, s.windowWidth);
    else if (key == "window-height") readNumber(value, 0, 100000, s.windowHeight);
    else if (key == "full-screen") readFlag(value, s.fullScreen);
    else if (key == "status-strip") readFlag(value, s.statusStrip);
    else if (key == "volume") readNumber(value, 0, 100, s.volume);
    else if (key == "muted") readFlag(value, s.muted);
    else if (key == "class-folder") s.classFolder = value;
  }
}

Settings loadSettings() {
  Settings settings;
  std::string systemFolders = environment("XDG_CONFIG_DIRS");
  if (systemFolders.empty()) systemFolders = "/etc/xdg";
  // The first folder of the list matters most, so it is read last.
  std::vector<std::string> folders;
  std::istringstream list(systemFolders);
  for (std::string folder; std::getline(list, folder, ':');)
    if (!folder.empty() && folder[0] == '/') folders.push_back(folder);
  std::reverse(folders.begin(), folders.end());
  std::string text;
  for (const std::string& folder : folders)
    if (fileText(folder + "/" + FileName, text)) readSettings(text, settings);
  const std::string user = userSettingsPath();
  if (!user.empty() && fileText(user, text)) readSettings(text, settings);
  return settings;
}

std::string withSettings(const std::string& text, const Settings& loaded, const Settings& now) {
  const Values values = changedValues(loaded, now);
  std::vector<bool> written(values.size(), false);
  std::string out;
  std::istringstream lines(text);
  std::string line, key, value;
  while (std::getline(lines, line)) {
    if (splitLine(line, key, value)) {
      const auto known = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == key; });
      if (known != values.end()) {
        const auto index = static_cast<size_t>(known - values.begin());
        if (written[index]) continue;  // a second line of the same key would contradict the first
        written[index] = true;
        line = known->first + " = " + known->second;
      }
    }
    out += line + "\n";
  }
  for (size_t i = 0; i < values.size(); ++i)
    if (!written[i]) out += values[i].first + " = " + values[i].second + "\n";
  return out;
}

// Written beside the old file and renamed over it, so that a crash leaves one
// whole file or the other.
bool saveSettings(const Settings& loaded, const Settings& now) {
  if (changedValues(loaded, now).empty()) return true;
  const std::string path = userSettingsPath();
  if (path.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  // A file that could not be read is kept as it is, rather than lose its lines.
  std::string old;
  if (!fileText(path, old)) return false;
  const std::string text = withSettings(old, loaded, now);
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}
