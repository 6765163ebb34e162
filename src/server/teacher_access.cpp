#include "server/teacher_access.h"

#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <vector>

#include "server/folder_file.h"
#include "teacher/report_text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* PasswordFileName = ".teacher-password";
constexpr size_t LongestHashFile = 512;
// Argon2id at about 19 MiB and two passes: slow for a guesser, and one sign-in
// at a time keeps the server's memory small.
constexpr unsigned long long HashPasses = 2;
constexpr size_t HashMemory = size_t{19} << 20;
std::mutex HashingMutex;

// A session lasts a school day, and ends after two hours unused.
constexpr int64_t SessionLifetimeMs = int64_t{10} * 3600 * 1000;
constexpr int64_t SessionIdleMs = int64_t{2} * 3600 * 1000;
constexpr size_t MostSessions = 1000;
// Failed sign-ins: a few are free, then each one doubles the wait, up to a
// longest wait; after an hour without a failure they are forgotten.
constexpr int FreeFailuresPerPeer = 4;
constexpr int64_t LongestPeerWaitMs = 5 * 60 * 1000;
// For a whole class fewer: a guesser with many addresses must not keep the teacher out.
constexpr int FreeFailuresPerClass = 20;
constexpr int64_t LongestClassWaitMs = 60 * 1000;
constexpr int64_t FailuresKeptMs = 3600 * 1000;
constexpr size_t MostPeersKept = 10000;

bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string randomHex(size_t bytes) {
  std::vector<unsigned char> random(bytes);
  randombytes_buf(random.data(), random.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
  hex.pop_back();
  return hex;
}

// Sessions are found by a hash of the cookie, so that the server's memory does not hold the cookies.
std::string cookieKey(const std::string& cookie) {
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(cookie.data()), cookie.size(), nullptr,
                     0);
  return std::string(reinterpret_cast<const char*>(hash), sizeof hash);
}

std::string classKey(const ServedClass& served) { return served.id + '\n' + served.folder.string(); }

size_t utf8Characters(const std::string& text) {
  size_t count = 0;
  for (const char byte : text)
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  return count;
}

// Which hash file a session was opened under: a new password is a new file.
std::string passwordStamp(const fs::path& classFolder) {
  struct stat status {};
  if (::lstat(passwordFile(classFolder).c_str(), &status) != 0) return "";
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
         std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace

fs::path passwordFile(const fs::path& classFolder) { return classFolder / PasswordFileName; }

bool passwordIsSet(const fs::path& classFolder) {
  std::error_code error;
  return fs::symlink_status(passwordFile(classFolder), error).type() == fs::file_type::regular;
}

std::string passwordProblem(const std::string& password) {
  // Bytes of another coding (a terminal set to EUC-JP, say) would be a password no page can type.
  if (validUtf8(password) != password)
    return "パスワードの文字が UTF-8 ではないので読めません。端末の文字コードを UTF-8 にして、入れなおしてください。";
  if (utf8Characters(password) < ShortestPassword)
    return "パスワードは " + std::to_string(ShortestPassword) + " 文字以上にしてください。";
  if (password.size() > LongestPassword) return "パスワードが長すぎます。";
  for (const char byte : password)
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) return "パスワードに制御文字は使えません。";
  return "";
}

bool setTeacherPassword(const fs::path& classFolder, const std::string& password, std::string& error) {
  if (!sodiumReady()) {
    error = "the crypto library cannot start";
    return false;
  }
  char hash[crypto_pwhash_STRBYTES];
  {
    const std::lock_guard<std::mutex> hashing(HashingMutex);
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), HashPasses, HashMemory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
      error = "not enough memory to hash the password";
      return false;
    }
  }
  return replaceFile(classFolder, PasswordFileName, std::string(hash) + "\n", 0600, error);
}

bool checkTeacherPassword(const fs::path& classFolder, const std::string& password) {
  if (!sodiumReady() || password.size() > LongestPassword) return false;
  std::optional<std::string> hash = readRegularFile(passwordFile(classFolder), LongestHashFile);
  if (!hash) return false;
  while (!hash->empty() && (hash->back() == '\n' || hash->back() == '\r')) hash->pop_back();
  if (hash->size() >= crypto_pwhash_STRBYTES) return false;
  const std::lock_guard<std::mutex> hashing(HashingMutex);
  return crypto_pwhash_str_verify(hash->c_str(), password.data(), password.size()) == 0;
}

