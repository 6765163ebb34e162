// The xAPI statements of launched pupils, on their way to their portal's
// learning record store. Each is kept in its class folder
// (.velkora-xapi/<id>.json) from the moment its answer log line is on the
// disk until the store has taken it; the sender puts it there by its id
// (PUT ...statements?statementId=), so one sent again after a lost answer or a
// store that was down is still counted once. The id comes from the activity
// itself: a sync sent twice makes the same statement, not a second one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/lti_platforms.h"
#include "server/launch_sessions.h"

constexpr const char* StatementFolderName = ".velkora-xapi";

class XapiOutbox {
 public:
  // The platforms with their record stores; the class folders are those of `data`.
  XapiOutbox(std::vector<LtiPlatform> platforms, std::filesystem::path data);
  ~XapiOutbox();
  XapiOutbox(const XapiOutbox&) = delete;
  XapiOutbox& operator=(const XapiOutbox&) = delete;

  // Whether the answer log lines just written finish an activity whose
  // statement goes to the pupil's portal: only then is the whole log read.
  bool makesStatements(const Launched& pupil, std::string_view lines) const;
  // The activities that the answer log lines just written finish, kept as
  // statements; `log` is the learner's whole answer log as it is now.
  void keepStatementsOf(const Launched& pupil, std::string_view lines, std::string_view log);
  // Sends what is kept, oldest first, each platform until its store fails; the number taken.
  size_t sendKept();
  // Sends in a thread of its own from now on: at once when statements are
  // kept, again after a failure at growing intervals.
  void start();

 private:
  const LtiPlatform* platformOf(const std::string& issuer) const;
  void run();

  std::vector<LtiPlatform> platforms_;
  std::filesystem::path data_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stopping_ = false;
  std::thread sender_;
};

// PUTs the statement at the store by its id: true when the store has it (2xx,
// or 409 for an id it holds already). `credentialsFile` holds "user:password".
bool putStatement(const LtiPlatform& platform, const std::string& id, const std::string& statement, std::string& error);
