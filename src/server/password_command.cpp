/*
 * Takes a class name and a password, then stores the password in that class's folder. The name,
 * the data folder and the password are checked in that order, and only afterwards is the class
 * folder ensured, the password written and its file handed to the account that serves the data. A
 * refused class name ends with status 2, a later failure with 1. Prompts and messages go to
 * standard error.
 */
#include "server/password_command.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "server/class_server.h"
#include "server/folder_access.h"
#include "server/new_class_folder.h"
#include "server/teacher_access.h"

namespace fs = std::filesystem;

namespace {

// Echo is switched off for this one read and the saved settings are put back after it; piped input
// skips both steps. End of input gives an empty string, just like an empty line.
std::string readLine(bool echo) {
  termios saved{};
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
    // The Enter that ended the line was not echoed, so the cursor is moved on here.
    std::cerr << "\n";
  }
  // A line ending in CR LF would otherwise leave the CR as the password's last character.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

int runPasswordCommand(const std::vector<std::string>& args, const std::optional<std::string>& dataOption) {
  if (args.size() != 2 || !isClassId(args[1])) {
    std::cerr << "使い方: velkora-server password クラス名 [--data データのフォルダー]\n"
                 "  クラス名: クラスのフォルダーの名前で、アドレスにもなります（例: 4年2組、4B）。\n"
                 "  「/」「\\」「%」と制御文字は使えません。「.」で始まらず、64バイト（全角21文字）までです。\n";
    return 2;
  }
  if (isReservedClassId(args[1])) {
    std::cerr << "velkora-server: " << ReservedClassIdNote << "\n";
    return 2;
  }
  const fs::path data = dataOption ? fs::path(*dataOption) : fs::current_path();
  std::error_code error;
  if (!fs::is_directory(data, error)) {
    std::cerr << "velkora-server: フォルダー " << data.string() << " がありません。\n";
    return 1;
  }
  const bool terminal = ::isatty(STDIN_FILENO);
  if (terminal) std::cerr << "新しい先生用パスワード (" << args[1] << "): ";
  const std::string password = readLine(false);
  if (terminal) {
    std::cerr << "もう一度: ";
    if (readLine(false) != password) {
      std::cerr << "velkora-server: 2つのパスワードがちがいます。何も変えていません。\n";
      return 1;
    }
  }
  if (const std::string problem = passwordProblem(password); !problem.empty()) {
    std::cerr << "velkora-server: " << problem << "何も変えていません。\n";
    return 1;
  }
  const fs::path folder = data / args[1];
  const std::optional<Account> serving = servingAccount(data);
  bool made = false;
  std::string failure;
  if (!ensureClassFolder(data, args[1], serving, made, failure)) {
    std::cerr << "velkora-server: " << failure << "\n";
    return 1;
  }
  if (made) std::cerr << "velkora-server: クラスのフォルダー " << folder.string() << " を作りました。\n";

  // A class folder made just above stays in place when this fails.
  if (!setTeacherPassword(folder, password, failure)) {
    std::cerr << "velkora-server: " << failure << "\n";
    return 1;
  }
  // Comes after the write, because the file must exist before its owner can change.
  giveTo(serving, passwordFile(folder));
  std::cerr << "velkora-server: クラス " << args[1] << " の先生用パスワードを決めました。先生は /" << args[1]
            << "/teacher/ でサインインします。\n";
  // An existing folder the server cannot use: the password is kept, and the
  // IT person is told what to run before a teacher meets the failure.
  if (serving) {
    if (const std::string problem = classFolderProblem(fs::absolute(folder, error), *serving); !problem.empty()) {
      std::cerr << "velkora-server: ただし、" << problem << "\n";
      return 1;
    }
  }
  return 0;
}
