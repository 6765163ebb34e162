// The host for people: a window showing the 640 x 400 screen scaled by a whole
// factor with sharp pixels, the keyboard and mouse, and the beeper through the
// sound card. Drawn on SDL's software framebuffer, so it needs no GPU.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/host.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
class SdlAudio;

class SdlHost : public Host {
 public:
  // Opens the window; throws std::runtime_error with the reason when it cannot.
  SdlHost();
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  bool showsFrames() const override { return true; }
  void present(const uint32_t* rgba) override;
  bool nextInput(HostInput& input) override;
  uint64_t nowMs() override;
  void rest(bool waitingForInput) override;
  void playSound(const SoundSegment& segment) override;
  LocalTime localTime() override;
  void showStatus(const HostStatus& status) override;

 private:
  struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
  };

  void translate(const SDL_Event& event);
  void translateKey(const SDL_Event& event);
  void translateText(const char* utf8);
  void translateClick(int x, int y);
  void toggleFullScreen();
  void showFrame();
  void restOneSlice();

  SDL_Window* window_ = nullptr;
  SDL_Surface* frame_ = nullptr;  // the last frame, in the window's pixel format
  Placement placement_;           // where the frame stands in the window
  bool fullScreen_ = false;
  int windowedWidth_ = 0, windowedHeight_ = 0;  // the window's size before full screen
  // A key taken from its key event (GRPH with a key, a keypad digit): the text
  // event that may follow it is the same key and is dropped.
  bool dropNextText_ = false;
  std::deque<HostInput> pending_;
  uint64_t startTicks_ = 0;
  uint64_t lastPumpTicks_ = 0;
  uint64_t lastActivityTicks_ = 0;  // the last input or frame
  std::chrono::steady_clock::time_point nextSliceEnd_;
  std::unique_ptr<SdlAudio> audio_;
  HostStatus status_;
};
