// Work on many items shared out among a few processes, for the simulated
// pupils: the drill's run keeps its state in one process, so each pupil's
// tests are played in a process of their own share.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>

// Runs `work` on items 0 to count - 1, `jobs` processes at a time, each with
// every jobs-th item; true when every item's work was.
inline bool inProcesses(size_t count, int jobs, const std::function<bool(size_t)>& work) {
  const auto share = [&](size_t first) {
    bool good = true;
    for (size_t i = first; i < count && good; i += static_cast<size_t>(jobs)) good = work(i);
    return good;
  };
  if (jobs == 1) return share(0);
  std::vector<pid_t> children;
  for (int j = 0; j < jobs; ++j) {
    std::cout << std::flush;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) std::_Exit(share(static_cast<size_t>(j)) ? 0 : 1);
    children.push_back(child);
  }
  bool good = true;
  for (const pid_t child : children) {
    int status = 0;
    good = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && good;
  }
  return good;
}
