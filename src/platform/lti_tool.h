// Velkora as an LTI 1.3 tool (Core, with the claims of the Japan profile of
// the learning portals): the login initiation, answered with the browser's
// way to the platform's authorisation, and the check of the id_token the
// platform posts back. Plain C++ over the request's fields: the server's
// routes turn them into HTTP.
//
// A login leaves a state (random, used once, ten minutes at most) with its
// nonce and the browser it came from (a random id the browser keeps as a
// cookie where it allows one); the launch must bring that state back, from
// the same browser when it sends the cookie, with a token signed by the
// platform of that login.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/jose_keys.h"
#include "platform/lti_platforms.h"

// From a login to its launch at most.
inline constexpr int64_t LtiLoginSeconds = 10 * 60;

enum class LtiRole { Learner, Instructor };

// Who was launched, and from where.
struct LtiLaunch {
  LtiRole role = LtiRole::Learner;
  std::string issuer;
  std::string clientId;
  std::string deploymentId;
  std::string subject;    // the person's OneRoster sourcedId
  std::string contextId;  // the class's OneRoster sourcedId
  std::string resourceLinkId;
  std::string platformGuid;
  // custom.grade as the Japan profile has it (P1 to P6 for 小学校, J1 to J3, ...)
  // when it is such a code; empty when missing or of any other shape. Never a
  // reason to refuse: a pupil of another grade doing the drill is normal.
  std::string grade;
  std::string name;
};

// Why a request is refused: a line in Japanese for the person, the detail for the server's log.
struct LtiRefusal {
  std::string message;
  std::string detail;
  // The login is not known (begun too long ago, or before the server
  // restarted: pending logins are kept in memory alone): the person begins
  // anew at the portal, nothing being wrong.
  bool startAgain = false;
};

struct LtiLoginAnswer {
  std::string redirect;  // the platform's authorisation address with the request; empty when refused
  std::string browser;   // the browser's id to keep as its cookie
  LtiRefusal refusal;
};

struct LtiLaunchAnswer {
  std::optional<LtiLaunch> launch;  // none when refused
  LtiRefusal refusal;
};

class LtiTool {
 public:
  using Clock = std::function<int64_t()>;  // seconds since 1970
  // `fetch` fetches a key set at an https address (fetchHttps by default).
  explicit LtiTool(std::vector<LtiPlatform> platforms, Clock clock = {}, KeySource::Fetch fetch = {});

  // GET or POST /lti/login. `launchAddress` is this tool's launch address as
  // the browser reaches it; `browser` the id of the browser's cookie, if any.
  LtiLoginAnswer login(const std::map<std::string, std::string>& fields, const std::string& launchAddress,
                       const std::string& browser);
  // POST /lti/launch: the form's id_token and state, the browser's cookie id if any.
  LtiLaunchAnswer launch(const std::string& idToken, const std::string& state, const std::string& browser);

  const std::vector<LtiPlatform>& platforms() const { return platforms_; }

 private:
  struct PendingLogin {
    size_t platform = 0;
    std::string nonce;
    std::string browser;
    std::string targetLinkUri;
    int64_t started = 0;
  };
  void forgetOld(int64_t now);

  std::vector<LtiPlatform> platforms_;
  std::vector<std::unique_ptr<KeySource>> keys_;
  Clock clock_;
  std::mutex mutex_;
  std::map<std::string, PendingLogin> pending_;  // by state
  std::map<std::string, int64_t> usedNonces_;    // until when each is kept
};

// Random bytes as hex from OpenSSL's generator, for states, nonces, tickets.
std::string randomToken(size_t bytes);
// Whether the text is a UUID (8-4-4-4-12 hex digits), as the Japan profile's sourcedIds are.
bool isUuid(const std::string& text);
