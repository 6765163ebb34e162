// velkora-server: the class server and its teachers' passwords, a program of
// its own without the window's libraries, for the school's server.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "server/password_command.h"
#include "server/roster_command.h"
#include "server/serve_command.h"

namespace {

// Writes to the stream it is given, as it is called from two places: readCommandLine receives it
// as a callback, and main calls it with the error stream.
void printUsage(std::ostream& out) {
  out << "Usage: velkora-server serve [--data DIR] [--listen ADDR:PORT] [--tls-cert FILE --tls-key FILE]\n"
         "                            [--connections-per-address N] [--trusted-proxy ADDR]...\n"
         "                            [--lti FILE]\n"
         "                                        serve the drill's page to a class's tablets: a\n"
         "                                        class for each subfolder of DIR, at /<folder>/\n"
         "       velkora-server password CLASS [--data DIR]\n"
         "                                        set the teacher password of the class whose\n"
         "                                        folder is DIR/CLASS\n"
         "       velkora-server roster import FILE.zip [--data DIR]\n"
         "                                        bring the school register's OneRoster 1.2 CSV\n"
         "                                        into the class folders of DIR\n"
         "       velkora-server --help | --version\n"
         "DIR is the current folder unless given. Exit status: 0 done, 1 failed, 2 bad command line.\n";
}

}  // namespace

// Returns the process's exit status, which the usage text promises to scripts: 0 done, 1 failed, 2
// bad command line.
int main(int argc, char** argv) {
  const CommandLine line = readCommandLine("velkora-server", argc, argv, printUsage);
  // A value here is already the exit status, so no command may run after it.
  if (line.answered) return *line.answered;
  const std::vector<std::string>& args = line.args;
  const std::optional<std::string>& dataOption = line.dataOption;
  // The emptiness check must come before args[0]. Each command gets the whole list, its own name
  // still at index 0.
  if (!args.empty() && args[0] == "serve") return runServe(args, dataOption);
  if (!args.empty() && args[0] == "password") return runPasswordCommand(args, dataOption);
  if (!args.empty() && args[0] == "roster") return runRosterCommand(args, dataOption);
  // Reached with no command or an unknown one, such as "server": the usage goes to the error
  // stream, keeping standard output free of it.
  printUsage(std::cerr);
  return 2;
}
