// Tile mode played from the board through the whole program: a problem is put
// on the board by the re-presentation of a one-record wrong-answer file, Return
// draws the tile diagram and the right digits, one column at a time, run the
// borrowing and take-away animations. After each column the screen is compared
// with a stored picture, and the tiles are counted by their dots.
//
// The stored pictures live in src/board/testdata/tiles/. After a deliberate
// change to the tile drawing, remake them all with
//
//     VELKORA_UPDATE_IMAGES=1 build/debug/velkora_tests --gtest_filter='Problems/TileAnimation.*'
//
// (the tests then write the pictures instead of comparing them), and look at
// every changed picture before keeping it. On a mismatch the test writes the
// picture it saw into the test's temporary folder and names it in the failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/pace.h"
#include "board/take_away.h"
#include "board/tile_diagram.h"
#include "drill/problem.h"
#include "host/headless/headless_host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "test_support/scenario.h"

namespace {

constexpr int OriginX = 50, OriginY = 200, Unit = 6;

bool updatingImages() {
  const char* update = std::getenv("VELKORA_UPDATE_IMAGES");
  return update && std::string(update) == "1";
}

std::string storedImagePath(const std::string& name) {
  return std::string(VELKORA_SOURCE_DIR) + "/src/board/testdata/tiles/" + name + ".png";
}

// The part of the screen a comparison looks at.
struct Area {
  int left = 0, top = 0, right = ScreenWidth, bottom = ScreenHeight;
};
constexpr Area WholeScreen{};
// The tile table with its headings and the subtrahend row.
constexpr Area TileTable{0, 150, 250, ScreenHeight};

enum class Stored { Compare, Remake };

// Compares the screen as shown with the stored picture; `Remake` stores it
// instead when the pictures are being remade.
void expectScreenMatches(const std::string& name, const Area& area = WholeScreen, Stored stored = Stored::Compare) {
  const std::string path = storedImagePath(name);
  if (stored == Stored::Remake && updatingImages()) {
    ASSERT_TRUE(writeScreenPng(path)) << path;
    return;
  }
  std::vector<uint32_t> picture;
  int width = 0, height = 0;
  ASSERT_TRUE(readPng(path, picture, width, height))
      << "no stored picture " << path << "; make it with VELKORA_UPDATE_IMAGES=1";
  ASSERT_EQ(width, ScreenWidth);
  ASSERT_EQ(height, ScreenHeight);
  std::vector<uint32_t> shown(static_cast<size_t>(ScreenWidth * ScreenHeight));
  composeFrame(shown.data());
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const auto i = static_cast<size_t>(y * ScreenWidth + x);
      if (shown[i] != picture[i] && differing++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  if (differing == 0) return;
  const std::string actual = ::testing::TempDir() + name + "_actual.png";
  writeScreenPng(actual);
  ADD_FAILURE() << name << ": " << differing << " dots differ from the stored picture, the first at (" << firstX << ", "
                << firstY << "); the screen is in " << actual;
}

// A stretch of dots along a scan line.
struct Run {
  int start, length;
};

bool tileDot(int colour) { return colour == 9 || colour == 7 || colour == 2; }
bool outlineDot(int colour) { return colour == 7; }

std::vector<Run> runs(int x, int y, int dx, int dy, int steps, bool (*belongs)(int colour)) {
  std::vector<Run> found;
  for (int i = 0; i < steps; ++i, x += dx, y += dy) {
    if (!belongs(pixel(x, y))) continue;
    if (found.empty() || found.back().start + found.back().length != i) found.push_back({i, 0});
    ++found.back().length;
  }
  return found;
}

// Items one unit long along a scan line: a run of n of them spans n units and
// the closing outline, or one dot more where a slide stopped a dot short of
// the outline. Any other length is an item cut or left behind in part.
int unitsAlong(int x, int y, int dx, int dy, int steps) {
  int units = 0;
  for (const Run& run : runs(x, y, dx, dy, steps, tileDot)) {
    const int whole = (run.length - 1) / Unit;
    EXPECT_LE(run.length - 1 - whole * Unit, 1)
        << "a run of " << run.length << " dots from (" << x + dx * run.start << ", " << y + dy * run.start << ")";
    units += whole;
  }
  return units;
}

// What stands in the table, counted by dots.
struct TileCount {
  int hundreds = 0, tens = 0, ones = 0;
};

// `minuendHundreds` places the new tens row that a broken hundred leaves.
TileCount countTiles(int minuendHundreds) {
  TileCount count;
  // Square k shows its top edge at y oy + 5k, and the front square its bottom
  // edge too; x = ox + 5 crosses every square and no side of one.
  const auto edges = static_cast<int>(runs(OriginX + 5, 190, 0, 1, ScreenHeight - 190, outlineDot).size());
  count.hundreds = edges == 0 ? 0 : edges - 1;
  // The minuend's bars and the new tens row, each scanned across its middle.
  const int newRow = 5 * (minuendHundreds - 1) + 10 * Unit + 5;
  for (const int y : {OriginY + 5 * Unit, OriginY + newRow + 5 * Unit}) count.tens += unitsAlong(121, y, 1, 0, 79);
  // The minuend's ones column and the new ones column, each scanned downwards.
  for (const int x : {OriginX + 28 * Unit + 3, OriginX + 26 * Unit + 3})
    count.ones += unitsAlong(x, 184, 0, 1, ScreenHeight - 184);
  return count;
}

void expectTiles(const TileCount& expected, int minuendHundreds) {
  const TileCount seen = countTiles(minuendHundreds);
  EXPECT_EQ(seen.hundreds, expected.hundreds) << "hundreds squares";
  EXPECT_EQ(seen.tens, expected.tens) << "tens bars";
  EXPECT_EQ(seen.ones, expected.ones) << "ones tiles";
}

// A wrong-answer file of the blank learner holding the one problem.
void writeWrongAnswerFile(int16_t minuend, int16_t subtrahend) {
  std::ofstream file("HDATA", std::ios::binary);
  file << "2026-12-20";
  for (const int16_t value : {minuend, subtrahend}) {
    const auto bits = static_cast<uint16_t>(value);
    file.put(static_cast<char>(bits & 0xff));
    file.put(static_cast<char>(bits >> 8));
  }
}

struct TileCase {
  int16_t minuend, subtrahend;
};

std::string caseName(const TileCase& c) { return std::to_string(c.minuend) + "_" + std::to_string(c.subtrahend); }

// The re-presentation chosen from the menu, keeping the file, for the blank
// learner: it waits with the problem on the board.
Script& toTheBoard(Script& script) { return script.idle().key("GRPH+3").idle().key("1").idle().key("RET").idle(); }

// Polls the screen until the completion circles stand, then runs `then` once:
// the picture the pupil sees during the question interval.
Script& atTheCircles(Script& script, const std::shared_ptr<bool>& seen, std::function<void()> then) {
  for (int i = 0; i < 600; ++i)
    script.wait(0.05).check([seen, then] {
      if (!*seen && pixel(120 + 97, 120) == 12) {
        *seen = true;
        then();
      }
    });
  return script;
}

class TileAnimation : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileAnimation, LeavesTheDifferenceInEveryColumn) {
  const TileCase c = GetParam();
  const int m = c.minuend, s = c.subtrahend, d = m - s;
  const int mH = m / 100, mT = m / 10 % 10, mO = m % 10;
  const int sO = s % 10;
  const int dH = d / 100, dT = d / 10 % 10, dO = d % 10;
  const bool onesBorrow = sO > mO;
  const bool tensBorrow = m % 100 < s % 100;
  const std::string name = caseName(c);

