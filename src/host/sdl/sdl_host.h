// The host for people: a window showing the 640 x 400 screen as large as it
// fits (layout.h), a strip beside it with the status (status_strip.h), the
// keyboard and mouse, and the beeper through the sound card. Drawn on SDL's
// software framebuffer, so it needs no GPU. F11 switches full screen, F12
// mutes, Shift+F12 hides the strip; these and the window's size are kept in
// the user's settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "desktop/settings.h"
#include "host/sdl/frame_scaler.h"
#include "host/sdl/layout.h"
#include "machine/host.h"
#include "machine/pass_schedule.h"
#include "program/status/program_status.h"

struct SDL_Window;
union SDL_Event;
class SdlAudio;

class SdlHost : public machine::Host {
 public:
  // Opens the window as the settings say; throws std::runtime_error with a
  // one-line reason when it cannot. With `remember`, the window's size, full
  // screen, strip and sound are written back to the user's settings as they change.
  SdlHost(const Settings& settings, bool remember);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Tells the user in a dialog why the program cannot start.
  static void showStartupProblem(const std::string& message);
  // The class folder the pupils' files go to, for the strip.
  void showClassFolder(const std::string& folder);

  bool showsFrames() const override { return true; }
  void present(const uint32_t* rgba) override;
  bool nextInput(machine::HostInput& input) override;
  uint64_t nowMs() override;
  void rest(bool waitingForInput) override;
  void playSound(const machine::SoundSegment& segment) override;
  machine::LocalTime localTime() override;
  void showStatus(const machine::HostStatus& status) override;

 private:
  void translate(const SDL_Event& event);
  void translateKey(const SDL_Event& event);
  bool windowKey(const SDL_Event& event);
  void translateText(const char* utf8);
  void translateClick(int x, int y);
  void toggleFullScreen();
  void redraw(bool onlyChanges);
  void redrawStrip();
  // The host's own timers: the end of a wrong digit's red strip, closing the
  // sound device after a silence. -1 when none is due.
  int msUntilHostTimer();
  void serveHostTimers();
  void restOneSlice();
  void saveSettingsNow();

  Settings savedSettings_;  // as read at the start or last saved: only what changes from it is written
  Settings settings_;
  std::string classFolder_;
  bool remember_;
  SDL_Window* window_ = nullptr;
  const uint32_t* frame_ = nullptr;  // the machine's last frame, valid until the next present
  FrameScaler scaler_;
  Layout layout_;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  ProgramStatus status_;  // the program's, as last shown
  uint64_t wrongSignalEndTicks_ = 0;
  // A key taken from its key event (GRPH with a key, a keypad digit): the text
  // event that may follow it is the same key and is dropped.
  bool dropNextText_ = false;
  std::deque<machine::HostInput> pending_;
  uint64_t startTicks_ = 0;
  uint64_t lastPumpTicks_ = 0;
  machine::PassSchedule passes_;  // told of every frame shown, sound queued and event taken
  std::unique_ptr<SdlAudio> audio_;
};
