// velkora-server serve: the class server started from the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

// args[0] is "serve"; the class folders' --data taken out already. Serves until
// SIGINT or SIGTERM; the exit status as the program's others.
int runServe(const std::vector<std::string>& args, const std::optional<std::string>& dataOption);
