// velkora-server: the class server and its teachers' passwords, a program of
// its own without the window's libraries, for the school's server.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/class_folder.h"
#include "server/password_command.h"
#include "server/roster_command.h"
#include "server/serve_command.h"
#include "version.h"

namespace {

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

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string optionError;
  const std::optional<std::string> dataOption = takeDataOption(args, optionError);
  if (!optionError.empty()) {
    std::cerr << "velkora-server: " << optionError << "\n";
    return 2;
  }
  if (!args.empty() && args[0] == "serve") return runServe(args, dataOption);
  if (!args.empty() && args[0] == "password") return runPasswordCommand(args, dataOption);
  if (!args.empty() && args[0] == "roster") return runRosterCommand(args, dataOption);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    printUsage(std::cout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "velkora-server " VELKORA_VERSION "\n";
    return 0;
  }
  printUsage(std::cerr);
  return 2;
}
