// The host of the browser page: the 640 x 400 screen on a canvas, the keyboard,
// the mouse, touch and an on-screen keypad, the beeper through Web Audio and the
// class folder kept in the browser's IndexedDB. The program's single thread
// yields to the browser whenever it rests (ASYNCIFY), so the page stays
// responsive through every busy loop. The page itself (page.html, page.js)
// does the browser's side; like every host this one includes nothing of the
// program's folders but the program's status, and the program's entry is
// handed to it (runOnPage).
#pragma once

#include <cstdint>
#include <vector>

#include "machine/host.h"
#include "machine/pass_schedule.h"

class WebHost : public machine::Host {
 public:
  WebHost();

  bool showsFrames() const override { return true; }
  void present(const uint32_t* rgba) override;
  bool nextInput(machine::HostInput& input) override;
  uint64_t nowMs() override;
  void rest(bool waitingForInput) override;
  void playSound(const machine::SoundSegment& segment) override;
  machine::LocalTime localTime() override;
  void showStatus(const machine::HostStatus& status) override;
  void expectText(bool expected) override;

 private:
  double startMs_ = 0;
  machine::PassSchedule passes_;  // told of every input and frame
  double lastActivityMs_ = 0;     // the last input or frame
  std::vector<uint8_t> frame_;    // the frame as the canvas takes it: R, G, B, A bytes
};

// The program the page runs: `reset` puts its variables into their state at
// program start, `run` runs it until it ends (or throws ProgramEnd).
struct PageProgram {
  void (*reset)() = nullptr;
  void (*run)() = nullptr;
};

// Runs the program on the page for as long as the page is open, in the class
// folder that the page keeps in IndexedDB. When the program ends, or stops on
// a run-time error, the page says so and starts it again on the next key or tap.
[[noreturn]] void runOnPage(const PageProgram& program);
