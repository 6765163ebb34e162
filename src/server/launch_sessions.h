// What a launch from the school's portal leaves behind: a ticket, used once
// within two minutes, that the browser brings to the class (an address made
// from a POST of another site cannot carry a cookie that every browser
// keeps), and for a pupil the session the page then holds itself and sends
// with each of its requests: it names the class and the one learner whose
// files that page may read and write.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/served_class.h"

struct Launched {
  bool teacher = false;
  ServedClass served;
  std::string learner;    // a pupil's learner field
  std::string sourcedId;  // the person's, at the portal
  std::string issuer;
  std::string toolAddress;  // this server's origin as the portal launched it, e.g. https://school:8443
};

class LaunchSessions {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, never going back
  LaunchSessions();

  std::string issueTicket(const Launched& launched);
  // The launch of the ticket, once; none when it is unknown, used or old.
  std::optional<Launched> redeemTicket(const std::string& ticket);

  // A pupil's session, a school day long.
  std::string openPupilSession(const Launched& launched);
  std::optional<Launched> pupilSession(const std::string& session);

  void setClock(Clock clock);

 private:
  struct Kept {
    Launched launched;
    int64_t since = 0;
  };
  std::mutex mutex_;
  Clock clock_;
  std::map<std::string, Kept> tickets_, sessions_;
};

// The server's one.
LaunchSessions& launchSessions();
