// The user's settings of the window program, kept in the XDG configuration
// folder ($XDG_CONFIG_HOME/velkora/settings.conf, by default under ~/.config),
// never in the class folder. A school may set defaults for every user in
// velkora/settings.conf of a folder of $XDG_CONFIG_DIRS (by default /etc/xdg).
// One "key = value" a line; '#' starts a comment. Both files are read at every
// start, the user's last: a key the user's file names wins.
#pragma once

#include <string>

struct Settings {
  int windowWidth = 0;  // the window's size when last closed; 0 until then
  int windowHeight = 0;
  bool fullScreen = false;
  bool statusStrip = true;  // the strip beside the picture shown
  int volume = 70;          // per cent of full scale
  bool muted = false;
  std::string classFolder;  // where the launcher keeps the pupils' files; empty: ~/Velkora
};

// The user's settings file; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string userSettingsPath();
// The school's defaults, then the user's own; a value that cannot be read keeps the default.
Settings loadSettings();
// Reads settings from `text` over `settings`.
void readSettings(const std::string& text, Settings& settings);
// Writes into the user's file the values of `now` that the user changed since
// `loaded` (the window's size, full screen, the strip, the volume; never the
// class folder or mute), keeping its other lines; with no change the file is
// left alone. False when it cannot be written.
bool saveSettings(const Settings& loaded, const Settings& now);
// The file's text with those changed values put in, its other lines kept.
std::string withSettings(const std::string& text, const Settings& loaded, const Settings& now);
