// The class folder: where the pupils' files are kept. From a terminal it is the
// folder the program is started in; from the desktop launcher the folder of the
// setting class-folder, else ~/Velkora, made on the first start; `--data DIR`
// names it in either case, for example a class folder on the school's server.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/settings.h"

// Takes "--data DIR" out of the arguments. Returns DIR, or nothing when the
// option is not there; `error` says what is wrong when it is given without a folder.
std::optional<std::string> takeDataOption(std::vector<std::string>& args, std::string& error);

// The folder the program keeps its files in, for the command line and the settings.
std::string chooseClassFolder(const std::optional<std::string>& dataOption, bool fromLauncher,
                              const Settings& settings);

// Makes the chosen folder the current one: only ~/Velkora is made when missing,
// since a missing folder elsewhere is most likely a server that is not there.
// Returns an empty text, or a message for the user in Japanese and English.
std::string enterClassFolder(const std::string& folder);
