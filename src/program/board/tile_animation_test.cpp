// Tile mode. Each animation routine is run on a problem put on the board
// directly, one column after the other, and after each column the screen is
// compared with a stored picture and the tiles are counted by their dots; the
// answer entry is then checked to run the animation of each column case, and
// one problem is played through the whole program, from a wrong-answer file.
//
// The stored pictures live in src/program/board/testdata/tiles/. After a deliberate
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

#include "host/headless/headless_host.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "program/board/borrowing.h"
#include "program/board/glyphs.h"
#include "program/board/problem_board.h"
#include "program/board/take_away.h"
#include "program/board/tile_diagram.h"
#include "program/drill/answer_entry.h"
#include "program/problem/problem.h"
#include "program/timing/pace.h"
#include "test_support/scenario.h"
#include "test_support/sound_log.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

constexpr int OriginX = 50, OriginY = 200, Unit = 6;

bool updatingImages() {
  const char* update = std::getenv("VELKORA_UPDATE_IMAGES");
  return update && std::string(update) == "1";
}

std::string storedImagePath(const std::string& name) {
  return std::string(VELKORA_SOURCE_DIR) + "/src/program/board/testdata/tiles/" + name + ".png";
}

// A part of the screen a comparison looks at.
struct Area {
  int left = 0, top = 0, right = ScreenWidth, bottom = ScreenHeight;
};
const std::vector<Area> WholeScreen{Area{}};
// What the animations draw on: the tile table with its headings and the
// subtrahend row, and the minuend with its borrow marks. The answer entry
// draws its prompts and answer digits elsewhere.
constexpr Area TileTable{0, 150, 250, ScreenHeight};
constexpr Area MinuendAndMarks{250, 0, ScreenWidth, 150};
const std::vector<Area> AnimatedParts{TileTable, MinuendAndMarks};

enum class Stored { Compare, Remake };

// Compares the screen as shown with the stored picture within `areas`;
// `Remake` stores the whole screen instead when the pictures are being remade.
void expectScreenMatches(const std::string& name, const std::vector<Area>& areas, Stored stored = Stored::Compare) {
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
  for (const Area& area : areas)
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

// What the table shows after each column, from the problem alone: the
// difference of every column done, the minuend in the columns still to come.
struct Columns {
  int mH, mT, mO, dH, dT, dO;
  bool onesBorrow, tensBorrow;
  Columns(int m, int s)
      : mH(m / 100),
        mT(m / 10 % 10),
        mO(m % 10),
        dH((m - s) / 100),
        dT((m - s) / 10 % 10),
        dO((m - s) % 10),
        onesBorrow(s % 10 > m % 10),
        tensBorrow(m % 100 < s % 100) {}
  TileCount diagram() const { return {mH, mT, mO}; }
  // A ten borrowed across a zero comes from a broken hundred, whose other
  // nine tens stay in the new tens row.
  TileCount afterOnes() const {
    const bool acrossZero = onesBorrow && mT == 0;
    return {mH - (acrossZero ? 1 : 0), acrossZero ? 9 : mT - (onesBorrow ? 1 : 0), dO};
  }
  TileCount afterTens() const { return {mH - (tensBorrow ? 1 : 0), dT, dO}; }
  TileCount afterHundreds() const { return {dH, dT, dO}; }
};

using Animation = void (*)();

// A problem and the animation that each column's case calls for; none where
// the column has nothing to move (the tens of a borrow across a zero with no
// tens to take, the only hundred lent to the tens).
struct TileCase {
  int16_t minuend, subtrahend;
  Animation ones, tens, hundreds;
};

std::string caseName(int minuend, int subtrahend) { return std::to_string(minuend) + "_" + std::to_string(subtrahend); }
std::string caseName(const TileCase& c) { return caseName(c.minuend, c.subtrahend); }

// The board as a problem shows it, on a machine of its own.
class TileBoard : public TestMachine {
 protected:
  TileBoard() {
    setDisplayMode(2);
    loadDigitGlyphTable();
    Glyphs.GlyphScale = 1.5f;
    Tiles = TileVariables{OriginX, OriginY, Unit, 0};
  }
  static void pose(int16_t minuend, int16_t subtrahend) {
    Problem.Minuend = minuend;
    Problem.Subtrahend = subtrahend;
    splitProblemDigits();
    clearScreen();
    drawProblem();
    drawMinusAndBar();
  }
  // The tile diagram, as Return draws it.
  static void drawDiagram() {
    printPlaceHeadings();
    drawTileTable();
    printSubtrahendRow();
    drawMinuendTiles();
  }
};

class TileAnimation : public TileBoard, public ::testing::WithParamInterface<TileCase> {};

// Each column's animation, then the table drawn again as the answer entry does.
TEST_P(TileAnimation, LeavesTheDifferenceInEveryColumn) {
  const TileCase c = GetParam();
  const Columns columns(c.minuend, c.subtrahend);
  const std::string name = caseName(c);
  pose(c.minuend, c.subtrahend);
  drawDiagram();
  {
    SCOPED_TRACE(name + " tile diagram");
    expectScreenMatches(name + "_0_diagram", WholeScreen, Stored::Remake);
    expectTiles(columns.diagram(), columns.mH);
    EXPECT_EQ(Tiles.HundredsCursor, columns.mH);
  }
  const std::pair<Animation, const char*> steps[] = {
      {c.ones, "_1_ones"}, {c.tens, "_2_tens"}, {c.hundreds, "_3_hundreds"}};
  const TileCount after[] = {columns.afterOnes(), columns.afterTens(), columns.afterHundreds()};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(name + steps[k].second);
    if (steps[k].first) steps[k].first();
    drawTileTable();
    expectScreenMatches(name + steps[k].second, WholeScreen, Stored::Remake);
    expectTiles(after[k], columns.mH);
  }
}

