#include "host/web/web_host.h"

#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "machine/machine.h"
#include "machine/screen.h"
#include "page_numbers.h"  // PageKeys and PageInputKinds, made from page_velkora.js
#include "program/status/program_status.h"

using namespace machine;

namespace {

// The folder the page mounts and keeps in IndexedDB (page_store.js).
constexpr const char* ClassFolder = "/class";

// clang-format off
EM_JS(void, pagePresent, (const uint8_t* rgba, int length), {
  Velkora.page.present(HEAPU8.subarray(rgba, rgba + length));
});

// Takes the page's next input into fields (kind, key, character, function,
// graph, x, y, the keypad offer a tap was made on); returns the byte length
// of its text, or -1 when none waits.
EM_JS(int, pageTakeInput, (int* fields), {
  return Velkora.page.takeInput(HEAP32.subarray(fields >> 2, (fields >> 2) + 8));
});

EM_JS(void, pageTakeInputText, (char* buffer, int size), {
  stringToUTF8(Velkora.page.takenText, buffer, size);
});

// Resolves when input comes or after `milliseconds`, whichever is first.
EM_ASYNC_JS(void, pageWaitForInput, (int milliseconds), {
  await Velkora.page.waitForInput(milliseconds);
});

EM_JS(void, pagePlaySound, (double startMs, double frequency, double lengthSeconds, int lane), {
  Velkora.page.sound.queue(startMs, frequency, lengthSeconds, lane);
});

EM_JS(void, pageLocalTime, (int* fields), {
  const now = new Date();
  HEAP32.set([now.getFullYear(), now.getMonth() + 1, now.getDate(), now.getHours(), now.getMinutes(),
              now.getSeconds(), Math.floor(now.getMilliseconds() / 10)], fields >> 2);
});

// keys: a line for each key the screen takes, "key character function graph" and a tab before its label.
// The class server's store fetches a learner's files before the program goes on.
EM_ASYNC_JS(void, pageShowStatus, (const char* learner, const char* recordFile, int problem, int wrongDigits, const char* keys,
                                   int keysOffer, int answerLogKept), {
  const status = [UTF8ToString(learner), UTF8ToString(recordFile), problem, wrongDigits, UTF8ToString(keys)];
  Velkora.page.showStatus(status[0], status[1], status[2], status[3], status[4], keysOffer, answerLogKept !== 0);
  if (Velkora.store.statusShown) await Velkora.store.statusShown(status[0], status[1], status[2], status[3], status[4]);
});

EM_JS(void, pageExpectText, (int expected), {
  Velkora.page.expectText(expected !== 0);
});

EM_JS(void, pageProgramStopped, (const char* utf8Reason), {
  Velkora.page.programStopped(UTF8ToString(utf8Reason));
});

EM_JS(void, pageProgramStarts, (), {
  Velkora.page.programStarts();
});
// clang-format on

// The reasons the page shows when the program has stopped.
constexpr const char* Ended = "ended";
constexpr const char* Failed = "failed";

void waitForAnyKeyOrTap(Host& host) {
  HostInput input;
  while (!host.nextInput(input)) host.rest(true);
}

}  // namespace

WebHost::WebHost() : startMs_(emscripten_get_now()), frame_(static_cast<size_t>(ScreenWidth) * ScreenHeight * 4) {}

void WebHost::present(const uint32_t* rgba) {
  for (size_t i = 0; i < static_cast<size_t>(ScreenWidth) * ScreenHeight; ++i) {
    const uint32_t pixel = rgba[i];
    frame_[i * 4] = static_cast<uint8_t>(pixel >> 24);
    frame_[i * 4 + 1] = static_cast<uint8_t>(pixel >> 16);
    frame_[i * 4 + 2] = static_cast<uint8_t>(pixel >> 8);
    frame_[i * 4 + 3] = static_cast<uint8_t>(pixel);
  }
  pagePresent(frame_.data(), static_cast<int>(frame_.size()));
  lastActivityMs_ = emscripten_get_now();
  passes_.activity(lastActivityMs_);
}

bool WebHost::nextInput(HostInput& input) {
  std::array<int, 8> fields{};
  const int textLength = pageTakeInput(fields.data());
  if (textLength < 0) return false;
  input = HostInput{};
  input.kind = PageInputKinds.at(static_cast<size_t>(fields[0]));
  input.key = PageKeys.at(static_cast<size_t>(fields[1]));
  input.character = static_cast<char>(fields[2]);
  input.function = fields[3];
  input.graph = fields[4] != 0;
  input.x = fields[5];
  input.y = fields[6];
  input.offer = fields[7];
  if (textLength > 0) {
    std::string text(static_cast<size_t>(textLength) + 1, '\0');
    pageTakeInputText(text.data(), static_cast<int>(text.size()));
    text.pop_back();
    input.text = text;
  }
  lastActivityMs_ = emscripten_get_now();
  passes_.activity(lastActivityMs_);
  return true;
}

uint64_t WebHost::nowMs() { return static_cast<uint64_t>(emscripten_get_now() - startMs_); }

// A pass gives the browser its slice on the schedule of pass_schedule.h. While the
// program only waits for input it sleeps until input comes: in short naps just
// after input or a frame, so that a frame held back by the frame rate follows
// soon, and once all is quiet in long ones that only input cuts short, so
// that an open menu costs next to nothing.
void WebHost::rest(bool waitingForInput) {
  constexpr double LivelyMs = 250;
  constexpr int ShortNapMs = 16;
  constexpr int LongNapMs = 1000;
  const double now = emscripten_get_now();
  if (waitingForInput) {
    pageWaitForInput(now - lastActivityMs_ < LivelyMs ? ShortNapMs : LongNapMs);
    return;
  }
  emscripten_sleep(static_cast<unsigned>(std::max(0.0, passes_.wakeAfterSlice(now) - now)));
}

// The page schedules sound on its own clock (performance.now), which the host's counts from startMs_.
void WebHost::playSound(const SoundSegment& segment) {
  pagePlaySound(startMs_ + segment.startSeconds * 1000, segment.frequency, segment.lengthSeconds,
                static_cast<int>(segment.lane));
}

LocalTime WebHost::localTime() {
  std::array<int, 7> fields{};
  pageLocalTime(fields.data());
  return LocalTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
}

void WebHost::showStatus(const HostStatus& shown) {
  const ProgramStatus& status = programStatusOf(shown);
  std::string keys;
  for (const HostOfferedKey& key : shown.keys) {
    const auto number = std::find(PageKeys.begin(), PageKeys.end(), key.key) - PageKeys.begin();
    keys += std::to_string(number) + ' ' + std::to_string(static_cast<unsigned char>(key.character)) + ' ' +
            std::to_string(key.function) + ' ' + (key.graph ? '1' : '0') + '\t' + key.label + '\n';
  }
  pageShowStatus(status.learner.c_str(), status.recordFile.c_str(), status.problem, status.wrongDigits, keys.c_str(),
                 shown.keysOffer, status.answerLogKept ? 1 : 0);
}

void WebHost::expectText(bool expected) { pageExpectText(expected ? 1 : 0); }

void runOnPage(const PageProgram& program) {
  WebHost host;
  if (::chdir(ClassFolder) != 0) std::terminate();  // the page mounts it before main
  for (;;) {
    startMachine(host);
    program.reset();
    pageProgramStarts();
    pageProgramStopped(runToEnd(program.run).failed ? Failed : Ended);
    waitForAnyKeyOrTap(host);
  }
}
