// For scenario tests: the whole program run by a script in a scratch folder,
// and ways to read the screen back by cells.
#pragma once

#include <string>

#include "host/headless/headless_host.h"
#include "host/headless/scratch_directory.h"
#include "host/headless/script.h"
#include "machine/screen.h"
#include "machine/sjis.h"
#include "program/shell/program.h"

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
  const size_t at = machine::textRow(row).find(machine::utf8ToSjis(utf8));
  return at == machine::Text::npos ? 0 : static_cast<int>(at) + 1;
}

// The row's text as UTF-8, the trailing blanks kept.
inline std::string rowUtf8(int row) { return machine::sjisToUtf8(machine::textRow(row)); }
