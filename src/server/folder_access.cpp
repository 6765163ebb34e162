/*
 * Judges from owner, group and mode bits whether an account can use a class folder, and builds a
 * Japanese message that ends with the command for root. classFolderProblem reads the status of the
 * folder and its password file, lets accountProblem judge them, and then asks the system itself
 * when the account is this process's user. reportClassFolderProblem does this for a served class
 * under one lock and logs the result when it changes. An empty string means no problem throughout.
 */
#include "server/folder_access.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>

#include "server/teacher_access.h"

namespace fs = std::filesystem;

const char* const TeacherFolderNote =
    "このクラスのフォルダーをサーバーが読み書きできません。サインインも児童の記録もできないので、"
    "学校のサーバーの係の人に知らせてください。";

namespace {

// Copies what it needs out of entry, which points into the library's own storage that a later
// look-up may overwrite. A null entry, an unknown user, gives no account.
std::optional<Account> accountFrom(const passwd* entry) {
  if (!entry) return std::nullopt;
  Account account;
  account.uid = entry->pw_uid;
  account.gid = entry->pw_gid;
  account.name = entry->pw_name;
  int count = 32;
  for (;;) {
    account.groups.assign(static_cast<size_t>(count), 0);
    const int wanted = count;
    if (::getgrouplist(entry->pw_name, entry->pw_gid, account.groups.data(), &count) >= 0) break;
    // getgrouplist may put the needed number in count, or leave it as it was. With 40 groups the
    // first try with 32 fails; the next uses 40 if it was told, else 64.
    if (count <= wanted) count = wanted * 2;
  }
  // Drops the unused places, whose zeros would otherwise read as membership of group 0.
  account.groups.resize(static_cast<size_t>(count));
  account.groupName = groupName(account.gid);
  return account;
}

bool inGroup(const Account& account, gid_t gid) {
  return account.gid == gid || std::find(account.groups.begin(), account.groups.end(), gid) != account.groups.end();
}

// The mode bits that apply to `account`, as the kernel picks them: owner, else group, else others.
mode_t rightsOf(const Account& account, const struct stat& status) {
  if (account.uid == 0) return 07;
  // The first class that matches decides, even when a later one grants more: a folder of mode 0500
  // gives its owner 5, whatever its group may do.
  if (status.st_uid == account.uid) return (status.st_mode >> 6) & 07;
  if (inGroup(account, status.st_gid)) return (status.st_mode >> 3) & 07;
  return status.st_mode & 07;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  // A quote cannot stand inside single quotes, so the string is closed, an escaped quote added and
  // the string opened again: it's becomes 'it'\''s'.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string userName(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  return entry ? entry->pw_name : std::to_string(uid);
}

std::string modeText(mode_t mode) {
  char text[8];
  // The mask drops the file type, so a folder's mode prints as 2770.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

Account thisAccount() {
  // Effective ids are used because file access is judged by them. A uid without a passwd entry
  // still gets an account, named by its number and with its effective group alone.
  if (std::optional<Account> account = accountOf(::geteuid())) return *account;
  Account account;
  account.uid = ::geteuid();
  account.gid = ::getegid();
  account.name = std::to_string(account.uid);
  account.groupName = groupName(account.gid);
  account.groups = {account.gid};
  return account;
}

// These look-ups use shared library storage and take no lock, so threads must not make them at the
// same time.
std::optional<Account> accountNamed(const std::string& name) { return accountFrom(::getpwnam(name.c_str())); }

std::optional<Account> accountOf(uid_t uid) { return accountFrom(::getpwuid(uid)); }

std::string groupName(gid_t gid) {
  const group* entry = ::getgrgid(gid);
  return entry ? entry->gr_name : std::to_string(gid);
}

std::string accountProblem(const fs::path& path, const struct stat& folder, const std::optional<struct stat>& password,
                           const Account& account) {
  // All three bits are needed: read to list the folder, write to add or remove files, execute to
  // reach them.
  const bool folderUsable = S_ISDIR(folder.st_mode) && rightsOf(account, folder) == 07;
  // A class without a password file is no problem here.
  const bool passwordReadable = !password || (rightsOf(account, *password) & 04) != 0;
  if (folderUsable && passwordReadable) return "";

  const std::string file = passwordFile(path).string();
  std::string fix;
  // Joining the group helps only when its bits grant everything and the account is not the owner,
  // to whom the owner's bits would still apply.
  const bool sharedByGroup = (folder.st_mode & 0070) == 0070 && folder.st_uid != account.uid;
  if (!folderUsable && sharedByGroup && !inGroup(account, folder.st_gid)) {
    // A class folder its group shares (the desktop program's PCs, say): the server joins the group.
    fix = "usermod -aG " + groupName(folder.st_gid) + " " + account.name;
    if (!passwordReadable) fix += " && chown " + account.name + " " + quoted(file);
    fix += "（そのあとサーバーを起動しなおす: systemctl restart velkora-server）";
  } else if (!folderUsable) {
    // With -R the password file inside the folder changes owner too, so it needs no command of its
    // own. The 2 in 2770 gives new files the folder's group.
    fix = "chown -R " + account.name + ":" + account.groupName + " " + quoted(path.string()) + " && chmod 2770 " +
          quoted(path.string());
  } else {
    fix = "chown " + account.name + ":" + account.groupName + " " + quoted(file);
  }
  // The last branch reads password without a test: with a usable folder, only an unreadable
  // password file gets this far, so it has a value.
  const std::string what =
      !folderUsable
          ? "クラスのフォルダー " + path.string() + " を読み書きできません（持ち主 " + userName(folder.st_uid) + ":" +
                groupName(folder.st_gid) + "、" + modeText(folder.st_mode) + "）"
          : "先生用パスワードのファイル " + file + " を読めません（持ち主 " + userName(password->st_uid) + "）";
  return "ユーザー " + account.name + " が" + what + "。root で次を実行してください: " + fix;
}

std::string classFolderProblem(const fs::path& path, const Account& account) {
  struct stat folder {};
  if (::stat(path.c_str(), &folder) != 0) return "クラスのフォルダー " + path.string() + " が見つかりません";
  std::optional<struct stat> password;
  struct stat file {};
  // If lstat fails, password stays empty and the folder alone is judged.
  if (::lstat(passwordFile(path).c_str(), &file) == 0) password = file;
  std::string problem = accountProblem(path, folder, password, account);
  if (!problem.empty()) return problem;
  // The modes allow it; the system may still refuse this process (a service kept out of /home, a read-only disk).
  if (account.uid == ::geteuid() && ::access(path.c_str(), R_OK | W_OK | X_OK) != 0)
    return "ユーザー " + account.name + " はクラスのフォルダー " + path.string() +
           " を使えません（システムが拒否しています。サービスからは /home の下などは見えません）";
  return "";
}

std::string reportClassFolderProblem(const ServedClass& served) {
  static std::mutex mutex;
  static std::map<std::string, std::string> reported;  // by the class's folder
  // The user and group look-ups are not made for threads: one at a time.
  const std::lock_guard<std::mutex> lock(mutex);
  const std::string problem = classFolderProblem(served.folder, thisAccount());
  // A class seen for the first time starts with an empty text, so one without a problem logs
  // nothing.
  std::string& before = reported[served.folder.string()];
  if (problem != before && !problem.empty())
    std::cerr << "velkora-server: class " << served.id << ": " << problem << std::endl;
  // Stored even when empty, so a problem that goes away and comes back is logged again.
  before = problem;
  return problem;
}
