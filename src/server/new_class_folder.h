// A class folder made by a command (velkora-server password, velkora-server
// roster), as a class shared by several logins has it: the pupils' files kept
// for the folder's group too, and, when run as root, given to the user that
// serves the data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "server/folder_access.h"

// Run as root, what is made here belongs to the user that serves the data
// folder: its owner, or the service's own user where root owns it.
std::optional<Account> servingAccount(const std::filesystem::path& data);
void giveTo(const std::optional<Account>& account, const std::filesystem::path& path);

// DIR/ID there as a folder: made when missing (`made` says so) and given to
// `serving`. False with the reason, in Japanese, in `error` when it cannot be
// made or is something else.
bool ensureClassFolder(const std::filesystem::path& data, const std::string& id, const std::optional<Account>& serving,
                       bool& made, std::string& error);