  Scenario scenario;
  writeWrongAnswerFile(c.minuend, c.subtrahend);
  Script script;
  toTheBoard(script)
      .key("RET")
      .idle()
      .check([&] {
        SCOPED_TRACE(name + " tile diagram");
        expectScreenMatches(name + "_0_diagram", WholeScreen, Stored::Remake);
        expectTiles({mH, mT, mO}, mH);
        EXPECT_EQ(Tiles.HundredsCursor, mH);
      })
      .key(std::to_string(dO))
      .idle()
      .check([&] {
        SCOPED_TRACE(name + " after the ones");
        expectScreenMatches(name + "_1_ones", WholeScreen, Stored::Remake);
        // A ten borrowed across a zero comes from a broken hundred, whose other
        // nine tens stay in the new tens row.
        const bool acrossZero = onesBorrow && mT == 0;
        expectTiles({mH - (acrossZero ? 1 : 0), acrossZero ? 9 : mT - (onesBorrow ? 1 : 0), dO}, mH);
      })
      .key(std::to_string(dT))
      .idle()
      .check([&] {
        SCOPED_TRACE(name + " after the tens");
        expectScreenMatches(name + "_2_tens", WholeScreen, Stored::Remake);
        expectTiles({mH - (tensBorrow ? 1 : 0), dT, dO}, mH);
      })
      .key(std::to_string(dH));
  auto done = std::make_shared<bool>(false);
  atTheCircles(script, done, [&] {
    SCOPED_TRACE(name + " after the hundreds");
    expectScreenMatches(name + "_3_hundreds", WholeScreen, Stored::Remake);
    expectTiles({dH, dT, dO}, mH);
  });
  const ScriptResult result = scenario.run(script);
  EXPECT_EQ(result.status, 0) << result.message;
  EXPECT_TRUE(*done) << "the problem was never completed";
}

INSTANTIATE_TEST_SUITE_P(Problems, TileAnimation,
                         ::testing::Values(TileCase{100, 7}, TileCase{999, 345}, TileCase{352, 7}, TileCase{341, 5},
                                           TileCase{431, 9}, TileCase{215, 8}, TileCase{405, 8}, TileCase{105, 8},
                                           TileCase{612, 190}, TileCase{745, 80}, TileCase{725, 50}, TileCase{386, 2},
                                           TileCase{389, 3}, TileCase{355, 5}, TileCase{384, 30}, TileCase{374, 30},
                                           TileCase{362, 45}, TileCase{362, 15}, TileCase{891, 36}, TileCase{881, 36},
                                           TileCase{305, 98}, TileCase{735, 200}, TileCase{935, 200}, TileCase{135, 50},
                                           TileCase{235, 150}),
                         [](const ::testing::TestParamInfo<TileCase>& info) { return caseName(info.param); });

// A host that wants frames, as the window does, and counts them.
class FrameCountingHost : public HeadlessHost {
 public:
  bool showsFrames() const override { return true; }
  void present(const uint32_t*) override { ++frames; }
  int frames = 0;
};

// Return again, after some columns are done, draws the diagram anew: the tiles
// that the animations brought in are gone and the minuend alone shows, and
// the replay ends on the same picture as a single request.
TEST(TileAnimationAgain, ASecondRequestShowsTheMinuendAlone) {
  struct Again {
    TileCase problem;
    const char* doneBefore;  // right digits typed before the second Return
  };
  const Again cases[] = {
      {{352, 7}, "5"},      // a ten borrowed into the ones stands in the new ones column
      {{405, 8}, "7"},      // a hundred broken across the zero: new tens row and ones column
      {{612, 190}, "2 2"},  // a hundred broken for the tens: what is left of the new tens row
      {{745, 80}, "5 6"},
  };
  for (const Again& again : cases) {
    const TileCase c = again.problem;
    const std::string name = caseName(c);
    SCOPED_TRACE(name);
    const int d = c.minuend - c.subtrahend;
    Scenario scenario;
    writeWrongAnswerFile(c.minuend, c.subtrahend);
    Script script;
    toTheBoard(script).key("RET").idle().key(again.doneBefore).idle().key("RET").idle().check([&] {
      expectScreenMatches(name + "_0_diagram", TileTable);
      EXPECT_EQ(Tiles.HundredsCursor, c.minuend / 100);
    });
    script.key(std::to_string(d % 10) + " " + std::to_string(d / 10 % 10) + " " + std::to_string(d / 100));
    auto done = std::make_shared<bool>(false);
    atTheCircles(script, done, [&] { expectScreenMatches(name + "_3_hundreds"); });
    const ScriptResult result = scenario.run(script);
    EXPECT_EQ(result.status, 0) << result.message;
    EXPECT_TRUE(*done) << "the problem was never completed";
  }
}

TEST(TilePace, ASlideOfFourHundredStepsLastsAboutTwoSecondsAndIsShownAsItMoves) {
  FrameCountingHost host;
  startMachine(host);
  setDisplayMode(2);
  Tiles = TileVariables{OriginX, OriginY, Unit, 0};
  // 305 - 98: all nine bars of the new tens row slide 400 dots down, with no pause.
  Problem.Minuend = 305;
  Problem.Subtrahend = 98;
  splitProblemDigits();
  const uint64_t start = host.nowMs();
  takeAwayTensAfterDoubleBorrow();
  const uint64_t lasted = host.nowMs() - start;
  EXPECT_GE(lasted, 400u * AnimationStepMs);
  EXPECT_LE(lasted, 400u * AnimationStepMs + 100);
  // About sixty frames a second while it moves.
  EXPECT_GE(host.frames, 100);
  EXPECT_LE(host.frames, 130);
}

TEST(TilePace, KeysTypedDuringAnAnimationAreTakenAfterIt) {
  // 352 - 7: the ones borrow from the tens, an animation of about three seconds.
  const TileCase c{352, 7};
  Scenario scenario;
  writeWrongAnswerFile(c.minuend, c.subtrahend);
  bool waitingInBuffer = false;
  Script script;
  toTheBoard(script).key("RET").idle().key("5").wait(0.5).key("4 3").wait(0.2).check(
      [&] { waitingInBuffer = keyWaiting(); });
  auto done = std::make_shared<bool>(false);
  atTheCircles(script, done, [&] {
    expectScreenMatches(caseName(c) + "_3_hundreds");
    expectTiles({3, 4, 5}, 3);
  });
  const ScriptResult result = scenario.run(script);
  EXPECT_EQ(result.status, 0) << result.message;
  EXPECT_TRUE(waitingInBuffer) << "the tens and hundreds digits should wait while the ones animate";
  EXPECT_TRUE(*done) << "the problem was never completed";
}

}  // namespace
