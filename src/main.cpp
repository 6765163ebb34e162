// Velkora: chooses the host from the command line and starts the program.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "desktop/class_folder.h"
#include "desktop/settings.h"
#include "host/headless/script.h"
#include "host/sdl/sdl_host.h"
#include "machine/machine.h"
#include "program/shell/program.h"
#include "teacher/report_file.h"

using namespace machine;

namespace {

void printUsage(std::ostream& out) {
  out << "Usage: velkora [--data DIR]             open the window and run the drill\n"
         "       velkora --launcher [--data DIR]  the same, as the desktop's menu starts it\n"
         "       velkora --headless --script FILE [--data DIR]\n"
         "                                        run the drill without a window, driven by FILE\n"
         "       velkora report [--launcher] [--data DIR] [--out FILE] [--json] [--open]\n"
         "                                        write the teacher's report of the class folder\n"
         "                                        to FILE (velkora-report.html or .json in the\n"
         "                                        current folder; '-' for standard output);\n"
         "                                        --open shows it in the desktop's browser\n"
         "       velkora serve ... | velkora password ...\n"
         "                                        the class server's commands, where its package\n"
         "                                        velkora-server is installed (velkora-server --help)\n"
         "       velkora --help | --version\n"
         "\n"
         "The pupils' files are kept in the class folder: DIR when given; else, from the\n"
         "launcher, the setting class-folder or ~/Velkora; else the current folder.\n"
         "The report reads DIR, else the setting class-folder (from the launcher also\n"
         "~/Velkora), else the current folder.\n"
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
         "Exit status: 0 done, 1 run-time error (the report: no report written, or no\n"
         "pupil's file in the folder), 2 bad command line or script, 3 idle timed out.\n";
}

// Runs a script on a host without a window and returns the script's status. A script that cannot
// be loaded and a class folder that cannot be entered both give 2, before any of the program has
// run.
int runHeadless(const std::string& path, const std::optional<std::string>& dataOption) {
  Script script;
  try {
    // Loaded before the class folder is entered, so a relative path is looked up in the folder the
    // command was given in, not in the one named by --data.
    script = Script::load(path);
  } catch (const ScriptError& error) {
    std::cerr << "velkora: " << path << ": ";
    // The line number is printed only when it is above 0, so an error that belongs to no line
    // shows just the path and the reason.
    if (error.line > 0) std::cerr << "line " << error.line << ": ";
    std::cerr << error.reason << "\n";
    return 2;
  }
  if (dataOption) {
    const std::string folderProblem = enterClassFolder(*dataOption);
    if (!folderProblem.empty()) {
      std::cerr << "velkora: " << folderProblem << "\n";
      return 2;
    }
  }
  HeadlessHost host;
  host.keepSoundLog(false);  // the sound steps keep their own; a run of any length stays flat
  const ScriptResult result = runScript(script, host, ScriptedProgram{resetProgram, runProgram});
  // A run-time error has already shown its message on standard error.
  if (result.status >= 2) std::cerr << "velkora: " << path << ": " << result.message << "\n";
  return result.status;
}

// Keeps the run-time error's message on the screen until the user answers it.
void waitForAnyKey(Host& host) {
  // Takes inputs until one is not a click; clicks are dropped, and the host rests only once its
  // queue has been emptied.
  HostInput input;
  for (;;) {
    while (host.nextInput(input))
      if (input.kind != HostInput::Kind::Click) return;
    host.rest(true);
  }
}

// Opens the window, enters the class folder and runs the program to its end. A window that cannot
// be made is reported on standard error alone; a folder problem is also shown through the host.
// Both give status 1, as does a run-time error.
int runWindow(const std::optional<std::string>& dataOption, bool fromLauncher) {
  const Settings settings = loadSettings();
  std::unique_ptr<SdlHost> host;
  try {
    host = std::make_unique<SdlHost>(settings, true);
  } catch (const std::exception& error) {
    std::cerr << "velkora: " << error.what() << "\n";
    return 1;
  }
  const std::string folderProblem = enterClassFolder(chooseClassFolder(dataOption, fromLauncher, settings));
  if (!folderProblem.empty()) {
    std::cerr << "velkora: " << folderProblem << "\n";
    host->showStartupProblem(folderProblem);
    return 1;
  }
  // With an error code to fill, current_path does not throw; if it fails, the path is empty and
  // the start goes on.
  std::error_code noFolder;
  host->showClassFolder(std::filesystem::current_path(noFolder).string());
  startMachine(*host);
  resetProgram();
  // A failed run comes back here as a value, so the host is still alive to keep the message up
  // while waitForAnyKey waits. The status is then 1, and run.status is used only for a run that
  // did not fail.
  const ProgramRun run = runToEnd(runProgram);
  if (!run.failed) return run.status;
  waitForAnyKey(*host);
  return 1;
}

// The class server is a program of its own, in a package of its own, so that a
// pupil's PC carries none of its libraries; where it is installed, `velkora
// serve` and `velkora password` still reach it.
int runClassServer(const std::vector<std::string>& args, const std::optional<std::string>& dataOption) {
  std::error_code noLink;
  const std::filesystem::path beside =
      std::filesystem::read_symlink("/proc/self/exe", noLink).parent_path() / "velkora-server";
  const std::string program = !noLink && ::access(beside.c_str(), X_OK) == 0 ? beside.string() : "velkora-server";
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  if (dataOption) words.insert(words.end(), {"--data", *dataOption});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::execvp(program.c_str(), argv.data());
  std::cerr << "velkora: " << args[0] << ": the class server is not installed here (Debian package velkora-server)\n";
  return 2;
}

// Shows a file in the desktop's browser; the name goes to xdg-open as it is, through no shell.
bool openInBrowser(const std::string& file) {
  // The argument array wants writable characters, so the name is copied; the null pointer at the
  // end of the array marks where it stops.
  std::string name = file;
  char* argv[] = {const_cast<char*>("xdg-open"), name.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp returns an error number and not -1, so anything but 0 means no child was started
  // and there is nothing to wait for.
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  // Waits for xdg-open itself to end. Only a normal exit with status 0 counts as opened; a child
  // ended by a signal does not.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// velkora report [--launcher] [--out FILE] [--json] [--open], the class
// folder's --data taken out already; the report is read from the folder
// without entering it, so that FILE is where the teacher is. From the menu
// (--launcher) a problem is shown in a dialog, as no terminal is there.
int runReport(const std::vector<std::string>& args, const std::optional<std::string>& dataOption) {
  ReportRequest request;
  bool open = false, fromLauncher = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // Without a word after it, --out falls through to the unknown options and gives status 2.
    // Otherwise the next word is taken as it stands, so "--out --json" names a file called --json.
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--out" && hasValue) {
      request.out = args[++i];
    } else if (args[i] == "--json") {
      request.json = true;
    } else if (args[i] == "--open") {
      open = true;
    } else if (args[i] == "--launcher") {
      fromLauncher = true;
    } else {
      std::cerr << "velkora: report: unknown option '" << args[i] << "'\n";
      printUsage(std::cerr);
      return 2;
    }
  }
  // The folder the drill writes: from a terminal the setting still names the
  // class's folder when there is one, since a report of the current folder
  // would most likely be an empty one.
  const Settings settings = loadSettings();
  // The launcher's rule is passed even for a terminal run, but such a run gets here only with
  // --data or the setting present, so ~/Velkora is not its fallback. With neither, request.folder
  // keeps its default.
  if (dataOption || fromLauncher || !settings.classFolder.empty())
    request.folder = chooseClassFolder(dataOption, true, settings);
  // From the menu the page goes to the home folder, where the teacher finds it again.
  const char* home = std::getenv("HOME");
  // Done after all options are read, since --json decides the name wherever it stands. An --out
  // from the menu is kept, and without a usable HOME the name stays empty for writeReport to
  // settle.
  if (fromLauncher && request.out.empty() && home && *home)
    request.out = std::string(home) + "/" + defaultReportName(request.json);
  // Returns the exit status, so that a caller can report the problem and leave in one statement.
  const auto fail = [&](const std::string& message) {
    std::cerr << "velkora: report: " << message << "\n";
    if (fromLauncher) SdlHost::showStartupProblem(message);
    return 1;
  };
  ReportOutcome outcome;
  // The files that gave trouble are listed before the result is looked at, so they are named even
  // when no report was written.
  const bool written = writeReport(request, outcome);
  for (const std::string& file : outcome.partlyRead) std::cerr << "velkora: report: read in part: " << file << "\n";
  for (const std::string& file : outcome.unreadable) std::cerr << "velkora: report: cannot read " << file << "\n";
  if (!written) return fail(outcome.error);
  // A report on standard output has no file to name or to open, so --open does nothing with "--out
  // -". The notices go to standard error and do not mix with the report.
  if (outcome.written != "-") std::cerr << "velkora: the report is in " << outcome.written << "\n";
  if (open && outcome.written != "-" && !openInBrowser(outcome.written))
    return fail("レポート " + outcome.written +
                " をブラウザで開けません (cannot open the report in a browser: xdg-open)");
  // A file read only in part still gives 0; one that could not be read gives 1 although the report
  // has been written, so a calling script can tell that learners are missing.
  if (outcome.unreadable.empty()) return 0;
  std::cerr << "velkora: report: the learners of the files above are not in the report\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = readCommandLine("velkora", argc, argv, printUsage);
  if (line.answered) return *line.answered;
  const std::vector<std::string>& args = line.args;
  const std::optional<std::string>& dataOption = line.dataOption;
  if (args.empty()) return runWindow(dataOption, false);
  if (args.size() == 1 && args[0] == "--launcher") return runWindow(dataOption, true);
  if (args[0] == "report") return runReport(args, dataOption);
  if (args[0] == "serve" || args[0] == "password") return runClassServer(args, dataOption);
  if (args.size() == 3) {
    std::string script;
    if (args[0] == "--headless" && args[1] == "--script") script = args[2];
    if (args[0] == "--script" && args[2] == "--headless") script = args[1];
    if (!script.empty()) return runHeadless(script, dataOption);
  }
  std::cerr << "velkora: unknown command line\n";
  printUsage(std::cerr);
  return 2;
}