TeacherAccess::TeacherAccess()
    : clock_([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }) {}

int64_t TeacherAccess::waitAfter(const Failures& failures, int free, int64_t longest, int64_t now) {
  if (failures.count < free) return 0;
  const int doublings = failures.count - free;
  const int64_t wait = doublings >= 30 ? longest : std::min<int64_t>(longest, int64_t{1000} << doublings);
  return std::max<int64_t>(0, failures.last + wait - now);
}

void TeacherAccess::forgetOldFailures(std::map<std::string, Failures>& failures, int64_t now) {
  for (auto it = failures.begin(); it != failures.end();)
    it = now - it->second.last > FailuresKeptMs ? failures.erase(it) : std::next(it);
}

int64_t TeacherAccess::waitBeforeSignIn(const ServedClass& served, const std::string& peer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  forgetOldFailures(peerFailures_, now);
  forgetOldFailures(classFailures_, now);
  int64_t wait = 0;
  if (const auto it = peerFailures_.find(peer + '\n' + classKey(served)); it != peerFailures_.end())
    wait = waitAfter(it->second, FreeFailuresPerPeer, LongestPeerWaitMs, now);
  if (const auto it = classFailures_.find(classKey(served)); it != classFailures_.end())
    wait = std::max(wait, waitAfter(it->second, FreeFailuresPerClass, LongestClassWaitMs, now));
  return wait;
}

void TeacherAccess::signInFailed(const ServedClass& served, const std::string& peer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  if (peerFailures_.size() >= MostPeersKept) peerFailures_.clear();  // a flood of addresses: start over
  for (Failures* failures : {&peerFailures_[peer + '\n' + classKey(served)], &classFailures_[classKey(served)]}) {
    ++failures->count;
    failures->last = now;
  }
}

void TeacherAccess::signInSucceeded(const ServedClass& served, const std::string& peer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  peerFailures_.erase(peer + '\n' + classKey(served));
}

std::string TeacherAccess::openSession(const ServedClass& served) {
  sodiumReady();
  const std::string cookie = randomHex(32);
  const std::string stamp = passwordStamp(served.folder);
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = now - it->second.used > SessionIdleMs || now - it->second.opened > SessionLifetimeMs ? sessions_.erase(it)
                                                                                              : std::next(it);
  if (sessions_.size() >= MostSessions) {
    auto oldest = sessions_.begin();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    sessions_.erase(oldest);
  }
  sessions_[cookieKey(cookie)] = Session{served.id, served.folder, randomHex(32), stamp, now, now};
  return cookie;
}

std::optional<std::string> TeacherAccess::formToken(const ServedClass& served, const std::string& cookie) {
  if (cookie.empty()) return std::nullopt;
  sodiumReady();
  const std::string stamp = passwordStamp(served.folder);
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  const auto it = sessions_.find(cookieKey(cookie));
  if (it == sessions_.end()) return std::nullopt;
  Session& session = it->second;
  if (now - session.used > SessionIdleMs || now - session.opened > SessionLifetimeMs ||
      (session.classId == served.id && session.folder == served.folder && session.passwordStamp != stamp)) {
    sessions_.erase(it);
    return std::nullopt;
  }
  if (session.classId != served.id || session.folder != served.folder) return std::nullopt;
  session.used = now;
  return session.formToken;
}

void TeacherAccess::closeSession(const std::string& cookie) {
  sodiumReady();
  const std::lock_guard<std::mutex> lock(mutex_);
  sessions_.erase(cookieKey(cookie));
}

void TeacherAccess::closeSessionsOf(const ServedClass& served) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = it->second.classId == served.id && it->second.folder == served.folder ? sessions_.erase(it) : std::next(it);
}

void TeacherAccess::setClock(Clock clock) {
  const std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

void TeacherAccess::reset() {
  const std::lock_guard<std::mutex> lock(mutex_);
  sessions_.clear();
  peerFailures_.clear();
  classFailures_.clear();
}

TeacherAccess& teacherAccess() {
  static TeacherAccess access;
  return access;
}
