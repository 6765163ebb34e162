#include "program/board/glyphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/screen_state_inside.h"

using namespace machine;

namespace {

// Glyph origins of the test pictures, as on the board.
constexpr float OriginX = 300, OriginY = 150;

class GlyphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startMachine(host);
    setDisplayMode(2);
    Glyphs = GlyphVariables{};
    loadDigitGlyphTable();
    Glyphs.GlyphScale = 1.5f;
  }

  // The graphics plane, row by row.
  static std::vector<int> graphics() {
    const auto& plane = screenState().plane;
    return std::vector<int>(plane.begin(), plane.end());
  }

  // The dots of the glyph's colour.
  static std::vector<char> ink() {
    const auto& plane = screenState().plane;
    std::vector<char> mask(plane.size());
    for (size_t i = 0; i < plane.size(); ++i) mask[i] = plane[i] == 10;
    return mask;
  }

  // A background of stripes in four colours other than the glyph's.
  static void paintStripes() {
    const int colours[] = {4, 9, 2, 15};
    for (int y = 0; y < ScreenHeight; y += 3)
      line(0, static_cast<float>(y), ScreenWidth - 1, static_cast<float>(y + 2), colours[(y / 3) % 4],
           LineKind::FilledBox);
  }

  HeadlessHost host;
};

struct StoredStep {
  int digit, step;
  GlyphStep values;
};

TEST_F(GlyphTest, RecordsLoadAsTheirNumbersWithCommentsIgnored) {
  const StoredStep cases[] = {
      {0, 0, {1, 17, 15, 15, 0, 3.14f}},  // carries the comment '0
      {1, 0, {2, 14, 0, 21, 50, 1}},      // '1
      {1, 3, {2, 10, 50, 25, 50, 0}},     // the comment of the line at the foot
      {6, 0, {1, 17, 35, 7, 0, 6.28f}},   // '6
      {8, 2, {1, 17, 35, 15, 2.355f, 0.79f}},
      {2, 8, {3, 30, 15, 0, 0, 0}},
      {4, 5, {0, 0, 0, 0, 0, 0}},
      {9, 8, {0, 0, 0, 0, 0, 0}},
  };
  for (const StoredStep& c : cases) {
    SCOPED_TRACE("digit " + std::to_string(c.digit) + " step " + std::to_string(c.step));
    const GlyphStep& s = Glyphs.DigitGlyphTable[static_cast<size_t>(c.digit)][static_cast<size_t>(c.step)];
    EXPECT_EQ(s.kind, c.values.kind);
    EXPECT_EQ(s.p1, c.values.p1);
    EXPECT_EQ(s.p2, c.values.p2);
    EXPECT_EQ(s.p3, c.values.p3);
    EXPECT_EQ(s.p4, c.values.p4);
    EXPECT_EQ(s.p5, c.values.p5);
  }
}

TEST_F(GlyphTest, NoStepIsDrawnAfterTheEndStep) {
  const int endStep[] = {9, 9, 9, 8, 5, 7, 6, 6, 5, 6};  // 9: no end step
  for (int digit = 0; digit < 10; ++digit) {
    SCOPED_TRACE(digit);
    auto& steps = Glyphs.DigitGlyphTable[static_cast<size_t>(digit)];
    for (int k = 0; k < 9; ++k) EXPECT_EQ(steps[static_cast<size_t>(k)].kind == 0, k >= endStep[digit]) << k;
    if (endStep[digit] >= 8) continue;  // no step after the end
    // A filled box in the corner after the end step must stay undrawn.
    steps[8] = GlyphStep{2, 380, 240, 400, 260, 1};
    clearScreen();
    drawDigitGlyph(digit, 0, 0);
    EXPECT_EQ(pixel(585, 375), 0);
    steps[8] = GlyphStep{};
  }
}

