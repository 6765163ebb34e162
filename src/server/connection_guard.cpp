/*
 * Bounds how many connections the server holds and how long a client may keep one waiting. A
 * connection is counted by admit(), registered by opened(), then moved between owing a head, a
 * body and nothing by headComplete(), requestComplete() and answered(), until closed() drops it
 * and its count. Each stage that waits on the client sets a deadline, which a thread checks
 * through sweep() about once a second. One mutex guards the shared state; an overdue connection is
 * only shut down here, and its entry stays until closed().
 */
#include "server/connection_guard.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace {

int64_t steadyMs() {
  // The steady clock keeps deadlines right when the system's time is changed.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A refused or ended connection is worth a line in the log, but not thousands a second.
constexpr int64_t NoteEveryMs = 10 * 1000;

}  // namespace

ConnectionGuard::ConnectionGuard(GuardSettings settings) : settings_(std::move(settings)), clock_(steadyMs) {}

ConnectionGuard::~ConnectionGuard() { stopSweeping(); }

void ConnectionGuard::stopSweeping() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  stopping_.notify_all();
  // Joined after the lock is released, since the sweeper needs it to see `stop_`. A second call
  // finds nothing to join.
  if (sweeper_.joinable()) sweeper_.join();
}

void ConnectionGuard::startSweeping() {
  sweeper_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) {
      // sweep() takes the same mutex, so holding it here would deadlock.
      lock.unlock();
      sweep();
      lock.lock();
    }
  });
}

bool ConnectionGuard::trusted(const std::string& address) const {
  // Compared as text: another spelling of the same address does not match.
  return std::find(settings_.trustedProxies.begin(), settings_.trustedProxies.end(), address) !=
         settings_.trustedProxies.end();
}

bool ConnectionGuard::admit(const std::string& address) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A limit of 0 means none. With a limit of 3, an address holding 2 gets a third and is then
  // refused.
  if (settings_.perAddress != 0 && !trusted(address)) {
    const auto held = perAddress_.find(address);
    if (held != perAddress_.end() && held->second >= settings_.perAddress) {
      note(address + " holds " + std::to_string(held->second) + " connections: more from it are refused");
      return false;
    }
  }
  // Nearly full: the connection waiting longest for a request makes room, one
  // that never sent a whole request before one that has been answered.
  if (open_.size() + Headroom >= settings_.connectionLimit) {
    Connection* idlest = nullptr;
    const auto before = [](const Connection& a, const Connection& b) {
      // A connection never answered, idle since 5000, goes before a kept-alive one idle since
      // 1000; among equals the earlier goes first.
      return a.keptAlive != b.keptAlive ? !a.keptAlive : a.idleSince < b.idleSince;
    };
    for (const auto& [key, connection] : open_)
      if (connection->owes == Owes::Head && !connection->ended && (!idlest || before(*connection, *idlest)))
        idlest = connection.get();
    if (idlest) end(*idlest, "ended to make room: the server is nearly full");
  }
  // Counted from the door, so that connections accepted at once on several threads are bounded exactly.
  ++perAddress_[address];
  return true;
}

ConnectionGuard::Connection* ConnectionGuard::opened(int fd, const std::string& address) {
  auto connection = std::make_unique<Connection>();
  connection->fd = fd;
  connection->address = address;
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  connection->idleSince = now;
  connection->deadline = now + HeadMs;
  Connection* handle = connection.get();
  // The map owns the connection; the handle stays valid until closed() erases it.
  open_.emplace(handle, std::move(connection));
  return handle;
}

void ConnectionGuard::closed(Connection* connection) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = open_.find(connection);
  // An unknown handle is ignored, so closing twice cannot lower the count twice.
  if (found == open_.end()) return;
  const auto held = perAddress_.find(connection->address);
  if (held != perAddress_.end() && --held->second == 0) perAddress_.erase(held);
  open_.erase(found);
}

void ConnectionGuard::headComplete(Connection* connection, size_t bodyLimit) {
  const std::lock_guard<std::mutex> lock(mutex_);
  connection->owes = Owes::Body;
  // Time grows with the body allowed, in whole seconds: a limit of 2.5 times BodyBytesPerSecond
  // adds 2000 ms.
  connection->deadline = clock_() + BodyMs + static_cast<int64_t>(bodyLimit / BodyBytesPerSecond) * 1000;
}

void ConnectionGuard::requestComplete(Connection* connection) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // While the server owes the answer, neither sweep() nor admit() ends the connection.
  connection->owes = Owes::Nothing;
}

void ConnectionGuard::answered(Connection* connection) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  connection->owes = Owes::Head;
  connection->keptAlive = true;
  connection->idleSince = now;
  connection->deadline = now + KeptAliveMs;
}

size_t ConnectionGuard::sweep() {
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  size_t ended = 0;
  for (const auto& [key, connection] : open_) {
    if (connection->ended || connection->owes == Owes::Nothing || now < connection->deadline) continue;
    end(*connection, connection->owes == Owes::Body ? "its request's body came too slowly"
                     : connection->keptAlive        ? "idle too long"
                                                    : "its request's head came too slowly");
    ++ended;
  }
  return ended;
}

// Under the lock: the library closes the socket only after telling the guard, so `fd` is still this connection's.
void ConnectionGuard::end(Connection& connection, const char* why) {
  // Keeps later passes from ending it again before closed() comes.
  connection.ended = true;
  ::shutdown(connection.fd, SHUT_RDWR);
  // A kept-alive connection ended between requests is ordinary, so it is not logged.
  if (connection.owes != Owes::Head || !connection.keptAlive)
    note("a connection from " + connection.address + " " + why);
}

// Called with the lock held. Lines within ten seconds of the last one written are dropped,
// whatever their subject.
void ConnectionGuard::note(const std::string& line) {
  const int64_t now = clock_();
  if (now - lastNote_ < NoteEveryMs) return;
  lastNote_ = now;
  std::cerr << "velkora: serve: " << line << std::endl;
}

void ConnectionGuard::setClock(Clock clock) {
  const std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

size_t ConnectionGuard::connectionsFrom(const std::string& address) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto held = perAddress_.find(address);
  return held == perAddress_.end() ? 0 : held->second;
}
