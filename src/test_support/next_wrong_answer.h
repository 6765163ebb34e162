// For scenario tests: a check, run from the menu, that the activity before left
// no file channel open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "machine/sjis.h"
#include "program/problem/problem.h"
#include "program/records/learner.h"

// Records in the current learner's wrong-answer file, 0 when it has none.
inline uintmax_t recordsOfTheLearner() {
  std::error_code absent;
  const uintmax_t size = std::filesystem::file_size(machine::sjisToUtf8(wrongAnswerFileName()), absent);
  return absent ? 0 : size / 14;
}

// From the menu: a diagnostic test with one wrong ones digit, then ESC. The
// wrong answer must reach the learner's file, which it cannot when something
// before left a file channel open.
inline Script& thenAWrongAnswerIsWritten(Script& script, HeadlessHost& host) {
  auto before = std::make_shared<uintmax_t>(0);
  return script.idle()
      .check([before] { *before = recordsOfTheLearner(); })
      .key("GRPH+1")
      .idle()
      .check([&host] {
        const int right = (Problem.Minuend - Problem.Subtrahend) % 10;
        host.typeKey(machine::HostKey::Character, static_cast<char>('0' + (right + 1) % 10));
        host.typeKey(machine::HostKey::Escape);
      })
      .idle()
      .check([before] { EXPECT_EQ(recordsOfTheLearner(), *before + 1) << "the next wrong answer was not written"; });
}
