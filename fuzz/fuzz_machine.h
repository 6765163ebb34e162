// For the fuzzers: the machine started once on a headless host, in a folder of
// its own, and typed input that runs out loudly instead of waiting for ever.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/headless/headless_host.h"
#include "machine/machine.h"

// Thrown from the host when the program waits for a key that nobody will type.
struct OutOfInput {};

// Never destroyed: libFuzzer ends the process without unwinding.
inline HeadlessHost& fuzzHost() {
  static HeadlessHost* host = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "velkora-fuzz-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    std::filesystem::current_path(folder);
    auto* started = new HeadlessHost;
    started->keepSoundLog(false);
    startMachine(*started);
    started->onRest = [](bool waitingForInput) {
      if (waitingForInput) throw OutOfInput{};
    };
    return started;
  }();
  return *host;
}

// Removes whatever the last input left in the folder.
inline void emptyFuzzFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
}
