// velkora-server roster import FILE.zip [--data DIR]: the school register's
// OneRoster 1.2 CSV bulk set (Japan Profile), a ZIP or a folder, brought
// into the class folders of DIR, as the school's IT person does at the start
// of a year and again whenever the register changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

// `args` from "roster" on, --data taken out. The exit status.
int runRosterCommand(const std::vector<std::string>& args, const std::optional<std::string>& dataOption);
