/*
 * Drives the program from one shared core. Each poll first drains the host's input into the
 * keyboard buffer and a queue of clicks, then serves events, then presents the screen if a frame
 * is due; passes add a rest for the host, and delays are made of passes. startMachine has to come
 * first, since the host pointer is null until then. A quit from the host leaves the poll as an
 * exception, so whatever code was waiting is unwound.
 */
#include "platform/machine.h"

#include <deque>
#include <iostream>
#include <vector>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/services_reset.h"

namespace {

constexpr uint64_t FrameIntervalMs = 16;  // at most about 60 frames a second

struct MachineCore {
  Host* host = nullptr;
  uint64_t lastPresentMs = 0;
  bool presentedOnce = false;
  std::deque<CellClick> clicks;
  std::vector<uint32_t> frame = std::vector<uint32_t>(ScreenWidth * ScreenHeight);
};

MachineCore Core;

void takeHostInput() {
  HostInput input;
  while (Core.host->nextInput(input)) {
    switch (input.kind) {
      case HostInput::Kind::Quit:
        endProgram();
      case HostInput::Kind::Click:
        // Pixels become cells counted from 1, each 8 wide and 16 high: x 17, y 40 gives row 3,
        // column 3. A click outside the screen is dropped.
        if (input.x >= 0 && input.x < ScreenWidth && input.y >= 0 && input.y < ScreenHeight)
          Core.clicks.push_back({input.y / 16 + 1, input.x / 8 + 1});
        break;
      case HostInput::Kind::Typed: {
        // Each character of the input method's text is one key of the buffer.
        const Text sjis = utf8ToSjis(input.text);
        for (size_t i = 0; i < sjis.size();) {
          // A lead byte that ends the text has no second byte and goes in alone, as a key of one
          // byte.
          const size_t width = isSjisLeadByte(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size() ? 2 : 1;
          pushKeyPress({sjis.substr(i, width), false});
          i += width;
        }
        break;
      }
      case HostInput::Kind::Key: {
        Text text;
        switch (input.key) {
          case HostKey::Character: text = Text(1, input.character); break;
          case HostKey::Return: text = KeyText::Return; break;
          case HostKey::Escape: text = KeyText::Escape; break;
          case HostKey::Backspace: text = KeyText::Backspace; break;
          case HostKey::Tab: text = KeyText::Tab; break;
          case HostKey::Up: text = KeyText::Up; break;
          case HostKey::Down: text = KeyText::Down; break;
          case HostKey::Left: text = KeyText::Left; break;
          case HostKey::Right: text = KeyText::Right; break;
          case HostKey::Function:
            // A latched function key puts nothing into the buffer; continue goes straight to the
            // next input of the while loop.
            if (latchFunctionKey(input.function)) continue;
            text = KeyText::function(input.function);
            break;
        }
        pushKeyPress({text, input.graph});
        break;
      }
    }
  }
}

void presentIfDue(bool force) {
  if (!Core.host->showsFrames() || !screenChanged()) return;
  const uint64_t now = Core.host->nowMs();
  // The first frame never waits, as lastPresentMs holds no real time before it.
  if (!force && Core.presentedOnce && now - Core.lastPresentMs < FrameIntervalMs) return;
  composeFrame(Core.frame.data());
  Core.host->present(Core.frame.data());
  Core.lastPresentMs = now;
  Core.presentedOnce = true;
}

}  // namespace

void startMachine(Host& host) {
  // Replacing the whole core drops clicks and frame times left by an earlier start. Only the
  // host's address is kept, so the host must outlive its use here.
  Core = MachineCore{};
  Core.host = &host;
  resetScreen();
  resetKeyboard();
  resetSound();
  resetFiles();
  resetEvents();
  resetForms();
}

Host& machineHost() { return *Core.host; }

void poll() {
  takeHostInput();
  servePendingEvents();
  presentIfDue(false);
}

void pass() {
  poll();
  Core.host->rest(false);
}

void idlePass() {
  poll();
  Core.host->rest(!keyWaiting() && Core.clicks.empty());
}

void delayMs(int milliseconds) {
  // A zero or negative delay counts as 0 and still makes one pass, because the clock is tested
  // after the pass.
  const uint64_t end = Core.host->nowMs() + static_cast<uint64_t>(milliseconds > 0 ? milliseconds : 0);
  do pass();
  while (Core.host->nowMs() < end);
}

double nowSeconds() { return static_cast<double>(Core.host->nowMs()) / 1000.0; }

void presentNow() { presentIfDue(true); }

bool takeMouseClick(CellClick& click) {
  if (Core.clicks.empty()) return false;
  click = Core.clicks.front();
  Core.clicks.pop_front();
  return true;
}

void endProgram() { throw ProgramEnd{0}; }

void runtimeError(const std::string& utf8Message) { throw RuntimeError(utf8Message); }

void reportRuntimeError(const RuntimeError& error) {
  std::cerr << error.what() << std::endl;
  // The message is printed as text, so the forms display is left first; a half-written line is
  // then ended, so that the message starts in column 1.
  if (displayKind() == ScreenKind::Forms) setDisplayMode(1);
  if (cursorColumn() != 1) printText("", End::LineEnd);
  setTextColour(7);
  printText(utf8ToSjis(error.what()), End::LineEnd);
  presentNow();
}
