#include "machine/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace machine {

namespace {

using RealClock = std::chrono::steady_clock;

struct LockCommands {
  int attempt;  // takes the lock or fails at once
  int wait;     // waits for it
};

// Classic record locks belong to the process: two opens in one program share
// them, and closing either one drops both. Locks on the open file description
// have neither fault.
constexpr LockCommands ProcessLocks{F_SETLK, F_SETLKW};
#ifdef F_OFD_SETLKW
constexpr LockCommands DescriptionLocks{F_OFD_SETLK, F_OFD_SETLKW};
#else
constexpr LockCommands DescriptionLocks = ProcessLocks;
#endif

struct flock wholeFile(bool exclusive) {
  struct flock lock {};
  lock.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
  return lock;
}

bool heldElsewhere(int error) { return error == EACCES || error == EAGAIN; }

// The browser's C library names thread timers but has none; its files have no
// other holder to wait for anyway.
#if defined(F_OFD_SETLKW) && defined(SIGEV_THREAD_ID) && !defined(__EMSCRIPTEN__)
#define VELKORA_SLEEPING_LOCK_WAIT 1
#endif

#ifdef VELKORA_SLEEPING_LOCK_WAIT

// The wait sleeps in the kernel, which hands the lock over the moment its holder
// lets go, so many programs appending at once all get their turn. A tick of a
// timer of this thread breaks the sleep now and then, so the limit is kept.
constexpr long TickNanoseconds = 50'000'000;

void onTick(int) {}

int tickSignal() {
  static const int Signal = [] {
    struct sigaction action {};
    action.sa_handler = onTick;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the tick must end the sleeping call
    sigaction(SIGRTMIN, &action, nullptr);
    return SIGRTMIN;
  }();
  return Signal;
}

class TickTimer {
 public:
  TickTimer() {
    struct sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = tickSignal();
#ifdef sigev_notify_thread_id
    event.sigev_notify_thread_id = ::gettid();
#else
    event._sigev_un._tid = ::gettid();  // the C library names the field no other way
#endif
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    struct itimerspec period {};
    period.it_value.tv_nsec = TickNanoseconds;
    period.it_interval.tv_nsec = TickNanoseconds;
    running_ = ::timer_settime(timer_, 0, &period, nullptr) == 0;
    if (!running_) ::timer_delete(timer_);
  }
  ~TickTimer() {
    if (running_) ::timer_delete(timer_);
  }
  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;
  bool running() const { return running_; }

 private:
  timer_t timer_{};
  bool running_ = false;
};

// false when the limit passed; true when locked, or when no sleeping wait can
// be had here (the caller then asks again and again).
bool sleepForLock(int fd, struct flock& lock, int command, RealClock::time_point deadline, bool& slept) {
  TickTimer tick;
  slept = tick.running();
  if (!slept) return true;
  for (;;) {
    if (::fcntl(fd, command, &lock) == 0) return true;
    if (errno == EDEADLK) return false;
    if (errno != EINTR) return true;  // no lock to be had: go on as without one
    if (RealClock::now() >= deadline) return false;
  }
}

#endif

// Asks again and again, resting a little real time between two tries.
bool askForLock(int fd, struct flock& lock, int command, RealClock::time_point deadline) {
  for (;;) {
    if (::fcntl(fd, command, &lock) == 0) return true;
    if (errno != EINTR && !heldElsewhere(errno)) return true;
    if (RealClock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

bool lockWholeFile(int fd, bool exclusive, int limitMs) {
  const RealClock::time_point deadline = RealClock::now() + std::chrono::milliseconds(limitMs);
  struct flock lock = wholeFile(exclusive);
  LockCommands commands = DescriptionLocks;
  int result = ::fcntl(fd, commands.attempt, &lock);
  if (result != 0 && errno == EINVAL && commands.attempt != ProcessLocks.attempt) {
    // A system or file system without description locks still has the classic ones.
    commands = ProcessLocks;
    lock = wholeFile(exclusive);
    result = ::fcntl(fd, commands.attempt, &lock);
  }
  if (result == 0) return true;
  if (!heldElsewhere(errno) && errno != EINTR) return true;  // a file system without locks
#ifdef VELKORA_SLEEPING_LOCK_WAIT
  bool slept = false;
  const bool locked = sleepForLock(fd, lock, commands.wait, deadline, slept);
  if (slept) return locked;
#endif
  return askForLock(fd, lock, commands.attempt, deadline);
}

}  // namespace machine