TEST_F(GlyphTest, FillsStayInsideTheGlyphAtBothScalesOnAnyBackground) {
  // Centres of the inner circles: holes that a fill leaking inside the glyph would close.
  const std::vector<std::pair<float, float>> holes[10] = {
      {{17, 25}}, {}, {}, {}, {}, {}, {{17, 35}}, {}, {{17, 15}, {17, 35}}, {{17, 15}}};
  struct Placement {
    float x, y, scale;
  };
  // The board's origins, and whole origins of each parity at both scales: the
  // rounding of centres, radii and ends differs with them.
  std::vector<Placement> placements = {{300, 50, 1.5f}, {420, 150, 1.5f}, {540, 280, 1.5f}};
  for (const float scale : {1.0f, 1.5f})
    for (const float x : {100.0f, 101.0f})
      for (const float y : {100.0f, 101.0f}) placements.push_back({x, y, scale});
  for (const Placement& p : placements) {
    for (int digit = 0; digit < 10; ++digit) {
      SCOPED_TRACE("digit " + std::to_string(digit) + " at " + std::to_string(p.x) + "," + std::to_string(p.y) +
                   " scale " + std::to_string(p.scale));
      Glyphs.GlyphScale = p.scale;
      clearScreen();
      drawDigitGlyph(digit, p.x, p.y);
      const std::vector<char> onBlack = ink();

      clearScreen();
      paintStripes();
      const std::vector<int> background = graphics();
      drawDigitGlyph(digit, p.x, p.y);
      const std::vector<int> drawn = graphics();
      // The outline alone bounds the fill, whatever colours lie inside it.
      EXPECT_TRUE(ink() == onBlack);

      const int left = static_cast<int>(std::floor(p.x + 2 * p.scale));
      const int right = static_cast<int>(std::ceil(p.x + 35 * p.scale));
      const int top = static_cast<int>(std::floor(p.y));
      const int bottom = static_cast<int>(std::ceil(p.y + 50 * p.scale));
      int leaks = 0, inkInside = 0, inkOutside = 0;
      for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
          const size_t i = static_cast<size_t>(y * ScreenWidth + x);
          const bool inside = x >= left && x <= right && y >= top && y <= bottom;
          if (!inside && drawn[i] != background[i]) ++leaks;
          (inside ? inkInside : inkOutside) += onBlack[i];
        }
      EXPECT_EQ(leaks, 0);
      EXPECT_EQ(inkOutside, 0);
      // Bold numerals: the ink covers a good part of the box, not just thin
      // outlines; a filled digit has over 350 dots per square of the scale,
      // the outline of a round one alone under 150.
      EXPECT_GT(inkInside, (right - left) * (bottom - top) / 6);
      EXPECT_GE(inkInside, 350 * p.scale * p.scale);
      for (const auto& [hx, hy] : holes[digit]) {
        const int x = static_cast<int>(p.x + hx * p.scale), y = static_cast<int>(p.y + hy * p.scale);
        EXPECT_EQ(pixel(x, y), background[static_cast<size_t>(y * ScreenWidth + x)]) << "hole " << hx << "," << hy;
      }
    }
  }
}

TEST_F(GlyphTest, DrawingTheSameDigitTwiceChangesNothing) {
  for (int digit = 0; digit < 10; ++digit) {
    SCOPED_TRACE(digit);
    clearScreen();
    paintStripes();
    drawDigitGlyph(digit, OriginX, OriginY);
    const std::vector<int> once = graphics();
    drawDigitGlyph(digit, OriginX, OriginY);
    EXPECT_TRUE(graphics() == once);
  }
}

TEST_F(GlyphTest, LowerHalfOfZeroIsDrawnBelowItsCentre) {
  Glyphs.GlyphScale = 1;
  drawDigitGlyph(0, 0, 0);
  // The outer arc of step 2 runs from 3.14 to 0 through the bottom: its lowest dot is y 50.
  EXPECT_EQ(pixel(17, 50), 10);
  EXPECT_EQ(pixel(17, 51), 0);
}

TEST_F(GlyphTest, DigitsOutsideZeroToNineDrawNothing) {
  drawDigitGlyph(10, OriginX, OriginY);
  drawDigitGlyph(-1, OriginX, OriginY);
  EXPECT_TRUE(graphics() == std::vector<int>(ScreenWidth * ScreenHeight, 0));
}

// The ten digits at the board's scale, compared with the stored picture.
// VELKORA_UPDATE_IMAGES=1 makes the test write the picture instead.
TEST_F(GlyphTest, TenDigitsMatchTheStoredPicture) {
  for (int digit = 0; digit < 10; ++digit) drawDigitGlyph(digit, static_cast<float>(8 + 62 * digit), 160);
  const std::string expectedPath = std::string(VELKORA_SOURCE_DIR) + "/src/program/board/testdata/digit_glyphs.png";
  if (const char* update = std::getenv("VELKORA_UPDATE_IMAGES"); update && std::string(update) == "1") {
    ASSERT_TRUE(writeScreenPng(expectedPath));
    GTEST_SKIP() << "wrote " << expectedPath;
  }
  std::vector<uint32_t> expected;
  int width = 0, height = 0;
  ASSERT_TRUE(readPng(expectedPath, expected, width, height))
      << "no stored picture; make it with VELKORA_UPDATE_IMAGES=1";
  std::vector<uint32_t> actual(ScreenWidth * ScreenHeight);
  composeFrame(actual.data());
  int differences = 0;
  for (size_t i = 0; i < actual.size() && i < expected.size(); ++i) differences += actual[i] != expected[i];
  if (differences != 0) {
    const std::string actualPath = ::testing::TempDir() + "digit_glyphs_actual.png";
    writeScreenPng(actualPath);
    ADD_FAILURE() << differences << " dots differ; the picture drawn now is " << actualPath;
  }
  EXPECT_EQ(width, ScreenWidth);
  EXPECT_EQ(height, ScreenHeight);
}

}  // namespace
