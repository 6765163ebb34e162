// The fireworks watched from outside: the colours that their bursts take pass
// by pass, where the figure reaches, what is left at the end, and their pace.
#include "program/rewards/fireworks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host/headless/scratch_directory.h"
#include "machine/screen.h"
#include "program/drill/diagnostic.h"
#include "program/problem/problem.h"
#include "test_support/scenario.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

struct Dot {
  int x, y;
};

// The outermost burst of a set at its first angle: its point is filled in the set's colour.
Dot outerBurst(Dot centre, double degrees) {
  const double theta = degrees * 3.14159 / 180;
  return {static_cast<int>(std::lround(centre.x + 130 * std::cos(theta))),
          static_cast<int>(std::lround(centre.y - 130 * std::sin(theta)))};
}

struct Box {
  int left = 640, top = 400, right = -1, bottom = -1;
  bool operator==(const Box&) const = default;
};

class Fireworks : public TestMachine {
 protected:
  // Runs a routine and watches the screen at every rest it makes: the colours
  // the dots take one after another, and now and then how far the figure reaches
  // (a colour pass lasts hundreds of rests).
  void watch(const std::function<void()>& routine, const std::vector<Dot>& dots, bool measureExtent = true) {
    colours.clear();
    for (const Dot& dot : dots) colours.push_back({pixel(dot.x, dot.y)});
    int rests = 0;
    host.onRest = [&](bool) {
      for (size_t i = 0; i < dots.size(); ++i) {
        const int now = pixel(dots[i].x, dots[i].y);
        if (now != colours[i].back()) colours[i].push_back(now);
      }
      if (measureExtent && ++rests % 200 == 0) takeExtent();
    };
    const size_t sounds = host.soundLog().size();
    const uint64_t startMs = host.nowMs();
    routine();
    lastedMs = host.nowMs() - startMs;
    soundsMade = host.soundLog().size() - sounds;
    host.onRest = nullptr;
  }

  void takeExtent() {
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x)
        if (pixel(x, y) != 0) {
          extent.left = std::min(extent.left, x);
          extent.right = std::max(extent.right, x);
          extent.top = std::min(extent.top, y);
          extent.bottom = std::max(extent.bottom, y);
        }
  }

  static size_t colouredDots() {
    size_t count = 0;
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) count += pixel(x, y) != 0;
    return count;
  }

  std::vector<std::vector<int>> colours;
  Box extent;
  uint64_t lastedMs = 0;
  size_t soundsMade = 0;
};

TEST_F(Fireworks, LeftPaintsSixPassesAroundItsCentreAndErasesThem) {
  setDisplayMode(1);
  line(600, 390, 630, 395, 2, LineKind::FilledBox);  // the screen it finds is cleared first
  const Dot centre{150, 200};
  watch(fireworksLeft, {outerBurst(centre, 0), outerBurst(centre, 20), outerBurst(centre, 90)});
  EXPECT_EQ(displayKind(), ScreenKind::GraphicsLayered);
  EXPECT_EQ(colours[0], (std::vector<int>{0, 4, 5, 6, 7, 8, 9, 0}));
  EXPECT_EQ(colours[1], (std::vector<int>{0, 9, 10, 11, 12, 13, 14, 0}));
  EXPECT_EQ(colours[2], (std::vector<int>{0, 4, 5, 6, 7, 8, 9, 0}));
  EXPECT_EQ(extent, (Box{7, 57, 293, 343}));
  EXPECT_EQ(colouredDots(), 0u);
  EXPECT_EQ(soundsMade, 0u);
  // Paced to be seen: a few seconds for the 595 bursts.
  EXPECT_GE(lastedMs, 2000u);
  EXPECT_LE(lastedMs, 6000u);
}

TEST_F(Fireworks, RightPaintsBothSetsAlikeOnTheScreenAsItFindsIt) {
  setDisplayMode(2);
  clearScreen();
  line(600, 390, 630, 395, 2, LineKind::FilledBox);
  const Dot centre{350, 180};
  watch(fireworksRight, {outerBurst(centre, 0), outerBurst(centre, 20)});
  const std::vector<int> passes{0, 1, 2, 3, 4, 5, 6, 0};
  EXPECT_EQ(colours[0], passes);
  EXPECT_EQ(colours[1], passes);
  // The box it found is still there, and nothing else.
  EXPECT_EQ(pixel(615, 392), 2);
  EXPECT_EQ(colouredDots(), 31u * 6u);
  EXPECT_EQ(extent, (Box{207, 37, 630, 395}));
  EXPECT_EQ(soundsMade, 0u);
}

// Left, right, left, as the callers run them: every burst seen in turn, a clear screen at the end.
TEST_F(Fireworks, TheSequenceLeavesNothingBehind) {
  setDisplayMode(2);
  const Dot left = outerBurst({150, 200}, 0), right = outerBurst({350, 180}, 0);
  watch(
      [] {
        fireworksLeft();
        fireworksRight();
        fireworksLeft();
      },
      {left, right}, false);
  EXPECT_EQ(colours[0], (std::vector<int>{0, 4, 5, 6, 7, 8, 9, 0, 4, 5, 6, 7, 8, 9, 0}));
  EXPECT_EQ(colours[1], (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0}));
  EXPECT_EQ(colouredDots(), 0u);
}

// The first test after start-up at clock seconds 00 begins with 764 - 647 and
// runs to 99 problems, so its score is 100 less the wrong digits. The screen is
// watched from the last answer until the menu is back.
TEST(FireworksAfterATest, ComeWithEightyPointsAndNotWithSeventyNine) {
  struct Case {
    size_t wrongDigits;
    float score;
    bool fireworks;
  };
  for (const Case& c : {Case{20, 80, true}, Case{21, 79, false}}) {
    SCOPED_TRACE(c.score);
    ScratchDirectory folder;
    HeadlessHost host;
    Script script;
    script.idle().key("GRPH+1").wait(0.7).clock(LocalTime{2000, 1, 1, 9, 0, 0, 0});
    for (size_t i = 0; i < 99; ++i) {
      script.idle().check([&host, &c, i] {
        const int d = Problem.Minuend - Problem.Subtrahend;
        // The first problem's ones digit is 7: a 5 is wrong.
        const std::string keys = (i == 0 ? std::string(c.wrongDigits, '5') : "") + std::to_string(d % 10) +
                                 std::to_string(d / 10 % 10) + std::to_string(d / 100);
        for (const char key : keys) host.typeKey(HostKey::Character, key);
      });
    }
    std::vector<int> leftColours, rightColours;
    for (int i = 0; i < 100; ++i) {
      script.wait(0.25).check([&] {
        if (displayKind() != ScreenKind::GraphicsLayered) return;
        leftColours.push_back(pixel(280, 200));
        rightColours.push_back(pixel(480, 180));
      });
    }
    bool menuBack = false;
    script.idle().check([&] { menuBack = displayKind() == ScreenKind::Forms; });
    const ScriptResult result = runDrill(script, host);
    ASSERT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(DiagnosticTest.Score, c.score);
    EXPECT_TRUE(menuBack);
    const auto coloured = [](const std::vector<int>& colours) {
      return std::any_of(colours.begin(), colours.end(), [](int colour) { return colour != 0; });
    };
    EXPECT_EQ(coloured(leftColours), c.fireworks);
    EXPECT_EQ(coloured(rightColours), c.fireworks);
  }
}

}  // namespace
