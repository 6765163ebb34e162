// The connection guard on real sockets with a clock of the test's own: what
// each connection owes and by when, the bound of each address, and room made
// when the server is nearly full. A connection the guard ends reads as closed
// by the other end of its socket.
#include "server/connection_guard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket pair: the server's end goes to the guard, the client's shows whether it was ended.
struct Pair {
  Pair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
  ~Pair() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  bool ended() const {
    pollfd client{fds[1], POLLIN, 0};
    return ::poll(&client, 1, 0) == 1 && (client.revents & (POLLIN | POLLHUP)) != 0;
  }
  int fds[2] = {-1, -1};
};

class ConnectionGuarding : public ::testing::Test {
 protected:
  ConnectionGuard::Connection* open(ConnectionGuard& guard, Pair& pair, const std::string& address = "192.0.2.7") {
    if (!guard.admit(address)) return nullptr;
    return guard.opened(pair.fds[0], address);
  }
  ConnectionGuard guard{GuardSettings{}};
  int64_t now = 0;
  void SetUp() override {
    guard.setClock([this] { return now; });
  }
};

TEST_F(ConnectionGuarding, EachConnectionIsEndedWhenWhatItOwesIsLate) {
  constexpr int64_t SyncBodyMs = ConnectionGuard::BodyMs + 16 * 1000;  // a body of 1 MiB at most
  struct Case {
    const char* what;
    std::function<void(ConnectionGuard::Connection*)> step;  // done at time 0
    int64_t deadline;                                        // -1: never
  } cases[] = {
      {"a head not complete", [](auto*) {}, ConnectionGuard::HeadMs},
      {"a body not complete", [&](auto* c) { guard.headComplete(c, 1 << 20); }, SyncBodyMs},
      {"a request the server works on",
       [&](auto* c) {
         guard.headComplete(c, 0);
         guard.requestComplete(c);
       },
       -1},
      {"kept alive after its answer",
       [&](auto* c) {
         guard.headComplete(c, 0);
         guard.requestComplete(c);
         guard.answered(c);
       },
       ConnectionGuard::KeptAliveMs},
  };
  for (const Case& c : cases) {
    now = 0;
    Pair pair;
    ConnectionGuard::Connection* connection = open(guard, pair);
    ASSERT_NE(connection, nullptr) << c.what;
    c.step(connection);
    const int64_t before = c.deadline < 0 ? 3600 * 1000 : c.deadline - 1;
    now = before;
    EXPECT_EQ(guard.sweep(), 0u) << c.what;
    EXPECT_FALSE(pair.ended()) << c.what;
    if (c.deadline >= 0) {
      now = c.deadline;
      EXPECT_EQ(guard.sweep(), 1u) << c.what;
      EXPECT_TRUE(pair.ended()) << c.what;
      EXPECT_EQ(guard.sweep(), 0u) << c.what << ": ended once";
    }
    guard.closed(connection);
  }
}

TEST_F(ConnectionGuarding, AnAddressHoldsItsBoundAndNoMoreUnlessItIsATrustedProxyOrUnbounded) {
  struct Case {
    const char* what;
    GuardSettings settings;
    size_t admitted;
  } cases[] = {
      {"the default", GuardSettings{}, 64},
      {"a bound of its own", GuardSettings{4000, 10, {}}, 10},
      {"no bound: a school behind one address", GuardSettings{4000, 0, {}}, 100},
      {"a trusted proxy", GuardSettings{4000, 10, {"192.0.2.7"}}, 100},
  };
  for (const Case& c : cases) {
    ConnectionGuard bounded(c.settings);
    size_t admitted = 0;
    for (int i = 0; i < 100; ++i) admitted += bounded.admit("192.0.2.7") ? 1 : 0;
    EXPECT_EQ(admitted, c.admitted) << c.what;
    EXPECT_TRUE(bounded.admit("192.0.2.8")) << c.what << ": another address";
  }
  // A closed connection gives its place back.
  ConnectionGuard bounded(GuardSettings{4000, 1, {}});
  Pair first, second;
  ConnectionGuard::Connection* held = open(bounded, first);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(open(bounded, second), nullptr);
  bounded.closed(held);
  EXPECT_EQ(bounded.connectionsFrom("192.0.2.7"), 0u);
  EXPECT_NE(open(bounded, second), nullptr);
}

TEST_F(ConnectionGuarding, ANearlyFullServerEndsAnIdleConnectionForANewOne) {
  ConnectionGuard full(GuardSettings{ConnectionGuard::Headroom + 4, 0, {}});
  full.setClock([this] { return now; });
  const auto answeredNow = [&](ConnectionGuard::Connection* c) {
    full.headComplete(c, 0);
    full.requestComplete(c);
    full.answered(c);
  };
  Pair busy, idleLong, idleShort, fresh;
  ConnectionGuard::Connection* working = open(full, busy);
  full.headComplete(working, 0);
  full.requestComplete(working);
  for (Pair* pair : {&idleLong, &idleShort}) {
    now += 1000;
    answeredNow(open(full, *pair));
  }
  now += 1000;
  ConnectionGuard::Connection* first = open(full, fresh);
  // Four open of Headroom + 4: the next one ends a connection that never sent
  // a whole request before any that was answered, though that waited longer.
  Pair newcomer;
  ConnectionGuard::Connection* second = open(full, newcomer);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(fresh.ended());
  EXPECT_FALSE(idleLong.ended());
  full.closed(first);
  // With none such left, the one answered longest ago; never one the server works on.
  now += 1000;
  answeredNow(second);
  Pair last;
  EXPECT_NE(open(full, last), nullptr);
  EXPECT_TRUE(idleLong.ended());
  EXPECT_FALSE(idleShort.ended());
  EXPECT_FALSE(newcomer.ended());
  EXPECT_FALSE(busy.ended());
}

}  // namespace