INSTANTIATE_TEST_SUITE_P(Problems, TileAnimation,
                         ::testing::Values(TileCase{100, 7, borrowThroughHundreds, nullptr, nullptr},
                                           TileCase{999, 345, takeAwayOnes, takeAwayTens, takeAwayHundreds},
                                           TileCase{352, 7, borrowFromTens, takeAwayTensAfterBorrow, takeAwayHundreds},
                                           TileCase{341, 5, borrowFromTens, takeAwayTensAfterBorrow, takeAwayHundreds},
                                           TileCase{431, 9, borrowFromTens, takeAwayTensAfterBorrow, takeAwayHundreds},
                                           TileCase{215, 8, borrowFromTens, takeAwayTensAfterBorrow, takeAwayHundreds},
                                           TileCase{405, 8, borrowThroughHundreds, nullptr, takeAwayHundreds},
                                           TileCase{105, 8, borrowThroughHundreds, nullptr, nullptr},
                                           TileCase{612, 190, takeAwayOnes, borrowHundredForTens, takeAwayHundreds},
                                           TileCase{745, 80, takeAwayOnes, borrowHundredForTens, takeAwayHundreds},
                                           TileCase{725, 50, takeAwayOnes, borrowHundredForTens, takeAwayHundreds},
                                           TileCase{532, 48, borrowFromTens, borrowHundredForTens,
                                                    takeAwayHundreds},  // lent one, then borrows
                                           TileCase{386, 2, takeAwayOnes, takeAwayTens, takeAwayHundreds},
                                           TileCase{389, 3, takeAwayOnes, takeAwayTens, takeAwayHundreds},
                                           TileCase{355, 5, takeAwayOnes, takeAwayTens, takeAwayHundreds},
                                           TileCase{384, 30, takeAwayOnes, takeAwayTens, takeAwayHundreds},
                                           TileCase{374, 30, takeAwayOnes, takeAwayTens, takeAwayHundreds},
                                           TileCase{362, 45, borrowFromTens, takeAwayTensAfterBorrow, takeAwayHundreds},
                                           TileCase{362, 15, borrowFromTens, takeAwayTensAfterBorrow, takeAwayHundreds},
                                           TileCase{891, 36, borrowFromTens, takeAwayTensAfterBorrow, takeAwayHundreds},
                                           TileCase{881, 36, borrowFromTens, takeAwayTensAfterBorrow, takeAwayHundreds},
                                           TileCase{305, 98, borrowThroughHundreds, takeAwayTensAfterDoubleBorrow,
                                                    takeAwayHundreds},
                                           TileCase{735, 200, takeAwayOnes, takeAwayTens, takeAwayHundreds},
                                           TileCase{935, 200, takeAwayOnes, takeAwayTens, takeAwayHundreds},
                                           TileCase{135, 50, takeAwayOnes, borrowHundredForTens, nullptr},
                                           TileCase{235, 150, takeAwayOnes, borrowHundredForTens, takeAwayHundreds}),
                         [](const ::testing::TestParamInfo<TileCase>& info) { return caseName(info.param); });

