// Test support lives in src/test_support: only tests and benchmarks include it.
// For tests of the drill's routines: the machine started on a headless host in
// a scratch folder, the program's variables as at program start, and typed
// input that runs out loudly instead of waiting for ever.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/headless/headless_host.h"
#include "host/headless/scratch_directory.h"
#include "machine/machine.h"
#include "machine/services_reset_inside.h"
#include "program/shell/program.h"

// Thrown from the host when the program waits for a key that nobody will type.
struct OutOfInput {};

class TestMachine : public ::testing::Test {
 protected:
  TestMachine() {
    startMachine(host);
    resetProgram();
    host.onRest = [](bool waitingForInput) {
      if (waitingForInput) throw OutOfInput{};
    };
  }
  ~TestMachine() override { machine::resetFiles(); }

  // Keys as a pupil types them: digits, letters and blanks, "\r" for Return, "\x1b" for ESC.
  void typeKeys(const std::string& keys) {
    for (const char c : keys) {
      if (c == '\r') host.typeKey(machine::HostKey::Return);
      else if (c == '\x1b') host.typeKey(machine::HostKey::Escape);
      else host.typeKey(machine::HostKey::Character, c);
    }
  }

  ScratchDirectory scratch;
  HeadlessHost host;
};
