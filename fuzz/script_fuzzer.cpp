// The script reader with any text: a script or a ScriptError, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/headless/script.h"

using namespace machine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const Script script = Script::parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const ScriptStep& step : script.steps())
      if (step.line <= 0) __builtin_trap();  // every step of a file knows its line
  } catch (const ScriptError& error) {
    if (error.line <= 0 || error.reason.empty()) __builtin_trap();
  }
  return 0;
}
