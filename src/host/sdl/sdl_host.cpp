#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/sdl/sdl_audio.h"
#include "platform/screen.h"

namespace {

constexpr const char* WindowTitle = "Velkora Ver2.0";
// Room left on the display for the window's frame and title bar.
constexpr int DecorationAllowance = 48;

// The largest whole factor by which the screen fits the usable display.
int windowScale() {
  SDL_Rect usable{0, 0, ScreenWidth, ScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w / ScreenWidth, (usable.h - DecorationAllowance) / ScreenHeight);
  return std::max(1, scale);
}

HostInput keyInput(HostKey key, bool graph) {
  HostInput input;
  input.kind = HostInput::Kind::Key;
  input.key = key;
  input.graph = graph;
  return input;
}

HostInput characterInput(char character, bool graph) {
  HostInput input = keyInput(HostKey::Character, graph);
  input.character = character;
  return input;
}

int keypadDigit(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return 1 + (code - SDL_SCANCODE_KP_1);
  if (code == SDL_SCANCODE_KP_0) return 0;
  return -1;
}

}  // namespace

SdlHost::SdlHost() {
  // The native framebuffer: no OpenGL context, little memory, few threads.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("no display to open a window on (") + SDL_GetError() + ")");
  startTicks_ = SDL_GetTicks64();
  const int scale = windowScale();
  window_ = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * scale,
                             ScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (surface) frame_ = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, surface->format->format);
  if (!frame_) {
    const std::string reason = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("the window could not be opened (" + reason + ")");
  }
  SDL_SetWindowMinimumSize(window_, ScreenWidth, ScreenHeight);
  SDL_FillRect(frame_, nullptr, SDL_MapRGB(frame_->format, 0, 0, 0));
  SDL_StartTextInput();
  audio_ = std::make_unique<SdlAudio>(startTicks_);
  showFrame();
}

SdlHost::~SdlHost() {
  audio_.reset();
  SDL_FreeSurface(frame_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlHost::present(const uint32_t* rgba) {
  SDL_ConvertPixels(ScreenWidth, ScreenHeight, SDL_PIXELFORMAT_RGBA8888, rgba, ScreenWidth * 4, frame_->format->format,
                    frame_->pixels, frame_->pitch);
  showFrame();
  lastActivityTicks_ = SDL_GetTicks64();
}

// Scales the last frame into the window: by the largest whole factor that fits,
// centred on black; in a window smaller than the screen, keeping the aspect.
void SdlHost::showFrame() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const int scale = std::min(surface->w / ScreenWidth, surface->h / ScreenHeight);
  if (scale >= 1) {
    placement_.width = ScreenWidth * scale;
    placement_.height = ScreenHeight * scale;
  } else if (surface->w * ScreenHeight < surface->h * ScreenWidth) {
    placement_.width = surface->w;
    placement_.height = surface->w * ScreenHeight / ScreenWidth;
  } else {
    placement_.height = surface->h;
    placement_.width = surface->h * ScreenWidth / ScreenHeight;
  }
  placement_.x = (surface->w - placement_.width) / 2;
  placement_.y = (surface->h - placement_.height) / 2;
  if (placement_.width != surface->w || placement_.height != surface->h)
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_Rect target{placement_.x, placement_.y, placement_.width, placement_.height};
  if (frame_->format->format == surface->format->format) SDL_SoftStretch(frame_, nullptr, surface, &target);
  else SDL_BlitScaled(frame_, nullptr, surface, &target);
  SDL_UpdateWindowSurface(window_);
}

// Back from full screen the window takes its old size again, also where no
// window manager restores it.
void SdlHost::toggleFullScreen() {
  fullScreen_ = !fullScreen_;
  if (fullScreen_) {
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
  }
  showFrame();
}

// Poll points come often, so the window system is asked for news only now and
// then; rest() asks at every rest anyway.
bool SdlHost::nextInput(HostInput& input) {
  constexpr uint64_t PumpIntervalMs = 16;
  const uint64_t now = SDL_GetTicks64();
  if (now - lastPumpTicks_ >= PumpIntervalMs) {
    SDL_PumpEvents();
    lastPumpTicks_ = now;
  }
  SDL_Event event;
  while (pending_.empty() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    translate(event);
  if (pending_.empty()) return false;
  lastActivityTicks_ = SDL_GetTicks64();
  input = pending_.front();
  pending_.pop_front();
  return true;
}

void SdlHost::translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: {
      HostInput quit;
      quit.kind = HostInput::Kind::Quit;
      pending_.push_back(quit);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED)
        showFrame();
      break;
    case SDL_KEYDOWN: translateKey(event); break;
    case SDL_TEXTINPUT: translateText(event.text.text); break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) translateClick(event.button.x, event.button.y);
      break;
    default: break;
  }
}