// The pupil's keys on a problem posed on the board: at each wait for a key the
// next check runs and the next keys are typed; the last check runs when the
// answer entry has returned.
class TileMode : public TileBoard {
 protected:
  struct Stage {
    std::string keys;
    std::function<void()> check;
  };
  AnswerResult play(const std::vector<Stage>& stages) {
    size_t next = 0;
    host.onRest = [&](bool waitingForInput) {
      if (!waitingForInput) return;
      if (next + 1 >= stages.size()) throw OutOfInput{};
      if (stages[next].check) stages[next].check();
      typeKeys(stages[next++].keys);
    };
    const AnswerResult result = answerProblem();
    EXPECT_EQ(next + 1, stages.size()) << "the answer ended early";
    if (stages.back().check) stages.back().check();
    return result;
  }
  static std::string digit(int d) { return std::string(1, static_cast<char>('0' + d)); }
};

// Every case of each column, the tile requested at once: each right digit runs
// the animation of its column's case, and the table then shows the difference.
TEST_F(TileMode, EachRightDigitRunsTheAnimationOfItsColumnsCase) {
  const std::pair<int16_t, int16_t> problems[] = {
      {384, 30},   // ones with nothing to take, tens without a borrow
      {386, 2},    // ones without a borrow
      {352, 7},    // ones borrow from the tens, which then have nothing to take
      {362, 45},   // ones borrow from the tens, which lent one
      {891, 36},   // and five of the eight bars left stay as a block
      {532, 48},   // the tens lent one, then borrow from the hundreds
      {612, 190},  // the tens borrow from the hundreds
      {405, 8},    // ones borrow across a zero tens digit
      {305, 98},   // and the tens then take from the new tens row
      {235, 150},  // one of two hundreds went to the tens
      {135, 50},   // the only hundred went to the tens: nothing left to take
      {100, 7},
  };
  for (const auto& [m, s] : problems) {
    const std::string name = caseName(m, s);
    SCOPED_TRACE(name);
    const Columns c(m, s);
    pose(m, s);
    const auto see = [&](const std::string& picture) {
      return [&, picture] { expectScreenMatches(name + picture, AnimatedParts); };
    };
    EXPECT_EQ(play({{"\r", nullptr},
                    {digit(c.dO), see("_0_diagram")},
                    {digit(c.dT), see("_1_ones")},
                    {digit(c.dH), see("_2_tens")},
                    {"", see("_3_hundreds")}}),
              AnswerResult::Completed);
    expectTiles(c.afterHundreds(), c.mH);
  }
}

