/*
 * Stores a class's teacher password as an Argon2id hash in its folder, slows down repeated wrong
 * sign-ins, and keeps the teachers' sessions. A sign-in is admitted by beginSignIn, checked
 * against the stored hash after waiting for a hashing turn, and settled by finishSignIn, which
 * must follow because an admitted attempt counts as a failure until then. After that openSession
 * gives out a cookie, which formToken checks later. Sessions and failure counts live in memory
 * behind one mutex and end with the process. Device cookies are instead signed with a key derived
 * from the stored hash, so they outlast a restart but not a new password.
 */
#include "server/teacher_access.h"

#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <vector>

#include "machine/utf8.h"
#include "server/folder_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* PasswordFileName = ".teacher-password";
constexpr size_t LongestHashFile = 512;
// Argon2id at about 19 MiB and two passes: slow for a guesser; two hashings
// at a time keep the server's memory small.
constexpr unsigned long long HashPasses = 2;
// 19 << 20 is 19,922,944 bytes for one hashing, so two at once take about 38 MiB. A stored hash
// carries its own cost settings, so a change here affects only passwords set afterwards.
constexpr size_t HashMemory = size_t{19} << 20;
constexpr int Hashers = 2;
// Guests beyond this many waiting for the hashing are turned away: the queue,
// not a wait of the whole class, bounds what guessers on many addresses cost.
constexpr int MostGuestsWaiting = 16;

// A session lasts a school day, and ends after two hours unused.
constexpr int64_t SessionLifetimeMs = int64_t{10} * 3600 * 1000;
constexpr int64_t SessionIdleMs = int64_t{2} * 3600 * 1000;
// At this many sessions, openSession drops the one unused for longest to make room.
constexpr size_t MostSessions = 1000;
// Failures are forgotten after an hour without one.
constexpr int64_t FailuresKeptMs = 3600 * 1000;
constexpr size_t MostPeersKept = 10000;
// Written as 32 hex digits, which is where knownDevice expects the dot in a cookie.
constexpr size_t DeviceIdBytes = 16;

// The hashings at once, and who waits for one: a known browser, or a session's
// teacher, before any guest.
class HashingQueue {
 public:
  // Blocks until a hashing may start. It returns false, without waiting, only for a guest who
  // finds 16 guests waiting already; a teacher is never turned away. Each true needs one leave(),
  // or that place stays taken.
  bool enter(bool teacher) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!teacher && guestsWaiting_ >= MostGuestsWaiting) return false;
    int& waiting = teacher ? teachersWaiting_ : guestsWaiting_;
    ++waiting;
    // A guest also needs teachersWaiting_ to be 0. With two hashings running, one teacher and
    // three guests waiting, the first free place goes to the teacher even if the guests came
    // earlier.
    turn_.wait(lock, [&] { return running_ < Hashers && (teacher || teachersWaiting_ == 0); });
    --waiting;
    ++running_;
    return true;
  }
  void leave() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      --running_;
    }
    // Wakes all waiters, since a single wake-up could reach a guest who must still give way, and
    // the waiting teacher would sleep on.
    turn_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  int running_ = 0, teachersWaiting_ = 0, guestsWaiting_ = 0;
};

HashingQueue& hashing() {
  static HashingQueue queue;
  return queue;
}

// Holds a place in the queue for as long as it lives, so early returns give it back too. Only a
// turn that entered leaves; a copy would leave twice, so copying is ruled out.
struct HashTurn {
  explicit HashTurn(bool teacher) : entered(hashing().enter(teacher)) {}
  ~HashTurn() {
    if (entered) hashing().leave();
  }
  HashTurn(const HashTurn&) = delete;
  HashTurn& operator=(const HashTurn&) = delete;
  const bool entered;
};

