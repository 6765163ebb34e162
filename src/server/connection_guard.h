// What keeps one client from stopping a class: the connections each address
// holds are counted and bounded, every connection has a deadline for what it
// owes (a request's head, its body), and when the server is nearly full the
// connection idle longest makes room for a new one. The HTTP library tells the
// guard what happens to each connection; the guard ends one by shutting its
// socket down, which the library then sees as closed by the client.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct GuardSettings {
  // At once, from everyone: a school of 10,000 tablets, each keeping its connection, and room.
  unsigned connectionLimit = 16000;
  // At once from one address; 0: no bound (a school behind one NAT address).
  unsigned perAddress = 64;
  // Proxies whose X-Forwarded-For is believed; their own connections are bounded by connectionLimit alone.
  std::vector<std::string> trustedProxies;
};

class ConnectionGuard {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds, never going back

  // A fresh connection's head must be complete this soon; a kept-alive one's next head this soon after the answer.
  static constexpr int64_t HeadMs = 5 * 1000;
  static constexpr int64_t KeptAliveMs = 15 * 1000;
  // A body may take this long, and a second more for each 64 KiB its route allows.
  static constexpr int64_t BodyMs = 10 * 1000;
  static constexpr size_t BodyBytesPerSecond = 64 * 1024;
  // When this few places are left, a new connection ends the one idle longest.
  static constexpr unsigned Headroom = 64;

  explicit ConnectionGuard(GuardSettings settings);
  ~ConnectionGuard();
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  // Ends connections past their deadlines once a second, on a thread of its own, until stopped.
  void startSweeping();
  void stopSweeping();

  // At the door: whether a connection from `address` may come in; one that
  // may is counted for its address until closed().
  bool admit(const std::string& address);
  bool trusted(const std::string& address) const;

  enum class Owes { Head, Body, Nothing };
  struct Connection {
    int fd = -1;
    std::string address;
    Owes owes = Owes::Head;
    bool keptAlive = false;  // answered before
    int64_t deadline = 0;    // for what it owes
    int64_t idleSince = 0;
    bool ended = false;
  };
  // The connection on socket `fd`, admitted, has come in; the handle is its until closed().
  Connection* opened(int fd, const std::string& address);
  void closed(Connection* connection);
  // Its request's head is complete and a body of at most `bodyLimit` may follow.
  void headComplete(Connection* connection, size_t bodyLimit);
  // Its request is whole: what it does now is the server's, with no deadline.
  void requestComplete(Connection* connection);
  // Its answer is sent: it may stay for another request.
  void answered(Connection* connection);

  // Ends every connection past its deadline; how many it ended.
  size_t sweep();
  void setClock(Clock clock);
  size_t connectionsFrom(const std::string& address) const;

 private:
  void end(Connection& connection, const char* why);
  void note(const std::string& line);

  const GuardSettings settings_;
  mutable std::mutex mutex_;
  Clock clock_;
  std::unordered_map<Connection*, std::unique_ptr<Connection>> open_;
  std::map<std::string, unsigned> perAddress_;
  int64_t lastNote_ = -1000 * 1000;
  std::condition_variable stopping_;
  bool stop_ = false;
  std::thread sweeper_;
};
