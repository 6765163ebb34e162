// The picture fills the window as far as its aspect allows: by a whole factor
// where that fits well, sharp but not whole where it does not; the strip goes
// where it takes the least from the picture.
#include "host/sdl/layout.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  int windowWidth, windowHeight;
  bool strip;
  int pictureWidth, pictureHeight, wholeScale;
  bool stripBeside;
};

class Layouts : public testing::TestWithParam<Case> {};

TEST_P(Layouts, PlacePictureAndStrip) {
  const Case c = GetParam();
  const Layout layout = layoutFor(c.windowWidth, c.windowHeight, c.strip);
  EXPECT_EQ(layout.picture.width, c.pictureWidth);
  EXPECT_EQ(layout.picture.height, c.pictureHeight);
  EXPECT_EQ(layout.wholeScale, c.wholeScale);
  EXPECT_EQ(layout.stripBeside, c.stripBeside);
  // Picture and strip lie inside the window and apart.
  const Area& p = layout.picture;
  const Area& s = layout.strip;
  EXPECT_GE(p.x, 0);
  EXPECT_GE(p.y, 0);
  EXPECT_LE(p.x + p.width, c.windowWidth);
  EXPECT_LE(p.y + p.height, c.windowHeight);
  if (!c.strip) {
    EXPECT_EQ(s.width, 0);
    return;
  }
  EXPECT_LE(s.x + s.width, c.windowWidth);
  EXPECT_LE(s.y + s.height, c.windowHeight);
  EXPECT_TRUE(p.x + p.width <= s.x || p.y + p.height <= s.y);
}

INSTANTIATE_TEST_SUITE_P(Windows, Layouts,
                         testing::Values(
                             // A school laptop in full screen: the strip beside, the picture 1.92 times.
                             Case{1366, 768, true, 1229, 768, 0, true},
                             // The first window on such a display, and the same without the strip.
                             Case{640, 420, true, 640, 400, 1, false}, Case{1366, 768, false, 1229, 768, 0, false},
                             // Twice the screen with the strip below; a little more room changes nothing.
                             Case{1280, 820, true, 1280, 800, 2, false}, Case{1300, 850, true, 1280, 800, 2, false},
                             // Full HD: a whole factor of 2 would leave a quarter unused.
                             Case{1920, 1080, true, 1728, 1080, 0, true}, Case{1920, 1200, false, 1920, 1200, 3, false},
                             // A window smaller than the screen shrinks the picture.
                             Case{400, 300, false, 400, 250, 0, false},
                             // A whole factor is taken from 90 % of the largest size on.
                             Case{1422, 900, false, 1280, 800, 2, false}, Case{1423, 900, false, 1423, 889, 0, false},
                             // Below and beside give the same picture: the strip stays below.
                             Case{800, 420, true, 640, 400, 1, false}));

TEST(FirstWindow, IsTheLargestWholeScaleWithItsStripThatFitsTheDisplay) {
  int width = 0, height = 0;
  firstWindowSize(1366, 768, width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 420);
  firstWindowSize(1920, 1080, width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 820);
  // Twice the screen with its strip needs 820 rows and the title bar's 48 above them.
  firstWindowSize(1920, 868, width, height);
  EXPECT_EQ(height, 820);
  firstWindowSize(1920, 867, width, height);
  EXPECT_EQ(height, 420);
  firstWindowSize(1279, 2000, width, height);  // too narrow for twice the screen
  EXPECT_EQ(width, 640);
}

}  // namespace
