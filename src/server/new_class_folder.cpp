/*
 * Makes a missing class folder under the data folder and hands it to the account that serves that
 * data. servingAccount works out the account, and ensureClassFolder passes it to giveTo for a
 * folder it has just made; an existing folder keeps its owner and mode.
 */
#include "server/new_class_folder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The system user the package's service runs as.
constexpr const char* ServiceUser = "velkora";

}  // namespace

std::optional<Account> servingAccount(const fs::path& data) {
  struct stat status {};
  if (::geteuid() != 0 || ::stat(data.c_str(), &status) != 0) return std::nullopt;
  if (status.st_uid != 0) return accountOf(status.st_uid);
  return accountNamed(ServiceUser);
}

void giveTo(const std::optional<Account>& account, const fs::path& path) {
  // Changes a link itself, not what it points to. Without an account nothing happens.
  if (account) (void)!::lchown(path.c_str(), account->uid, account->gid);
}

bool ensureClassFolder(const fs::path& data, const std::string& id, const std::optional<Account>& serving, bool& made,
                       std::string& error) {
  const fs::path folder = data / id;
  std::error_code failure;
  made = false;
  // The link is not followed, so a dangling one counts as present and is refused below.
  if (fs::symlink_status(folder, failure).type() == fs::file_type::not_found) {
    if (!fs::create_directory(folder, failure)) {
      error = folder.string() + " を作れません: " + failure.message();
      return false;
    }
    // The pupils' files are kept for the folder's group too, as a shared class folder has them.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::set_gid, failure);
    giveTo(serving, folder);
    made = true;
    return true;
  }
  if (!fs::is_directory(fs::symlink_status(folder, failure))) {
    error = folder.string() + " はフォルダーではありません。";
    return false;
  }
  return true;
}
