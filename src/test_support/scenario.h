// For scenario tests: the whole program run by a script in a scratch folder,
// ways to read the screen back by cells, and a check that an activity left no
// file channel open.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "drill/problem.h"
#include "host/headless/headless_host.h"
#include "host/headless/scratch_directory.h"
#include "host/headless/script.h"
#include "platform/screen.h"
#include "platform/sjis.h"
#include "records/wrong_answer_file.h"
#include "shell/program.h"

// Runs the whole drill from start-up under `script` on `host`.
inline ScriptResult runDrill(const Script& script, HeadlessHost& host) {
  return runScript(script, host, ScriptedProgram{resetProgram, runProgram});
}

struct Scenario {
  ScratchDirectory folder;
  HeadlessHost host;
  ScriptResult run(const Script& script) { return runDrill(script, host); }
};

// The column (from 1) at which `utf8` stands in the row, 0 when it is not there.
inline int columnOf(int row, const std::string& utf8) {
  const size_t at = textRow(row).find(utf8ToSjis(utf8));
  return at == Text::npos ? 0 : static_cast<int>(at) + 1;
}

// The row's text as UTF-8, the trailing blanks kept.
inline std::string rowUtf8(int row) { return sjisToUtf8(textRow(row)); }

// Records in the current learner's wrong-answer file, 0 when it has none.
inline uintmax_t recordsOfTheLearner() {
  std::error_code absent;
  const uintmax_t size = std::filesystem::file_size(sjisToUtf8(wrongAnswerFileName()), absent);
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
        host.typeKey(HostKey::Character, static_cast<char>('0' + (right + 1) % 10));
        host.typeKey(HostKey::Escape);
      })
      .idle()
      .check([before] { EXPECT_EQ(recordsOfTheLearner(), *before + 1) << "the next wrong answer was not written"; });
}
