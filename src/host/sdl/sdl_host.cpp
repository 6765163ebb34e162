#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <langinfo.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/sdl/sdl_audio.h"
#include "host/sdl/status_strip.h"
#include "machine/screen.h"

using namespace machine;

namespace {

// How long the strip stays red after a wrong digit: about its 37 bells.
constexpr uint64_t WrongSignalMs = 1900;
constexpr int SmallestWindowWidth = 320;
constexpr int SmallestWindowHeight = 200;

bool environmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Without a session bus, the D-Bus library would start a bus of its own for the
// input method and the screen saver, which outlives the program: it is told
// that there is none.
void keepDbusFromStartingABus() {
  if (environmentSet("DBUS_SESSION_BUS_ADDRESS")) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus {};
  if (runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode))
    return;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// Only a desktop's display shows the window; SDL's other drivers would run
// the program invisibly or take over the console.
void openDisplay() {
  if (!environmentSet("DISPLAY") && !environmentSet("WAYLAND_DISPLAY"))
    throw std::runtime_error("no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  // Only the drivers of the displays named, so that no other one speaks up.
  if (!environmentSet("SDL_VIDEODRIVER")) {
    std::string drivers = environmentSet("DISPLAY") ? "x11" : "";
    if (environmentSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot open the display (") + SDL_GetError() + ")");
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (driver != "x11" && driver != "wayland") {
    SDL_Quit();
    throw std::runtime_error("no display to open the window on (SDL's video driver " + driver + " shows none)");
  }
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

SdlHost::SdlHost(const Settings& settings, bool remember)
    : savedSettings_(settings), settings_(settings), remember_(remember) {
  keepDbusFromStartingABus();
  // The desktop's character set, for the window title and the input method;
  // UTF-8 where the desktop names none, since X sends a Japanese title only so.
  std::setlocale(LC_CTYPE, "");
  if (std::string(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  // The native framebuffer: no OpenGL context, little memory, few threads.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  // A drill left open at the menu should not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  openDisplay();
  startTicks_ = SDL_GetTicks64();
  int width = settings_.windowWidth, height = settings_.windowHeight;
  if (width < SmallestWindowWidth || height < SmallestWindowHeight) {
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    firstWindowSize(usable.w, usable.h, width, height);
  }
  window_ = SDL_CreateWindow(windowTitle(status_).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, SDL_WINDOW_RESIZABLE | (settings_.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!window_ || !SDL_GetWindowSurface(window_)) {
    const std::string reason = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("the window could not be opened (" + reason + ")");
  }
  settings_.windowWidth = width;
  settings_.windowHeight = height;
  SDL_SetWindowMinimumSize(window_, SmallestWindowWidth, SmallestWindowHeight);
  SDL_StartTextInput();
  audio_ = std::make_unique<SdlAudio>(startTicks_);
  audio_->setVolume(settings_.volume, settings_.muted);
  redraw(false);
}

SdlHost::~SdlHost() {
  saveSettingsNow();
  audio_.reset();
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlHost::showStartupProblem(const std::string& message) {
  // SDL's X11 dialog sets its character set from the environment's locale; with
  // none that is UTF-8 (no LANG, as a menu may start the program) it shows no
  // text at all, only its OK button.
  const std::string current = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "");
  const bool utf8 = std::string(nl_langinfo(CODESET)) == "UTF-8";
  std::setlocale(LC_ALL, current.c_str());
  if (!utf8) ::setenv("LC_ALL", "C.UTF-8", 1);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Velkora", message.c_str(), nullptr);
}

void SdlHost::showClassFolder(const std::string& folder) {
  classFolder_ = folder;
  redrawStrip();
}

void SdlHost::saveSettingsNow() {
  if (!remember_) return;
  if (!settings_.fullScreen) SDL_GetWindowSize(window_, &settings_.windowWidth, &settings_.windowHeight);
  if (saveSettings(savedSettings_, settings_)) savedSettings_ = settings_;
}

namespace {
// The steady clock in milliseconds, the pass schedule's time.
double steadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void SdlHost::present(const uint32_t* rgba) {
  passes_.activity(steadyMs());
  frame_ = rgba;
  redraw(true);
}

// The frame and the strip, into the window's surface, which is the one frame
// buffer: a new size lays them out anew and clears what lies around them.
// With `onlyChanges`, only the rows of the picture that changed go to the
// display; otherwise the whole window does (it was uncovered or resized).
void SdlHost::redraw(bool onlyChanges) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_ || layout_.picture.width == 0) {
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    layout_ = layoutFor(surface->w, surface->h, settings_.statusStrip);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    drawStrip(surface, layout_,
              StripView{status_, settings_.muted, settings_.volume, wrongSignalEndTicks_ != 0, audio_->noDevice(),
                        classFolder_});
    onlyChanges = false;
  }
  const Area changed = frame_ ? scaler_.draw(frame_, surface, layout_.picture, layout_.wholeScale) : Area{};
  if (!onlyChanges) {
    SDL_UpdateWindowSurface(window_);
  } else if (changed.height > 0) {
    const SDL_Rect rows{changed.x, changed.y, changed.width, changed.height};
    SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
  }
}

void SdlHost::redrawStrip() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || layout_.strip.width == 0) return;
  drawStrip(surface, layout_,
            StripView{status_, settings_.muted, settings_.volume, wrongSignalEndTicks_ != 0, audio_->noDevice(),
                      classFolder_});
  const SDL_Rect area{layout_.strip.x, layout_.strip.y, layout_.strip.width, layout_.strip.height};
  SDL_UpdateWindowSurfaceRects(window_, &area, 1);
}

void SdlHost::showStatus(const HostStatus& shown) {
  const ProgramStatus& status = programStatusOf(shown);
  const bool newWrongDigit = status.problem == status_.problem && status.wrongDigits > status_.wrongDigits;
  if (status.learner != status_.learner) SDL_SetWindowTitle(window_, windowTitle(status).c_str());
  status_ = status;
  if (newWrongDigit) wrongSignalEndTicks_ = SDL_GetTicks64() + WrongSignalMs;
  redrawStrip();
}

// Back from full screen the window takes its old size again, also where no
// window manager restores it.
void SdlHost::toggleFullScreen() {
  if (!settings_.fullScreen) SDL_GetWindowSize(window_, &settings_.windowWidth, &settings_.windowHeight);
  settings_.fullScreen = !settings_.fullScreen;
  if (settings_.fullScreen) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, settings_.windowWidth, settings_.windowHeight);
  }
  layout_ = Layout{};
  redraw(false);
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
  input = pending_.front();
  pending_.pop_front();
  return true;
}

void SdlHost::translate(const SDL_Event& event) {
  passes_.activity(steadyMs());
  switch (event.type) {
    case SDL_QUIT: {
      HostInput quit;
      quit.kind = HostInput::Kind::Quit;
      pending_.push_back(quit);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layout_ = Layout{};
        redraw(false);
      }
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
  if (windowKey(event)) return;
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

// The keys of the window itself, which the old keyboard did not have.
bool SdlHost::windowKey(const SDL_Event& event) {
  const SDL_Keysym& key = event.key.keysym;
  if (key.sym != SDLK_F11 && key.sym != SDLK_F12) return false;
  if (event.key.repeat) return true;
  if (key.sym == SDLK_F11) {
    toggleFullScreen();
  } else if (key.mod & KMOD_SHIFT) {
    settings_.statusStrip = !settings_.statusStrip;
    layout_ = Layout{};
    redraw(false);
  } else {
    settings_.muted = !settings_.muted;
    audio_->setVolume(settings_.volume, settings_.muted);
    redrawStrip();
  }
  saveSettingsNow();
  return true;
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
  const Area& picture = layout_.picture;
  if (picture.width <= 0 || picture.height <= 0) return;
  const int dotX = (x - picture.x) * ScreenWidth / picture.width;
  const int dotY = (y - picture.y) * ScreenHeight / picture.height;
  if (x < picture.x || y < picture.y || dotX >= ScreenWidth || dotY >= ScreenHeight) return;
  HostInput input;
  input.kind = HostInput::Kind::Click;
  input.x = dotX;
  input.y = dotY;
  pending_.push_back(input);
}

uint64_t SdlHost::nowMs() { return SDL_GetTicks64() - startTicks_; }

// While the program waits for input, the process sleeps until an event comes
// or a timer of the host is due, and nothing else wakes it.
void SdlHost::rest(bool waitingForInput) {
  serveHostTimers();
  if (!waitingForInput) {
    restOneSlice();
    return;
  }
  SDL_Event event;
  const int timeout = msUntilHostTimer();
  if (timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout)) translate(event);
  lastPumpTicks_ = SDL_GetTicks64();
  serveHostTimers();
}

int SdlHost::msUntilHostTimer() {
  const uint64_t now = SDL_GetTicks64();
  uint64_t due = UINT64_MAX;
  if (wrongSignalEndTicks_ != 0) due = wrongSignalEndTicks_;
  if (audio_->closeDueTicks() != 0) due = std::min(due, audio_->closeDueTicks());
  if (due == UINT64_MAX) return -1;
  return due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, INT32_MAX));
}

void SdlHost::serveHostTimers() {
  const uint64_t now = SDL_GetTicks64();
  if (wrongSignalEndTicks_ != 0 && now >= wrongSignalEndTicks_) {
    wrongSignalEndTicks_ = 0;
    redrawStrip();
  }
  audio_->closeWhenQuiet(now);
}

// The busy loops' slices on their own schedule (pass_schedule.h), on the steady clock.
void SdlHost::restOneSlice() {
  const std::chrono::duration<double, std::milli> wake(passes_.wakeAfterSlice(steadyMs()));
  std::this_thread::sleep_until(
      std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(wake)));
}

void SdlHost::playSound(const SoundSegment& segment) {
  passes_.activity(steadyMs());
  const bool hadNoDevice = audio_->noDevice();
  audio_->queue(segment);
  if (audio_->noDevice() != hadNoDevice) redrawStrip();
}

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
