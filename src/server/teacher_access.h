// Who may open a class's teacher pages: the class's teacher password, kept as
// a slow salted hash (Argon2id) in the class folder; sessions by a random
// cookie, each bound to the class it was opened in; sign-in attempts slowed
// after failures, from one address and for one class.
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

// The file beside the pupils' files that holds the hash, readable by the server alone.
std::filesystem::path passwordFile(const std::filesystem::path& classFolder);
bool passwordIsSet(const std::filesystem::path& classFolder);
// Why a new password will not do, in Japanese; empty when it will.
std::string passwordProblem(const std::string& password);
// Keeps the hash of `password` in the class folder (mode 0600), replacing the
// one before at one stroke. False with the reason in `error`.
bool setTeacherPassword(const std::filesystem::path& classFolder, const std::string& password, std::string& error);
// False also when no password is set or its file cannot be read.
bool checkTeacherPassword(const std::filesystem::path& classFolder, const std::string& password);

class TeacherAccess {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, never going back
  TeacherAccess();

  // Milliseconds to wait before the next sign-in attempt from `peer` for the class; 0: try now.
  int64_t waitBeforeSignIn(const ServedClass& served, const std::string& peer);
  void signInFailed(const ServedClass& served, const std::string& peer);
  void signInSucceeded(const ServedClass& served, const std::string& peer);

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
    int64_t last = 0;
  };
  static int64_t waitAfter(const Failures& failures, int free, int64_t longest, int64_t now);
  void forgetOldFailures(std::map<std::string, Failures>& failures, int64_t now);

  std::mutex mutex_;
  Clock clock_;
  std::map<std::string, Session> sessions_;  // by the hash of the cookie's value
  std::map<std::string, Failures> peerFailures_, classFailures_;
};

// The server's one.
TeacherAccess& teacherAccess();
