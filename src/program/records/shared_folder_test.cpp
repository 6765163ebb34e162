// Several programs on one class folder at once, as the velkora command runs:
// every wrong answer of every one of them is in the learner's file, whole.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless/scratch_directory.h"
#include "test_support/file_bytes.h"

namespace {

// A diagnostic test in which the pupil asks for the tile diagram `requests`
// times (each request a record, whatever the problem), then leaves.
std::string tileRequests(int requests) {
  std::string script = "idle\nkey GRPH+1\nidle\n";
  for (int i = 0; i < requests; ++i) script += "key RET\nidle\n";
  return script + "key ESC\nidle\nkey GRPH+E\nidle\n";
}

// Starts the velkora command on `script` in the current folder.
pid_t startVelkora(const std::string& script) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(VELKORA_BINARY, VELKORA_BINARY, "--headless", "--script", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

int exitStatus(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until `ready` holds, looking again at each change in the current
// folder: false when `child` ends first or a minute goes by without it.
bool waitForFolder(pid_t child, const std::function<bool()>& ready) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, ".", IN_MODIFY | IN_CREATE | IN_MOVED_TO) < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool found = false;
  while (!(found = ready()) && std::chrono::steady_clock::now() < deadline) {
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child)
      break;
    pollfd changes{watch, POLLIN, 0};
    if (::poll(&changes, 1, 100) > 0) {
      char events[4096];
      (void)::read(watch, events, sizeof events);
    }
  }
  ::close(watch);
  return found;
}

// Whole records of the drill's problems, each dated the headless host's day.
void expectWholeRecords(const std::string& bytes, size_t count) {
  ASSERT_EQ(bytes.size(), 14 * count);
  for (size_t at = 0; at < bytes.size(); at += 14) {
    EXPECT_EQ(bytes.substr(at, 10), "2000-01-01") << at;
    const int minuend = static_cast<unsigned char>(bytes[at + 10]) | static_cast<unsigned char>(bytes[at + 11]) << 8;
    const int subtrahend = static_cast<unsigned char>(bytes[at + 12]) | static_cast<unsigned char>(bytes[at + 13]) << 8;
    EXPECT_TRUE(subtrahend >= 100 && subtrahend < minuend && minuend <= 999) << minuend << " - " << subtrahend;
  }
}

class ProgramsAtOnce : public testing::TestWithParam<int> {};

TEST_P(ProgramsAtOnce, AppendingToOneLearnersFileLoseNothing) {
  constexpr int Requests = 150;
  ScratchDirectory folder;
  std::ofstream("requests.script") << tileRequests(Requests);
  std::vector<pid_t> programs;
  for (int i = 0; i < GetParam(); ++i) programs.push_back(startVelkora("requests.script"));
  for (const pid_t program : programs) EXPECT_EQ(exitStatus(program), 0);
  expectWholeRecords(readFile("HDATA"), static_cast<size_t>(GetParam()) * Requests);
}

INSTANTIATE_TEST_SUITE_P(SharedFolder, ProgramsAtOnce, testing::Values(2, 4, 8),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Programs";
                         });

// One program ends a re-presentation that started afresh, which puts a new
// wrong-answer file in place of the old one, while others append to it: the
// old records go, every new one stays.
TEST(SharedFolder, AppendsWhileAReRepresentationEndsLoseNothing) {
  // The others go on appending for longer than the problems run.
  constexpr int Records = 300;
  constexpr int Requests = 600;
  ScratchDirectory folder;
  const std::string oldRecord("2023-10-10\xFC\x02\x87\x02", 14);  // 764 - 647
  std::string old;
  for (int k = 0; k < Records; ++k) old += oldRecord;
  std::ofstream("HDATA", std::ios::binary) << old;
  // Mode 0; a wrong ones digit on the first problem, then every problem right.
  std::string answers = "idle\nkey GRPH+3\nidle\nkey 0\nidle\nkey RET\nidle\nkey 0\n";
  for (int k = 0; k < Records; ++k) answers += "idle\nkey 7 1 1\n";
  std::ofstream("representation.script") << answers << "idle\nkey GRPH+E\nidle\n";
  std::ofstream("requests.script") << tileRequests(Requests);

  const pid_t representation = startVelkora("representation.script");
  // The wrong digit's record shows that the copy is done and the problems run.
  const bool copied =
      waitForFolder(representation, [&] { return std::filesystem::file_size("HDATA") >= old.size() + 14; });
  if (!copied) ::kill(representation, SIGKILL);
  ASSERT_TRUE(copied) << "the re-presentation ended or stalled before its first record";
  const pid_t others[] = {startVelkora("requests.script"), startVelkora("requests.script")};
  EXPECT_EQ(exitStatus(representation), 0);
  for (const pid_t program : others) EXPECT_EQ(exitStatus(program), 0);
  const std::string bytes = readFile("HDATA");
  expectWholeRecords(bytes, 1 + 2 * Requests);
  EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
}

}  // namespace
