// velkora-server password CLASS [--data DIR]: sets the teacher password of the class
// whose folder is DIR/CLASS, as the school's IT person does once for each
// class. The password is asked twice on the terminal without echo, or read as
// one line from standard input.
#pragma once

#include <optional>
#include <string>
#include <vector>

// `args` from "password" on, --data taken out. The exit status.
int runPasswordCommand(const std::vector<std::string>& args, const std::optional<std::string>& dataOption);
