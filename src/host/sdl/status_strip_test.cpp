// The strip beside the picture: what it says for each state of the drill, and
// the inks it says it in (drawn into a surface in memory, no window needed).
#include "host/sdl/status_strip.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace machine;

namespace {

std::string described(const std::vector<StripItem>& items) {
  const char* const inks[] = {"plain", "name", "missing", "wrong"};
  std::string text;
  for (const StripItem& item : items) text += item.utf8 + " (" + inks[static_cast<int>(item.ink)] + "); ";
  return text;
}

StripView viewOf(const std::string& learner, int problem, int wrongDigits, bool muted = false) {
  StripView view;
  view.status = ProgramStatus{learner, "HDATA" + learner, problem, wrongDigits};
  view.muted = muted;
  view.volume = 70;
  return view;
}

TEST(StatusStrip, ItemsTellTheLearnerTheFileTheProblemItsWrongDigitsAndTheSound) {
  struct Case {
    StripView view;
    std::string items;
  };
  const Case cases[] = {
      {viewOf("", 0, 0), "名前 未入力 (missing); 記録 HDATA (plain); 音 70% [F12] (plain); "},
      {viewOf("太郎", 3, 0, true), "名前 太郎 (name); 記録 HDATA太郎 (plain); 問題 3 (plain); 消音 [F12] (missing); "},
      {viewOf("太郎", 3, 1),
       "名前 太郎 (name); 記録 HDATA太郎 (plain); 問題 3 (plain); × (wrong); 音 70% [F12] (plain); "},
      // Six marks are counted at a glance; past them the number says how many.
      {viewOf("12", 5, 6),
       "名前 12 (name); 記録 HDATA12 (plain); 問題 5 (plain); ×××××× (wrong); 音 70% [F12] (plain); "},
      {viewOf("12", 5, 7),
       "名前 12 (name); 記録 HDATA12 (plain); 問題 5 (plain); ××××××7 (wrong); 音 70% [F12] (plain); "},
      // Between tests there is no problem, and so no marks.
      {viewOf("12", 0, 2), "名前 12 (name); 記録 HDATA12 (plain); 音 70% [F12] (plain); "},
  };
  for (const Case& c : cases) EXPECT_EQ(described(stripItems(c.view)), c.items);
}

// What the teacher must see beside the drill: which folder is written (a user's
// own setting wins over the school's), a log not kept, and a PC without sound.
TEST(StatusStrip, ItemsTellTheFolderAnAnswerLogNotKeptAndNoSoundDevice) {
  StripView folder = viewOf("12", 0, 0);
  folder.classFolder = "/srv/school/class-4b";
  StripView noLog = viewOf("12", 3, 0);
  noLog.status.answerLogKept = false;
  StripView silent = viewOf("12", 0, 0, true);
  silent.noSoundDevice = true;
  struct Case {
    StripView view;
    std::string items;
  };
  const Case cases[] = {
      {folder, "名前 12 (name); フォルダ /srv/school/class-4b (plain); 記録 HDATA12 (plain); 音 70% [F12] (plain); "},
      {noLog,
       "名前 12 (name); 記録 HDATA12 (plain); 問題 3 (plain); 解答ログ 記録できません (missing); 音 70% [F12] "
       "(plain); "},
      // Muted or not, a PC without a sound device plays nothing.
      {silent, "名前 12 (name); 記録 HDATA12 (plain); 音なし (missing); "},
  };
  for (const Case& c : cases) EXPECT_EQ(described(stripItems(c.view)), c.items);
}

TEST(StatusStrip, TheWindowsTitleNamesTheLearner) {
  EXPECT_EQ(windowTitle(ProgramStatus{}), "Velkora Ver2.0");
  EXPECT_EQ(windowTitle(ProgramStatus{"太郎", "HDATA太郎", 0, 0}), "Velkora Ver2.0 — 太郎");
}

using Rgb = std::tuple<int, int, int>;
const Rgb Paper{34, 34, 34}, SignalPaper{170, 0, 0}, Plain{187, 187, 187}, White{255, 255, 255}, Yellow{255, 221, 0},
    Red{255, 85, 85};
constexpr uint32_t Outside = 0x123456;

struct Drawn {
  std::set<Rgb> stripColours;
  int touchedOutside = 0;  // pixels beside the strip that changed
};

Drawn drawnStrip(const StripView& view, int windowWidth, int windowHeight) {
  const Layout layout = layoutFor(windowWidth, windowHeight, true);
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, windowWidth, windowHeight, 32, SDL_PIXELFORMAT_XRGB8888), SDL_FreeSurface);
  Drawn drawn;
  if (!surface) return drawn;
  SDL_FillRect(surface.get(), nullptr, Outside);
  drawStrip(surface.get(), layout, view);
  const Area& a = layout.strip;
  const auto* pixels = static_cast<const uint32_t*>(surface->pixels);
  for (int y = 0; y < windowHeight; ++y)
    for (int x = 0; x < windowWidth; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * (surface->pitch / 4) + x];
      if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height)
        drawn.stripColours.insert({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF});
      else drawn.touchedOutside += p != Outside;
    }
  return drawn;
}

// A missing name stands out in yellow, apart from the red of the wrong digits;
// while a wrong digit's signal lasts the whole strip is red, its text white.
TEST(StatusStrip, EachItemIsDrawnInItsInkInsideTheStrip) {
  StripView signal = viewOf("12", 5, 2);
  signal.wrongSignal = true;
  struct Case {
    const char* what;
    StripView view;
    std::set<Rgb> colours;
  };
  const Case cases[] = {
      {"no name yet", viewOf("", 0, 0), {Paper, Yellow, Plain}},
      {"muted", viewOf("12", 0, 0, true), {Paper, White, Plain, Yellow}},
      {"wrong digits", viewOf("12", 5, 2), {Paper, White, Plain, Red}},
      {"the wrong digit's signal", signal, {SignalPaper, White}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [width, height] : {std::pair{1280, 820}, {1366, 768}}) {  // a row below, a column beside
      const Drawn drawn = drawnStrip(c.view, width, height);
      EXPECT_EQ(drawn.stripColours, c.colours) << width << " x " << height;
      EXPECT_EQ(drawn.touchedOutside, 0) << width << " x " << height;
    }
  }
}

}  // namespace
