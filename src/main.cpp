// Velkora: chooses the host from the command line and starts the program.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/script.h"
#include "host/sdl/sdl_host.h"
#include "platform/machine.h"
#include "shell/program.h"

namespace {

void printUsage(std::ostream& out) {
  out << "Usage: velkora                          open the window and run the drill\n"
         "       velkora --headless --script FILE run the drill without a window, driven by FILE\n"
         "       velkora --help | --version\n"
         "\n"
         "A script has one command a line ('#' starts a comment):\n"
         "  clock YYYY-MM-DD HH:MM:SS.hh   set the wall clock\n"
         "  key K...                       type keys: a digit or letter, RET, ESC, BS, TAB,\n"
         "                                 SPACE, UP, DOWN, LEFT, RIGHT, F1 to F10, GRPH+x\n"
         "  type TEXT                      type text as an input method would\n"
         "  click ROW COL                  click the mouse on a text cell\n"
         "  idle                           run until the program waits for input\n"
         "  wait SECONDS                   run virtual time on\n"
         "  shot FILE | text FILE | sound FILE\n"
         "                                 write the screen (PNG), the text layer (UTF-8)\n"
         "                                 or the sound log so far\n"
         "Exit status: 0 done, 1 run-time error, 2 bad command line or script, 3 idle timed out.\n";
}

int runHeadless(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::cerr << "velkora: cannot read the script '" << path << "'\n";
    return 2;
  }
  Script script;
  try {
    script = Script::parse(text.str());
  } catch (const ScriptError& error) {
    std::cerr << "velkora: " << path << ": line " << error.line << ": " << error.reason << "\n";
    return 2;
  }
  HeadlessHost host;
  const ScriptResult result = runScript(script, host, ScriptedProgram{resetProgram, runProgram});
  // A run-time error has already shown its message on standard error.
  if (result.status >= 2) std::cerr << "velkora: " << path << ": " << result.message << "\n";
  return result.status;
}

// Keeps the run-time error's message on the screen until the user answers it.
void waitForAnyKey(Host& host) {
  HostInput input;
  for (;;) {
    while (host.nextInput(input))
      if (input.kind != HostInput::Kind::Click) return;
    host.rest(true);
  }
}

int runWindow() {
  std::unique_ptr<SdlHost> host;
  try {
    host = std::make_unique<SdlHost>();
  } catch (const std::exception& error) {
    std::cerr << "velkora: cannot open the window: " << error.what() << "\n";
    return 1;
  }
  startMachine(*host);
  resetProgram();
  try {
    runProgram();
    return 0;
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const RuntimeError& error) {
    reportRuntimeError(error);
  } catch (const std::exception& error) {
    reportRuntimeError(RuntimeError(error.what()));
  }
  waitForAnyKey(*host);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return runWindow();
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    printUsage(std::cout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "velkora 2.0\n";
    return 0;
  }
  if (args.size() == 3) {
    if (args[0] == "--headless" && args[1] == "--script") return runHeadless(args[2]);
    if (args[0] == "--script" && args[2] == "--headless") return runHeadless(args[1]);
  }
  std::cerr << "velkora: unknown command line\n";
  printUsage(std::cerr);
  return 2;
}
