/*
 * Sets a class's teacher password from the command line. It checks the arguments, the data folder
 * and the password in turn before it touches the disk, so a refusal up to there changes nothing.
 * Only then does it make the class folder if needed, store the password and hand what it made to
 * the right owner. It returns 2 for wrong usage, 1 for any other failure and 0 when the password
 * is set.
 */
#include "server/password_command.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "server/class_server.h"
#include "server/teacher_access.h"

namespace fs = std::filesystem;

namespace {

std::string readLine(bool echo) {
  termios saved{};
  // False for a pipe or a file, where there is no echo to switch off and the line is simply read.
  const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal && !echo) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (terminal && !echo) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter typed was not echoed either, so the cursor is still on the prompt's line.
    std::cerr << "\n";
  }
  // Input with CR LF line ends would otherwise make the carriage return part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Run as root for a server that runs as its own user: what is made here
// belongs to whoever owns the data folder.
void giveToOwnerOf(const fs::path& owner, const fs::path& path) {
  struct stat status {};
  // Only root may give files away. lchown changes a link itself and not its target, and a failure
  // is ignored on purpose: the file then keeps its owner.
  if (::geteuid() == 0 && ::stat(owner.c_str(), &status) == 0)
    (void)!::lchown(path.c_str(), status.st_uid, status.st_gid);
}

}  // namespace

int runPasswordCommand(const std::vector<std::string>& args, const std::optional<std::string>& dataOption) {
  // The class name becomes part of a path below, so it is checked before any use.
  if (args.size() != 2 || !isClassId(args[1])) {
    std::cerr << "Usage: velkora password CLASS [--data DIR]\n"
                 "  CLASS: the class's name in its address: a to z, 0 to 9, - and _ (e.g. 4b)\n";
    return 2;
  }
  const fs::path data = dataOption ? fs::path(*dataOption) : fs::current_path();
  std::error_code error;
  if (!fs::is_directory(data, error)) {
    std::cerr << "velkora: the data folder '" << data.string() << "' does not exist\n";
    return 1;
  }
  const bool terminal = ::isatty(STDIN_FILENO);
  if (terminal) std::cerr << "New teacher password for " << args[1] << ": ";
  const std::string password = readLine(false);
  if (terminal) {
    // A second entry catches a typing mistake nobody could see; piped input is read once.
    std::cerr << "Again: ";
    if (readLine(false) != password) {
      std::cerr << "velkora: the two passwords differ; nothing was changed\n";
      return 1;
    }
  }
  if (const std::string problem = passwordProblem(password); !problem.empty()) {
    std::cerr << "velkora: " << problem << " (at least " << ShortestPassword << " characters, no control "
              << "characters); nothing was changed\n";
    return 1;
  }
  const fs::path folder = data / args[1];
  // symlink_status does not follow links: a link under the class's name, even a dangling one,
  // counts as present and is refused below as no folder.
  if (fs::symlink_status(folder, error).type() == fs::file_type::not_found) {
    if (!fs::create_directory(folder, error)) {
      std::cerr << "velkora: cannot make '" << folder.string() << "': " << error.message() << "\n";
      return 1;
    }
    // The pupils' files are kept for the folder's group too, as a shared class folder has them.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::set_gid, error);
    giveToOwnerOf(data, folder);
    std::cerr << "velkora: made the class folder " << folder.string() << "\n";
  } else if (!fs::is_directory(fs::symlink_status(folder, error))) {
    std::cerr << "velkora: '" << folder.string() << "' is not a folder\n";
    return 1;
  }

  std::string failure;
  if (!setTeacherPassword(folder, password, failure)) {
    std::cerr << "velkora: " << failure << "\n";
    return 1;
  }
  // The owner is taken from the class folder and not from the data folder, so a class folder with
  // an owner of its own gets a password file that matches it.
  giveToOwnerOf(folder, passwordFile(folder));
  std::cerr << "velkora: the teacher password of " << args[1] << " is set; teachers sign in at /" << args[1]
            << "/teacher/\n";
  return 0;
}