// Special keys, and the keys held with GRPH, come from key events; other
// characters come from text events, which know the keyboard layout and the
// input method.
void SdlHost::translateKey(const SDL_Event& event) {
  const SDL_Keysym& key = event.key.keysym;
  const bool graph = (key.mod & KMOD_ALT) != 0;
  dropNextText_ = false;
  if (key.sym == SDLK_F11) {
    if (!event.key.repeat) toggleFullScreen();
    return;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
    HostInput input = keyInput(HostKey::Function, graph);
    input.function = 1 + static_cast<int>(key.sym - SDLK_F1);
    pending_.push_back(input);
    return;
  }
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: pending_.push_back(keyInput(HostKey::Return, graph)); return;
    case SDLK_ESCAPE: pending_.push_back(keyInput(HostKey::Escape, graph)); return;
    case SDLK_BACKSPACE: pending_.push_back(keyInput(HostKey::Backspace, graph)); return;
    case SDLK_TAB: pending_.push_back(keyInput(HostKey::Tab, graph)); return;
    case SDLK_UP: pending_.push_back(keyInput(HostKey::Up, graph)); return;
    case SDLK_DOWN: pending_.push_back(keyInput(HostKey::Down, graph)); return;
    case SDLK_LEFT: pending_.push_back(keyInput(HostKey::Left, graph)); return;
    case SDLK_RIGHT: pending_.push_back(keyInput(HostKey::Right, graph)); return;
    default: break;
  }
  // Keypad digits whatever the state of Num Lock.
  const int digit = keypadDigit(key.scancode);
  if (digit >= 0) {
    pending_.push_back(characterInput(static_cast<char>('0' + digit), graph));
    dropNextText_ = true;
    return;
  }
  if (graph && key.sym >= 0x20 && key.sym < 0x7F) {
    pending_.push_back(characterInput(static_cast<char>(key.sym), true));
    dropNextText_ = true;
  }
}

void SdlHost::translateText(const char* utf8) {
  if (dropNextText_) {
    dropNextText_ = false;
    return;
  }
  std::string other;
  const auto flushOther = [&] {
    if (other.empty()) return;
    HostInput input;
    input.kind = HostInput::Kind::Typed;
    input.text = other;
    pending_.push_back(input);
    other.clear();
  };
  for (const char* at = utf8; *at; ++at) {
    const auto byte = static_cast<unsigned char>(*at);
    if (byte >= 0x80) {
      other += *at;
      continue;
    }
    flushOther();
    if (byte >= 0x20 && byte < 0x7F) pending_.push_back(characterInput(*at, false));
  }
  flushOther();
}

void SdlHost::translateClick(int x, int y) {
  if (placement_.width <= 0 || placement_.height <= 0) return;
  const int dotX = (x - placement_.x) * ScreenWidth / placement_.width;
  const int dotY = (y - placement_.y) * ScreenHeight / placement_.height;
  if (x < placement_.x || y < placement_.y || dotX >= ScreenWidth || dotY >= ScreenHeight) return;
  HostInput input;
  input.kind = HostInput::Kind::Click;
  input.x = dotX;
  input.y = dotY;
  pending_.push_back(input);
}

uint64_t SdlHost::nowMs() { return SDL_GetTicks64() - startTicks_; }

// While the program waits for input, the process sleeps until an event comes:
// in short naps just after input or a new frame, so that a frame held back by
// the frame rate follows soon, and in longer ones once all is quiet, so that
// a menu left open costs next to nothing.
void SdlHost::rest(bool waitingForInput) {
  constexpr uint64_t LivelyMs = 250;
  constexpr int ShortNapMs = 10;
  constexpr int LongNapMs = 50;
  if (waitingForInput) {
    const bool lively = SDL_GetTicks64() - lastActivityTicks_ < LivelyMs;
    SDL_WaitEventTimeout(nullptr, lively ? ShortNapMs : LongNapMs);
    SDL_PumpEvents();
    lastPumpTicks_ = SDL_GetTicks64();
  } else {
    restOneSlice();
  }
}

// The slices of the busy loops are kept on a schedule of their own, so that a
// pass lasts one slice on average however long the sleep itself overshoots:
// the calibration then counts the same passes a second that the wait uses,
// and the process sleeps between them.
void SdlHost::restOneSlice() {
  constexpr auto Slice = std::chrono::milliseconds(5);
  const auto now = std::chrono::steady_clock::now();
  if (nextSliceEnd_ < now - Slice || nextSliceEnd_ > now + Slice) nextSliceEnd_ = now;  // fallen behind, or the first
  nextSliceEnd_ += Slice;
  std::this_thread::sleep_until(nextSliceEnd_);
}

void SdlHost::playSound(const SoundSegment& segment) { audio_->queue(segment); }

LocalTime SdlHost::localTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  LocalTime time;
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  time.second = local.tm_sec;
  time.hundredths = static_cast<int>(milliseconds / 10);
  return time;
}

void SdlHost::showStatus(const HostStatus& status) {
  status_ = status;
  const std::string title =
      status.learner.empty() ? std::string(WindowTitle) : std::string(WindowTitle) + " — " + status.learner;
  SDL_SetWindowTitle(window_, title.c_str());
}