// Return again, after some columns are done, draws the diagram anew: the tiles
// that the animations brought in are gone and the minuend alone shows, and
// the replay ends on the same picture as a single request.
TEST_F(TileMode, ASecondRequestShowsTheMinuendAlone) {
  struct Again {
    int16_t m, s;
    const char* doneBefore;  // right digits typed before the second Return
  };
  const Again cases[] = {
      {352, 7, "5"},     // a ten borrowed into the ones stands in the new ones column
      {405, 8, "7"},     // a hundred broken across the zero: new tens row and ones column
      {612, 190, "22"},  // a hundred broken for the tens: what is left of the new tens row
      {745, 80, "56"},
  };
  for (const Again& again : cases) {
    const std::string name = caseName(again.m, again.s);
    SCOPED_TRACE(name);
    const Columns c(again.m, again.s);
    pose(again.m, again.s);
    const auto diagramAlone = [&] {
      expectScreenMatches(name + "_0_diagram", {TileTable});
      EXPECT_EQ(Tiles.HundredsCursor, c.mH);
    };
    EXPECT_EQ(play({{"\r", nullptr},
                    {again.doneBefore, nullptr},
                    {"\r", nullptr},
                    {digit(c.dO) + digit(c.dT) + digit(c.dH), diagramAlone},
                    {"", [&] { expectScreenMatches(name + "_3_hundreds", AnimatedParts); }}}),
              AnswerResult::Completed);
  }
}

TEST_F(TileMode, KeysTypedDuringAnAnimationAreTakenAfterIt) {
  // 352 - 7: the ones borrow from the tens, an animation of about three seconds.
  pose(352, 7);
  typeKeys("\r5");
  double started = 0;
  bool typedAhead = false, waitingInBuffer = false;
  host.onRest = [&](bool waitingForInput) {
    if (waitingForInput) throw OutOfInput{};
    if (started == 0) started = nowSeconds();
    if (!typedAhead && nowSeconds() > started + 0.5) {
      typeKeys("43");
      typedAhead = true;
    }
    if (typedAhead && !waitingInBuffer && nowSeconds() > started + 0.7) waitingInBuffer = keyWaiting();
  };
  EXPECT_EQ(answerProblem(), AnswerResult::Completed);
  EXPECT_TRUE(waitingInBuffer) << "the tens and hundreds digits should wait while the ones animate";
  expectScreenMatches("352_7_3_hundreds", AnimatedParts);
  expectTiles({3, 4, 5}, 3);
}

// A host that wants frames, as the window does, and counts them.
class FrameCountingHost : public HeadlessHost {
 public:
  bool showsFrames() const override { return true; }
  void present(const uint32_t*) override { ++frames; }
  int frames = 0;
};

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

