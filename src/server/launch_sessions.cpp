/*
 * Keeps launches under random tokens in two maps: short-lived tickets that can be redeemed once,
 * and longer sessions that can be looked up repeatedly. One mutex covers both maps and the clock.
 * Old entries are swept when a new one is issued, and each lookup checks the age itself, so an
 * expired entry is refused even while still stored.
 */
#include "server/launch_sessions.h"

#include <chrono>

#include "platform/lti_tool.h"

namespace {

// An entry aged exactly 120000 ms still counts; one millisecond more and it is refused.
constexpr int64_t TicketMs = 2 * 60 * 1000;
constexpr int64_t SessionMs = int64_t{10} * 3600 * 1000;
constexpr size_t MostKept = 20000;

}  // namespace

LaunchSessions::LaunchSessions()
    : clock_([] {
        // A steady clock, so setting the system's time neither ends nor prolongs anything.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      }) {}

namespace {

// Forgets what is older than `lifetime`, and the oldest one when there are too many.
template <typename Map>
void dropOld(Map& kept, int64_t now, int64_t lifetime) {
  // The caller holds the mutex. Erasing gives the next iterator, as the erased one is no longer
  // valid.
  for (auto it = kept.begin(); it != kept.end();)
    it = now - it->second.since > lifetime ? kept.erase(it) : std::next(it);
  if (kept.size() >= MostKept) kept.erase(kept.begin());
}

}  // namespace

std::string LaunchSessions::issueTicket(const Launched& launched) {
  const std::string ticket = randomToken(32);
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  dropOld(tickets_, now, TicketMs);
  tickets_[ticket] = {launched, now};
  return ticket;
}

std::optional<Launched> LaunchSessions::redeemTicket(const std::string& ticket) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = tickets_.find(ticket);
  if (it == tickets_.end()) return std::nullopt;
  // Copied before the erase destroys it. The ticket goes before its age is checked, so it is used
  // up either way.
  const Kept kept = it->second;
  tickets_.erase(it);
  if (clock_() - kept.since > TicketMs) return std::nullopt;
  return kept.launched;
}

std::string LaunchSessions::openPupilSession(const Launched& launched) {
  const std::string session = randomToken(32);
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  dropOld(sessions_, now, SessionMs);
  sessions_[session] = {launched, now};
  return session;
}

std::optional<Launched> LaunchSessions::pupilSession(const std::string& session) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = sessions_.find(session);
  // Use does not renew a session: the ten hours run from its opening.
  if (it == sessions_.end() || clock_() - it->second.since > SessionMs) return std::nullopt;
  return it->second.launched;
}

void LaunchSessions::setClock(Clock clock) {
  // The other methods call the clock under this mutex, so it cannot be swapped in the middle of a
  // call.
  const std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

LaunchSessions& launchSessions() {
  // Made at the first call, once even if threads race for it, and shared by the whole process.
  static LaunchSessions sessions;
  return sessions;
}
