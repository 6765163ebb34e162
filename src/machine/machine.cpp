#include "machine/machine.h"

#include <cstdio>
#include <new>
#include <vector>

#include "machine/keyboard.h"
#include "machine/run_time.h"
#include "machine/screen.h"
#include "machine/services_reset_inside.h"

namespace machine {

namespace {

constexpr uint64_t FrameIntervalMs = 16;  // at most about 60 frames a second

struct MachineCore {
  Host* host = nullptr;
  uint64_t lastPresentMs = 0;
  bool presentedOnce = false;
  std::vector<uint32_t> frame = std::vector<uint32_t>(ScreenWidth * ScreenHeight);
};

MachineCore Core;

void takeHostInput() {
  HostInput input;
  while (Core.host->nextInput(input)) {
    switch (input.kind) {
      case HostInput::Kind::Quit: endProgram();
      case HostInput::Kind::Click:
        if (input.x >= 0 && input.x < ScreenWidth && input.y >= 0 && input.y < ScreenHeight)
          pushMouseClick({input.y / 16 + 1, input.x / 8 + 1});
        break;
      case HostInput::Kind::Typed:
        // Each character of the input method's text is one key of the buffer;
        // one the old keyboard could not type is kept as such, so that a line
        // typed with it can be refused instead of losing it without a word.
        for (const Utf8Character& character : utf8Characters(input.text)) {
          const char32_t c = character.codePoint;
          const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
          if (character.sjis.empty() || control) {
            pushKeyPress({Text(), false, c});
          } else {
            pushKeyPress({character.sjis, false});
          }
        }
        break;
      case HostInput::Kind::Key: {
        Text text;
        switch (input.key) {
          case HostKey::Character: text = Text::fromBytes(std::string(1, input.character)); break;
          case HostKey::Return: text = KeyText::Return; break;
          case HostKey::Escape: text = KeyText::Escape; break;
          case HostKey::Backspace: text = KeyText::Backspace; break;
          case HostKey::Tab: text = KeyText::Tab; break;
          case HostKey::Up: text = KeyText::Up; break;
          case HostKey::Down: text = KeyText::Down; break;
          case HostKey::Left: text = KeyText::Left; break;
          case HostKey::Right: text = KeyText::Right; break;
          case HostKey::Function:
            if (latchFunctionKey(input.function)) continue;
            text = KeyText::function(input.function);
            break;
        }
        pushKeyPress({text, input.graph, 0, input.offer});
        break;
      }
    }
  }
}

void presentIfDue(bool force) {
  if (!Core.host->showsFrames() || !screenChanged()) return;
  const uint64_t now = Core.host->nowMs();
  if (!force && Core.presentedOnce && now - Core.lastPresentMs < FrameIntervalMs) return;
  composeFrame(Core.frame.data());
  Core.host->present(Core.frame.data());
  Core.lastPresentMs = now;
  Core.presentedOnce = true;
}

// The poll point the run time serves.
void servePollPoint() {
  takeHostInput();
  servePendingEvents();
  presentIfDue(false);
}

// Nothing is drawn while the program waits, so a frame held back is shown now
// instead of at a later wake-up.
bool readyToWait() {
  if (inputWaiting() || timerRunning()) return false;
  presentIfDue(true);
  return true;
}

}  // namespace

void startMachine(Host& host) {
  Core = MachineCore{};
  Core.host = &host;
  startRunTime(host, PollPointService{servePollPoint, readyToWait});
  resetScreen();
  resetKeyboard();
  resetSound();
  resetFiles();
  resetEvents();
  resetForms();
  resetStatus();
}

void presentNow() { presentIfDue(true); }

ProgramRun runToEnd(const std::function<void()>& entry) {
  const auto failure = [](const RuntimeError& error) {
    reportRuntimeError(error);
    return ProgramRun{true, 1, error.what()};
  };
  try {
    entry();
    return {};
  } catch (const ProgramEnd& end) {
    return {false, end.status, {}};
  } catch (const RuntimeError& error) {
    return failure(error);
  } catch (const std::exception& error) {
    // A failure of C++ itself (memory exhausted, say): the pupil sees a message
    // of the run time's own, the raw text goes to standard error only.
    std::fprintf(stderr, "%s\n", error.what());
    const bool memory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    return failure(RuntimeError(memory ? RuntimeMessage::OutOfMemory : RuntimeMessage::InternalError));
  }
}

void reportRuntimeError(const RuntimeError& error) {
  // stdio rather than iostreams: the browser's page would carry all of their locales for this one line.
  std::fprintf(stderr, "%s\n", error.what());
  if (displayKind() == ScreenKind::Forms) setDisplayMode(1);
  if (cursorColumn() != 1) printText(Text(), End::LineEnd);
  setTextColour(7);
  printText(utf8ToSjis(error.what()), End::LineEnd);
  presentNow();
}

}  // namespace machine
