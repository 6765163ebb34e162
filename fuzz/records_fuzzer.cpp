// A learner's files written by anyone: any bytes as the wrong-answer file and
// as a work file left behind, then a re-presentation (with a tile diagram of
// whatever problem comes first) and the viewer over them.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_machine.h"
#include "machine/services_reset_inside.h"
#include "program/drill/representation.h"
#include "program/shell/program.h"
#include "program/shell/viewer.h"

using namespace machine;

namespace {

void writeFile(const char* name, const uint8_t* data, size_t size) {
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void typeKeys(HeadlessHost& host, const std::string& keys) {
  for (const char c : keys) {
    if (c == '\r') host.typeKey(HostKey::Return);
    else if (c == '\x1b') host.typeKey(HostKey::Escape);
    else host.typeKey(HostKey::Character, c);
  }
}

template <typename Activity>
void runActivity(Activity activity) {
  try {
    activity();
  } catch (const OutOfInput&) {
  } catch (const RuntimeError&) {
  }
  resetFiles();
  resetKeyboard();
}

}  // namespace

// Byte 0: bit 0 keeps the old records (mode 1), bit 1 leaves a work file, bit 2
// asks for the tile diagram. Bytes 1 and 2: the length of the wrong-answer
// file's bytes that follow; the rest is the work file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HeadlessHost& host = fuzzHost();
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  const size_t wrongAnswers = std::min<size_t>(size - 3, static_cast<size_t>(data[1] | data[2] << 8));
  emptyFuzzFolder();
  writeFile("HDATA", data + 3, wrongAnswers);
  if (flags & 2) writeFile("BAIKAI", data + 3 + wrongAnswers, size - 3 - wrongAnswers);

  resetProgram();
  typeKeys(host, std::string(flags & 1 ? "1" : "0") + "\r" + (flags & 4 ? "\r" : "") + "\x1b");
  runActivity(representWrongAnswers);
  typeKeys(host, "\r  \r");
  runActivity(showWrongAnswers);
  return 0;
}
