/*
 * Runs one register import from the command line: it checks the arguments and the data folder,
 * reads the bulk files, parses them, imports the set and prints the result. The exit status is 2
 * for wrong usage, 1 for a failure and 0 otherwise.
 */
#include "server/roster_command.h"

#include <filesystem>
#include <iostream>

#include "server/roster_import.h"

namespace fs = std::filesystem;

int runRosterCommand(const std::vector<std::string>& args, const std::optional<std::string>& dataOption) {
  if (args.size() != 3 || args[1] != "import") {
    std::cerr << "Usage: velkora-server roster import FILE.zip [--data DIR]\n"
                 "  FILE.zip: the register's OneRoster 1.2 CSV bulk files (a ZIP, or their folder)\n";
    return 2;
  }
  const fs::path data = dataOption ? fs::path(*dataOption) : fs::current_path();
  std::error_code error;
  if (!fs::is_directory(data, error)) {
    std::cerr << "velkora-server: the data folder '" << data.string() << "' does not exist\n";
    return 1;
  }
  std::string problem;
  const std::optional<std::map<std::string, std::string>> files = readBulkFiles(args[2], problem);
  // Parsing runs only when reading gave files, so `problem` holds the message of whichever step
  // failed.
  const std::optional<OneRosterSet> set = files ? readOneRoster(*files, problem) : std::nullopt;
  if (!set) {
    std::cerr << "velkora-server: " << args[2] << ": " << problem << "\n";
    return 1;
  }
  const RosterImport done = importRoster(data, *set);
  // Printed before the error is looked at, because classes handled before a failure are already
  // written.
  for (const std::string& line : done.lines) std::cout << "velkora-server: " << line << "\n";
  if (!done.error.empty()) {
    std::cerr << "velkora-server: " << done.error << "\n";
    return 1;
  }
  return 0;
}
