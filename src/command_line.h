// The command line as both programs read it (velkora and velkora-server): the
// words after the program's name, "--data DIR" taken out, and the answers to
// "--help" and "--version" given alone.
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/class_folder.h"
#include "version.h"

struct CommandLine {
  std::vector<std::string> args;
  std::optional<std::string> dataOption;
  std::optional<int> answered;  // the exit status when the command line was answered here
};

// Reads the command line of `program`. A "--data" without its folder is told
// on standard error; help goes to standard output with `printUsage`.
inline CommandLine readCommandLine(const std::string& program, int argc, char** argv,
                                   void (*printUsage)(std::ostream&)) {
  CommandLine line;
  line.args.assign(argv + 1, argv + argc);
  std::string optionError;
  line.dataOption = takeDataOption(line.args, optionError);
  const std::vector<std::string>& args = line.args;
  if (!optionError.empty()) {
    std::cerr << program << ": " << optionError << "\n";
    line.answered = 2;
  } else if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    printUsage(std::cout);
    line.answered = 0;
  } else if (args.size() == 1 && args[0] == "--version") {
    std::cout << program << " " VELKORA_VERSION "\n";
    line.answered = 0;
  }
  return line;
}
