// The machine's dots reach the window's pixels in the window's own format, each
// dot as a whole square of pixels, and nothing is written beside the picture;
// only the rows that changed are written again and reported.
#include "host/sdl/frame_scaler.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/screen.h"

using namespace machine;

namespace {

struct Format {
  const char* name;
  ChannelShifts shifts;
};

struct Case {
  Format format;
  int scale;
};

class WholeScales : public testing::TestWithParam<Case> {};

constexpr uint32_t Untouched = 0x5A5A5A5A;

uint32_t inFormat(uint32_t rgba, const ChannelShifts& shifts) {
  return (rgba >> 24) << shifts.red | (rgba >> 16 & 0xFF) << shifts.green | (rgba >> 8 & 0xFF) << shifts.blue |
         shifts.alpha;
}

TEST_P(WholeScales, EveryDotBecomesASquareInTheWindowsFormat) {
  const auto [format, scale] = GetParam();
  std::vector<uint32_t> rgba(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  // Every dot differs from its neighbours in each channel, with the alpha byte set.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint32_t>((i * 0x9E3779B1u) & 0xFFFFFF00u) | 0xFF;
  // Rows wider than the picture, as a window's pitch may be.
  const int pitch = ScreenWidth * scale + 7;
  std::vector<uint32_t> target(static_cast<size_t>(pitch) * ScreenHeight * scale, Untouched);
  const RowSpan written = scaleWhole(rgba.data(), target.data(), pitch, scale, format.shifts);
  EXPECT_EQ(written.first, 0);
  EXPECT_EQ(written.end, ScreenHeight);
  int wrong = 0;
  for (int y = 0; y < ScreenHeight * scale; ++y)
    for (int x = 0; x < pitch; ++x) {
      const uint32_t pixel = target[static_cast<size_t>(y) * pitch + x];
      const uint32_t expected =
          x < ScreenWidth * scale
              ? inFormat(rgba[static_cast<size_t>(y / scale) * ScreenWidth + x / scale], format.shifts)
              : Untouched;
      if (pixel != expected && ++wrong <= 3)
        ADD_FAILURE() << format.name << " x" << scale << ": pixel " << x << "," << y << " is " << std::hex << pixel
                      << ", not " << expected;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(WholeScale, OnlyTheRowsThatChangedAreWrittenAgain) {
  constexpr int Scale = 2, Pitch = ScreenWidth * Scale;
  const ChannelShifts xrgb{16, 8, 0, 0};
  std::vector<uint32_t> rgba(static_cast<size_t>(ScreenWidth) * ScreenHeight, 0x0000AAFFu);
  std::vector<uint32_t> target(static_cast<size_t>(Pitch) * ScreenHeight * Scale);
  scaleWhole(rgba.data(), target.data(), Pitch, Scale, xrgb);
  const RowSpan same = scaleWhole(rgba.data(), target.data(), Pitch, Scale, xrgb);
  EXPECT_EQ(same.first, same.end);
  // Two dots change, on rows 120 and 250: the span reported holds both.
  rgba[120 * ScreenWidth + 5] = 0xFF0000FFu;
  rgba[250 * ScreenWidth + 639] = 0x00FF00FFu;
  const RowSpan changed = scaleWhole(rgba.data(), target.data(), Pitch, Scale, xrgb);
  EXPECT_EQ(changed.first, 120);
  EXPECT_EQ(changed.end, 251);
  EXPECT_EQ(target[(120 * Scale + 1) * Pitch + 5 * Scale + 1], 0xFF0000u);
  EXPECT_EQ(target[(250 * Scale + 1) * Pitch + 639 * Scale], 0x00FF00u);
  EXPECT_EQ(target[(250 * Scale + 1) * Pitch + 638 * Scale], 0x0000AAu);
}

const Format Xrgb{"XRGB8888", {16, 8, 0, 0}};
const Format Abgr{"ABGR8888", {0, 8, 16, 0xFF000000u}};

INSTANTIATE_TEST_SUITE_P(Formats, WholeScales,
                         testing::Values(Case{Xrgb, 1}, Case{Xrgb, 2}, Case{Xrgb, 3}, Case{Xrgb, 4}, Case{Xrgb, 5},
                                         Case{Abgr, 1}, Case{Abgr, 2}, Case{Abgr, 5}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.format.name) + "_x" + std::to_string(info.param.scale);
                         });

// Between whole scales the picture is first made by the next whole factor up
// and then smoothed down to its size, so that an edge between two dots blurs
// over one pixel at most.
TEST(FrameScaler, APictureBetweenWholeScalesKeepsItsEdgesSharp) {
  // Stripes three dots wide, standing and lying.
  std::vector<uint32_t> standing(static_cast<size_t>(ScreenWidth) * ScreenHeight), lying(standing.size());
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * ScreenWidth + x;
      standing[i] = x / 3 % 2 ? 0xFFFFFFFFu : 0x000000FFu;
      lying[i] = y / 3 % 2 ? 0xFFFFFFFFu : 0x000000FFu;
    }
  for (const auto& [width, height] : {std::pair{1229, 768}, {900, 563}, {1500, 938}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> target(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888), SDL_FreeSurface);
    ASSERT_NE(target, nullptr);
    const auto* pixels = static_cast<const uint32_t*>(target->pixels);
    const int pitch = target->pitch / 4;
    // The longest run of grey pixels along a line of the picture.
    const auto longestGrey = [&](int steps, const auto& at) {
      int longest = 0;
      for (int i = 0, run = 0; i < steps; ++i) {
        const uint32_t red = at(i) >> 16 & 0xFF;
        run = red != 0 && red != 0xFF ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      return longest;
    };
    FrameScaler scaler;
    ASSERT_EQ(scaler.draw(standing.data(), target.get(), Area{0, 0, width, height}, 0).width, width);
    const int row = height / 2;
    EXPECT_LE(longestGrey(width, [&](int x) { return pixels[static_cast<size_t>(row) * pitch + x]; }), 1);
    ASSERT_EQ(scaler.draw(lying.data(), target.get(), Area{0, 0, width, height}, 0).width, width);
    const int column = width / 2;
    EXPECT_LE(longestGrey(height, [&](int y) { return pixels[static_cast<size_t>(y) * pitch + column]; }), 1);
  }
}

}  // namespace