// Each animation lasts its steps, one dot each, and its pauses, and no more;
// a take-away of tens also waits for the first of its two bells.
TEST_F(TileBoard, EachAnimationLastsItsStepsAndItsPauses) {
  struct Timing {
    const char* routine;
    Animation animation;
    int16_t m, s;
    int steps, pauses;
    bool bells;
  };
  const Timing cases[] = {
      {"splitTensFive", splitTensFive, 374, 30, 0, 1, false},
      {"takeAwayOnes", takeAwayOnes, 386, 2, 200, 1, false},  // the five-block split first
      {"takeAwayOnes", takeAwayOnes, 389, 3, 400, 0, false},
      {"takeAwayOnes", takeAwayOnes, 355, 5, 200, 1, false},
      {"takeAwayOnes", takeAwayOnes, 380, 270, 0, 0, false},  // no ones to take
      {"takeAwayTens", takeAwayTens, 384, 30, 200, 0, true},
      {"takeAwayTens", takeAwayTens, 374, 30, 200, 1, true},
      {"takeAwayTens", takeAwayTens, 384, 4, 0, 0, true},                           // no tens to take: the bells alone
      {"takeAwayTensAfterBorrow", takeAwayTensAfterBorrow, 362, 45, 200, 2, true},  // split twice
      {"takeAwayTensAfterBorrow", takeAwayTensAfterBorrow, 362, 15, 200, 1, true},
      {"takeAwayTensAfterBorrow", takeAwayTensAfterBorrow, 881, 36, 200, 1, true},
      {"takeAwayTensAfterBorrow", takeAwayTensAfterBorrow, 891, 36, 200, 0, true},
      {"takeAwayTensAfterDoubleBorrow", takeAwayTensAfterDoubleBorrow, 305, 98, 400, 0, false},
      {"takeAwayHundreds", takeAwayHundreds, 735, 200, 2 * (60 + 164), 1, false},
      {"takeAwayHundreds", takeAwayHundreds, 235, 150, 60 + 164, 0, false},
      // A slide of (14 - mT) units, the new column shown, then 400 steps.
      {"borrowFromTens", borrowFromTens, 352, 7, 54 + 400, 2, false},  // the five-block split first
      {"borrowFromTens", borrowFromTens, 431, 9, 66 + 400, 1, false},
      // Breaking the hundred: down 60 and 11 steps, across to the tens column,
      // with four pauses, and one more behind squares that stay.
      {"borrowThroughHundreds", borrowThroughHundreds, 405, 8, 60 + 11 + 93 + 24 + 400, 5 + 2, false},
      {"borrowThroughHundreds", borrowThroughHundreds, 105, 8, 60 + 11 + 78 + 24 + 400, 4 + 2, false},
      {"borrowHundredForTens", borrowHundredForTens, 612, 190, 60 + 11 + 103 + 200, 5, false},
      {"borrowHundredForTens", borrowHundredForTens, 135, 50, 60 + 11 + 78 + 200, 4, false},
  };
  for (const Timing& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " for " + caseName(c.m, c.s));
    pose(c.m, c.s);
    drawDiagram();
    delayMs(100);  // the bells of the case before have ended
    const uint64_t start = host.nowMs();
    c.animation();
    const auto lasted = static_cast<int>(host.nowMs() - start);
    const int bellWait = c.bells ? static_cast<int>(BellSeconds * 1000) : 0;
    // A bell's end falls between two milliseconds of the clock.
    EXPECT_NEAR(lasted, c.steps * AnimationStepMs + c.pauses * AnimationPauseMs + bellWait, c.bells ? 1 : 0);
  }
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

// The whole road once: a problem read from the wrong-answer file by the
// re-presentation, Return, and the right digits, each column animated. The
// completion circles then stand over the top of the table.
TEST(TileAnimationThroughTheProgram, ARepresentedProblemIsAnimatedColumnByColumn) {
  const Columns c(405, 8);
  Scenario scenario;
  writeWrongAnswerFile(405, 8);
  Script script;
  // The re-presentation chosen from the menu, keeping the file, for the blank learner.
  script.idle().key("GRPH+3").idle().key("1").idle().key("RET").idle();
  script.key("RET").idle().check([&] {
    expectScreenMatches("405_8_0_diagram", AnimatedParts);
    expectTiles(c.diagram(), c.mH);
  });
  script.key(std::to_string(c.dO)).idle().check([&] {
    expectScreenMatches("405_8_1_ones", AnimatedParts);
    expectTiles(c.afterOnes(), c.mH);
  });
  script.key(std::to_string(c.dT)).idle().check([&] {
    expectScreenMatches("405_8_2_tens", AnimatedParts);
    expectTiles(c.afterTens(), c.mH);
  });
  script.key(std::to_string(c.dH));
  auto done = std::make_shared<bool>(false);
  atTheCircles(script, done, [&] {
    expectScreenMatches("405_8_3_hundreds", {{0, 218, 250, ScreenHeight}, MinuendAndMarks});
    expectTiles(c.afterHundreds(), c.mH);
  });
  const ScriptResult result = scenario.run(script);
  EXPECT_EQ(result.status, 0) << result.message;
  EXPECT_TRUE(*done) << "the problem was never completed";
}

}  // namespace
