// The learner entry with any typed text: a name is taken only when it names
// a file in the folder, cut on a character boundary, and a wrong answer then
// lands in that one file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_machine.h"
#include "machine/files.h"
#include "machine/screen.h"
#include "machine/services_reset_inside.h"
#include "machine/sjis.h"
#include "program/problem/problem.h"
#include "program/records/learner.h"
#include "program/records/wrong_answer_file.h"
#include "program/screens/learner_entry.h"
#include "program/shell/program.h"

using namespace machine;

namespace {

// "\n" is Return, "\b" Backspace, "\t" Tab; every other byte is typed text, as
// an input method hands it over (any bytes, not only UTF-8).
void typeInput(HeadlessHost& host, const uint8_t* data, size_t size) {
  std::string text;
  const auto flush = [&] {
    if (!text.empty()) host.typeText(text);
    text.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n' || c == '\b' || c == '\t') {
      flush();
      host.typeKey(c == '\n' ? HostKey::Return : c == '\b' ? HostKey::Backspace : HostKey::Tab);
    } else {
      text += c;
    }
  }
  flush();
  // A name that is taken in the end, should every line before be refused.
  host.typeKey(HostKey::Return);
  host.typeText("OK");
  host.typeKey(HostKey::Return);
}

bool endsInsideACharacter(const std::array<char, LearnerNameLength>& field) {
  for (size_t i = 0; i < field.size(); ++i)
    if (isSjisLeadByte(static_cast<unsigned char>(field[i])) && ++i == field.size()) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HeadlessHost& host = fuzzHost();
  emptyFuzzFolder();
  resetProgram();
  resetKeyboard();
  setDisplayMode(1);
  typeInput(host, data, size);
  try {
    enterLearner();
  } catch (const OutOfInput&) {
    return 0;  // every line was refused and the last one too: nothing taken
  }
  if (endsInsideACharacter(Learner.LearnerName)) __builtin_trap();
  if (characterNoFileNameHolds(Learner.LearnerName)) __builtin_trap();
  Problem.Minuend = 764;
  Problem.Subtrahend = 647;
  if (appendWrongAnswer()) __builtin_trap();  // a name that was taken must name a file
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    ++files;
    if (entry.path().filename().string().rfind("HDATA", 0) != 0 || !entry.is_regular_file()) __builtin_trap();
  }
  if (files != 1) __builtin_trap();
  resetFiles();
  return 0;
}