bool sodiumReady() {
  // sodium_init gives 0 at first success, 1 if already done and -1 on failure. The result is kept,
  // so a failure is not tried again.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string randomHex(size_t bytes) {
  std::vector<unsigned char> random(bytes);
  randombytes_buf(random.data(), random.size());
  // One character more than the digits, for the NUL that sodium_bin2hex writes; pop_back takes it
  // off again.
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

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "パス", six bytes, counts as
// 2. The text must be valid UTF-8 already.
size_t utf8Characters(const std::string& text) {
  size_t count = 0;
  for (const char byte : text)
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  return count;
}

// Which hash file a session was opened under: a new password is a new file.
std::string passwordStamp(const fs::path& classFolder) {
  struct stat status {};
  // lstat looks at the entry itself, not at a link's target. No file gives an empty stamp, so
  // removing the password also ends sessions opened under it.
  if (::lstat(passwordFile(classFolder).c_str(), &status) != 0) return "";
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
         std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace

fs::path passwordFile(const fs::path& classFolder) { return classFolder / PasswordFileName; }

bool passwordIsSet(const fs::path& classFolder) {
  std::error_code error;
  // A symbolic link is not a regular file here, so it counts as no password, as does an error.
  return fs::symlink_status(passwordFile(classFolder), error).type() == fs::file_type::regular;
}

std::string passwordProblem(const std::string& password) {
  // Bytes of another coding (a terminal set to EUC-JP, say) would be a password no browser can type.
  if (!machine::isValidUtf8(password))
    return "パスワードの文字が UTF-8 ではないので読めません。端末の文字コードを UTF-8 にして、入れなおしてください。";
  if (utf8Characters(password) < ShortestPassword)
    return "パスワードは " + std::to_string(ShortestPassword) + " 文字以上にしてください。";
  // The upper limit is in bytes, while the lower one above is in characters.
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
  // The hash string includes a random salt, so setting the same password again still gives a new
  // hash and makes earlier device cookies invalid.
  char hash[crypto_pwhash_STRBYTES];
  {
    // Queued as a teacher, so the turn is always granted and entered needs no check. The block
    // gives the place back before the file is written.
    const HashTurn turn(true);
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), HashPasses, HashMemory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
      error = "not enough memory to hash the password";
      return false;
    }
  }
  return replaceFile(classFolder, PasswordFileName, std::string(hash) + "\n", 0600, error);
}

namespace {

std::optional<std::string> storedHash(const fs::path& classFolder) {
  std::optional<std::string> hash = readRegularFile(passwordFile(classFolder), LongestHashFile);
  if (!hash) return std::nullopt;
  while (!hash->empty() && (hash->back() == '\n' || hash->back() == '\r')) hash->pop_back();
  // The string and its NUL must fit in crypto_pwhash_STRBYTES, the size libsodium sets for such
  // hashes.
  if (hash->size() >= crypto_pwhash_STRBYTES) return std::nullopt;
  return hash;
}

// The cheap refusals come before the queue, so an overlong password or a class without a hash
// takes no hashing place. Busy means the password was not checked at all, which finishSignIn does
// not count as a failure.
SignInCheck checked(const fs::path& classFolder, const std::string& password, bool teacher) {
  if (!sodiumReady() || password.size() > LongestPassword) return SignInCheck::Wrong;
  const std::optional<std::string> hash = storedHash(classFolder);
  if (!hash) return SignInCheck::Wrong;
  const HashTurn turn(teacher);
  if (!turn.entered) return SignInCheck::Busy;
  return crypto_pwhash_str_verify(hash->c_str(), password.data(), password.size()) == 0 ? SignInCheck::Right
                                                                                        : SignInCheck::Wrong;
}

// The key that signs the class's device cookies, made from its password's hash.
bool deviceKey(const ServedClass& served, unsigned char (&key)[crypto_auth_KEYBYTES]) {
  if (!sodiumReady()) return false;
  const std::optional<std::string> hash = storedHash(served.folder);
  if (!hash) return false;
  // With the class and the hash both in the key, a cookie made for one class fails in another, and
  // a new password invalidates the class's earlier cookies.
  const std::string material = "velkora-device\n" + classKey(served) + "\n" + *hash;
  crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char*>(material.data()), material.size(), nullptr,
                     0);
  return true;
}

}  // namespace

SignInCheck checkSignInPassword(const fs::path& classFolder, const std::string& password, bool known) {
  return checked(classFolder, password, known);
}

// The wait after so many failures: none below FreeFailures, 1 second at FreeFailures, then 2, 4, 8
// seconds and so on up to LongestWaitMs.
int64_t signInWait(int failures) {
  if (failures < FreeFailures) return 0;
  const int doublings = failures - FreeFailures;
  // Stopping at 30 doublings keeps the shift within 64 bits.
  return doublings >= 30 ? LongestWaitMs : std::min<int64_t>(LongestWaitMs, int64_t{1000} << doublings);
}

// Gives "id.mac", both in hex, keeping the given device id or making a new one if it is empty.
// Without a readable password hash the result is empty.
std::string deviceCookie(const ServedClass& served, const std::string& device) {
  unsigned char key[crypto_auth_KEYBYTES];
  if (!deviceKey(served, key)) return "";
  const std::string id = device.empty() ? randomHex(DeviceIdBytes) : device;
  unsigned char mac[crypto_auth_BYTES];
  crypto_auth(mac, reinterpret_cast<const unsigned char*>(id.data()), id.size(), key);
  std::string hex(sizeof mac * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), mac, sizeof mac);
  hex.pop_back();
  return id + "." + hex;
}

