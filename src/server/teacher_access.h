// Who may open a class's teacher pages: the class's teacher password, kept as
// a slow salted hash (Argon2id) in the class folder; sessions by a random
// cookie, each bound to the class it was opened in; sign-in attempts slowed
// after failures, each address on its own, and a browser that signed in
// before on its own too (by a signed device cookie), so that guessers on many
// addresses, or on the teacher's own, never keep the teacher out. The hashing
// is bounded by a queue in which the teacher's known browsers go first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/served_class.h"

constexpr size_t ShortestPassword = 8;   // characters
constexpr size_t LongestPassword = 128;  // bytes
// Failed sign-ins: a few are free, then each doubles the wait, up to a longest wait.
constexpr int FreeFailures = 4;
constexpr int64_t LongestWaitMs = 5 * 60 * 1000;
// Milliseconds to wait after the last of `failures` failures; 0 for the free ones.
int64_t signInWait(int failures);
// A browser that signed in to a class is given a device cookie: an id of its
// own signed with a key made from the class's password hash (so a new
// password ends every browser's standing). Empty when no key can be made.
std::string deviceCookie(const ServedClass& served, const std::string& device);
// The id a device cookie names when it is the class's own; empty when not.
std::string knownDevice(const ServedClass& served, const std::string& cookie);

// The file beside the pupils' files that holds the hash, readable by the server alone.
std::filesystem::path passwordFile(const std::filesystem::path& classFolder);
bool passwordIsSet(const std::filesystem::path& classFolder);
// Why a new password will not do, in Japanese; empty when it will.
std::string passwordProblem(const std::string& password);
// Keeps the hash of `password` in the class folder (mode 0600), replacing the
// one before at one stroke. False with the reason in `error`.
bool setTeacherPassword(const std::filesystem::path& classFolder, const std::string& password, std::string& error);
enum class SignInCheck { Right, Wrong, Busy };
// A check of the class's password (Wrong also when none is set or its file
// cannot be read): `known` for a browser that signed in before or a signed-in
// teacher, who waits its turn ahead of the guests; a guest finding too many guests waiting is
// Busy, with nothing checked.
SignInCheck checkSignInPassword(const std::filesystem::path& classFolder, const std::string& password, bool known);

class TeacherAccess {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, never going back
  TeacherAccess();

  // A sign-in attempt of the class from `peer`, or from the browser whose
  // device cookie is `device` (one the server set: then its own failures count,
  // not its address's). An attempt counts from when it begins, so that attempts
  // sent at once are slowed as if one after the other.
  struct Attempt {
    int64_t waitMs = 0;  // > 0: wait that long, nothing checked, and no finish
    std::string key;
    std::string device;  // the id of a known browser's cookie; empty for a guest
  };
  Attempt beginSignIn(const ServedClass& served, const std::string& peer, const std::string& device);
  // How a begun attempt ended: wrong passwords are counted, a right one forgets them.
  void finishSignIn(const Attempt& attempt, SignInCheck check);

  // A new session of the class: the value of its cookie.
  std::string openSession(const ServedClass& served);
  // The form token of the session the cookie names, if it is one of this class
  // and still open; a session ends when the class's password is set anew,
  // also by the password command while the server runs.
  std::optional<std::string> formToken(const ServedClass& served, const std::string& cookie);
  void closeSession(const std::string& cookie);
  // After a new password: every session of the class ends.
  void closeSessionsOf(const ServedClass& served);

  void setClock(Clock clock);
  // Forgets every session and every failure, as a fresh start of the server does.
  void reset();

 private:
  struct Session {
    std::string classId;
    std::filesystem::path folder;
    std::string formToken;
    std::string passwordStamp;
    int64_t opened = 0;
    int64_t used = 0;
  };
  struct Failures {
    int count = 0;
    int pending = 0;  // attempts begun and not yet finished
    int64_t last = 0;
  };
  void forgetOldFailures(int64_t now);

  std::mutex mutex_;
  Clock clock_;
  std::map<std::string, Session> sessions_;   // by the hash of the cookie's value
  std::map<std::string, Failures> failures_;  // by address or device, with the class
};

// The server's one.
TeacherAccess& teacherAccess();
