// A simulated pupil who takes a whole diagnostic test through the headless run:
// in each column the first digit is the one a catalogued error predicts (or
// the right one, for a pupil without an error), now and then a slip instead,
// and the right digit on the retry. For the diagnosis's tests and measurements.
#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "machine/screen.h"
#include "program/problem/problem.h"
#include "teacher/catalogue.h"
#include "test_support/scenario.h"

struct SimulatedPupil {
  std::string learner;                    // typed at the menu's name entry; empty for none
  const CatalogueEntry* error = nullptr;  // none: a pupil who knows the procedure
  // A second error, followed in the columns where the first writes the right digit.
  const CatalogueEntry* also = nullptr;
  double follows = 1.0;    // the share of problems on which the error is followed
  double slipRate = 0.05;  // the chance of a random wrong first digit in a column
  int escAfter = 0;        // leaves the test with ESC after this many problems; 0 never
  unsigned seed = 1;
  machine::LocalTime start{2024, 4, 8, 9, 0, 0, 0};  // the pools are built at these seconds
};

// The keys the pupil types for a problem, ones first: each column's first
// digit, and after a wrong one the right one.
inline std::string pupilKeys(const SimulatedPupil& pupil, const Subtraction& problem, std::mt19937& random) {
  const Digits right = correctDigits(problem);
  // A pupil who always follows draws nothing here, so that their slips stay as they were.
  const bool follows =
      pupil.error && (pupil.follows >= 1 || std::uniform_real_distribution<double>(0, 1)(random) < pupil.follows);
  Digits predicted = follows ? pupil.error->predict(problem) : right;
  if (pupil.also) {
    const Digits second = pupil.also->predict(problem);
    for (size_t c = 0; c < 3; ++c)
      if ((!isPrediction(predicted[c]) || predicted[c] == right[c]) && isPrediction(second[c]))
        predicted[c] = second[c];
  }
  std::string keys;
  for (size_t c = 0; c < 3; ++c) {
    int first = isPrediction(predicted[c]) ? predicted[c] : right[c];
    if (std::uniform_real_distribution<double>(0, 1)(random) < pupil.slipRate) {
      const int other = std::uniform_int_distribution<int>(1, 9)(random);
      first = (first + other) % 10;  // any digit but the intended one
    }
    keys += static_cast<char>('0' + first);
    if (first != right[c]) keys += static_cast<char>('0' + right[c]);
  }
  return keys;
}

// The script of one test from program start: the learner is entered at the
// menu, the test started, and every problem answered. `before` runs once the
// menu stands; `pupil`, `host` and `random` must outlive the run.
inline Script simulatedTestScript(
    const SimulatedPupil& pupil, HeadlessHost& host, std::mt19937& random, std::function<void()> before = [] {}) {
  Script script;
  machine::LocalTime beforeStart = pupil.start;
  beforeStart.second = 0;
  script.clock(beforeStart).idle().check(before);
  if (!pupil.learner.empty()) script.key("GRPH+N").idle().type(pupil.learner).key("RET").idle();
  // The pools are built after the calibration's second.
  script.key("GRPH+1").wait(0.7).clock(pupil.start);
  const int problems = pupil.escAfter > 0 ? pupil.escAfter : 100;
  for (int i = 0; i < problems; ++i) {
    script.idle().check([&host, &pupil, &random] {
      if (machine::displayKind() == machine::ScreenKind::Forms) return;  // the test is over
      for (const char key : pupilKeys(pupil, Problem.subtraction(), random))
        host.typeKey(machine::HostKey::Character, key);
    });
  }
  if (pupil.escAfter > 0) script.idle().key("ESC").idle();
  return script.idle();
}

// Seconds at which the first test after start-up reaches 99 problems.
inline std::vector<int> fullTestSeconds() {
  const std::vector<int> early = {4, 6, 7, 11, 12, 16, 22, 30, 33, 34, 39, 42, 43, 45, 54, 56};
  std::vector<int> seconds;
  for (int s = 0; s < 60; ++s)
    if (std::find(early.begin(), early.end(), s) == early.end()) seconds.push_back(s);
  return seconds;
}

// Plays one test from program start in the current folder.
inline ScriptResult playSimulatedTest(const SimulatedPupil& pupil, HeadlessHost& host) {
  std::mt19937 random(pupil.seed);
  return runDrill(simulatedTestScript(pupil, host, random), host);
}