std::string knownDevice(const ServedClass& served, const std::string& cookie) {
  const size_t dot = cookie.find('.');
  // Exact lengths are required first, so the decoding below fills the whole mac.
  if (dot != DeviceIdBytes * 2 || cookie.size() != dot + 1 + crypto_auth_BYTES * 2) return "";
  unsigned char mac[crypto_auth_BYTES];
  if (sodium_hex2bin(mac, sizeof mac, cookie.data() + dot + 1, crypto_auth_BYTES * 2, nullptr, nullptr, nullptr) != 0)
    return "";
  unsigned char key[crypto_auth_KEYBYTES];
  if (!deviceKey(served, key)) return "";
  const std::string id = cookie.substr(0, dot);
  return crypto_auth_verify(mac, reinterpret_cast<const unsigned char*>(id.data()), id.size(), key) == 0 ? id : "";
}

// The steady clock does not jump when the system's time is set, so waits and sessions keep their
// length.
TeacherAccess::TeacherAccess()
    : clock_([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }) {}

// The caller holds mutex_. Entries with an attempt under way stay, because finishSignIn still has
// to find them.
void TeacherAccess::forgetOldFailures(int64_t now) {
  for (auto it = failures_.begin(); it != failures_.end();)
    it = it->second.pending == 0 && now - it->second.last > FailuresKeptMs ? failures_.erase(it) : std::next(it);
  // A flood of addresses: those with no attempt under way start over.
  if (failures_.size() >= MostPeersKept)
    for (auto it = failures_.begin(); it != failures_.end();)
      it = it->second.pending == 0 ? failures_.erase(it) : std::next(it);
}

TeacherAccess::Attempt TeacherAccess::beginSignIn(const ServedClass& served, const std::string& peer,
                                                  const std::string& device) {
  Attempt attempt;
  attempt.device = device;
  // A known browser has a count of its own, so wrong guesses by others at the same address do not
  // make its teacher wait.
  attempt.key = (device.empty() ? "address\n" + peer : "device\n" + device) + '\n' + classKey(served);
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  forgetOldFailures(now);
  Failures& failures = failures_[attempt.key];
  // Attempts under way count as failures until they end: sent at once, only
  // as many are checked as one after the other would be.
  const int counted = failures.count + failures.pending;
  // From a count of zero, FreeFailures attempts may run at once and the next is refused, though
  // none has failed yet. Past that number, one attempt at a time goes through, and only once the
  // wait is over.
  if (counted < FreeFailures || (failures.pending == 0 && now >= failures.last + signInWait(failures.count))) {
    ++failures.pending;
    return attempt;
  }
  // At least a second, since the computed time may have passed already while another attempt is
  // still under way.
  attempt.waitMs = std::max<int64_t>(1000, failures.last + signInWait(counted) - now);
  return attempt;
}

// Only for an attempt that beginSignIn let through; a refused one added nothing to pending, so
// ending it would take away another's. Busy leaves the failure count as it was.
void TeacherAccess::finishSignIn(const Attempt& attempt, SignInCheck check) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = failures_.find(attempt.key);
  if (found == failures_.end()) return;
  Failures& failures = found->second;
  if (failures.pending > 0) --failures.pending;
  if (check == SignInCheck::Wrong) {
    ++failures.count;
    failures.last = clock_();
  } else if (check == SignInCheck::Right) {
    failures.count = 0;
  }
  if (failures.count == 0 && failures.pending == 0) failures_.erase(found);
}

// Checks no password itself, so it belongs after a Right result. The cookie is returned here and
// kept only as its hash.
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

// Returns the session's form token and restarts its idle time, or nothing if the cookie has no
// valid session for this class. The ten hours still run from the opening, however often it is
// used.
std::optional<std::string> TeacherAccess::formToken(const ServedClass& served, const std::string& cookie) {
  if (cookie.empty()) return std::nullopt;
  sodiumReady();
  const std::string stamp = passwordStamp(served.folder);
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  const auto it = sessions_.find(cookieKey(cookie));
  if (it == sessions_.end()) return std::nullopt;
  Session& session = it->second;
  // The stamp was read from this class's folder, so it is compared only with a session of the same
  // class; otherwise a visit to another class would end the session.
  if (now - session.used > SessionIdleMs || now - session.opened > SessionLifetimeMs ||
      (session.classId == served.id && session.folder == served.folder && session.passwordStamp != stamp)) {
    sessions_.erase(it);
    return std::nullopt;
  }
  // A session of another class is refused but kept, and its idle time is not renewed.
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
  // clock_ is read under the same mutex, so it can be replaced while requests run.
  const std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

void TeacherAccess::reset() {
  const std::lock_guard<std::mutex> lock(mutex_);
  sessions_.clear();
  failures_.clear();
}

TeacherAccess& teacherAccess() {
  static TeacherAccess access;
  return access;
}
