/*
 * Turns a frame of 0xRRGGBBAA dots into pixels of an SDL surface and reports which part changed,
 * so that the caller need update no more than that. With a whole factor the dots go straight into
 * the target, and rows it already shows are skipped. Otherwise they go into a prescaled surface
 * kept between calls, which SDL then stretches smoothly into the area. Both ways share the same
 * row scaling and take the channel positions from the target's format.
 */
#include "host/sdl/frame_scaler.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "machine/screen.h"

using namespace machine;

namespace {

ChannelShifts shiftsOf(const SDL_PixelFormat& format) {
  ChannelShifts shifts;
  shifts.red = format.Rshift;
  shifts.green = format.Gshift;
  shifts.blue = format.Bshift;
  shifts.alpha = format.Amask;
  return shifts;
}

}  // namespace

namespace {

// The dot's own alpha is dropped and the target's alpha bits are all set. With shifts 0, 8, 16 and
// alpha 0xFF000000, 0x123456FF becomes 0xFF563412.
uint32_t converted(uint32_t rgba, ChannelShifts shifts) {
  return (rgba >> 24 & 0xFF) << shifts.red | (rgba >> 16 & 0xFF) << shifts.green | (rgba >> 8 & 0xFF) << shifts.blue |
         shifts.alpha;
}

// One row of dots into one row of pixels; a factor known when compiling lets
// the compiler vectorise the loop. The shifts are taken by value: a store
// through `out` might change them in memory, so they would be read again for
// every dot and the loop would not be vectorised.
template <int Scale>
void scaleRow(const uint32_t* in, uint32_t* out, ChannelShifts shifts) {
  for (int x = 0; x < ScreenWidth; ++x) {
    const uint32_t pixel = converted(in[x], shifts);
    for (int i = 0; i < Scale; ++i) out[x * Scale + i] = pixel;
  }
}

void scaleRowBy(int scale, const uint32_t* in, uint32_t* out, ChannelShifts shifts) {
  switch (scale) {
    case 1: scaleRow<1>(in, out, shifts); return;
    case 2: scaleRow<2>(in, out, shifts); return;
    case 3: scaleRow<3>(in, out, shifts); return;
    case 4: scaleRow<4>(in, out, shifts); return;
    default:
      for (int x = 0; x < ScreenWidth; ++x) std::fill_n(out + x * scale, scale, converted(in[x], shifts));
  }
}

}  // namespace

RowSpan scaleWhole(const uint32_t* rgba, uint32_t* target, int pitchPixels, int scale, const ChannelShifts& shifts) {
  const auto rowPixels = static_cast<size_t>(ScreenWidth * scale);
  std::vector<uint32_t> row(rowPixels);
  // Starts inside out, so that min and y + 1 settle on the changed rows: changes on rows 120 and
  // 250 give [120, 251), unchanged rows between them included.
  RowSpan written{ScreenHeight, 0};
  for (int y = 0; y < ScreenHeight; ++y) {
    scaleRowBy(scale, rgba + static_cast<size_t>(y) * ScreenWidth, row.data(), shifts);
    uint32_t* first = target + static_cast<size_t>(y) * scale * pitchPixels;
    if (std::memcmp(first, row.data(), rowPixels * sizeof(uint32_t)) == 0) continue;
    for (int i = 0; i < scale; ++i)
      std::memcpy(first + static_cast<size_t>(i) * pitchPixels, row.data(), rowPixels * sizeof(uint32_t));
    written.first = std::min(written.first, y);
    written.end = y + 1;
  }
  // No row was written; both ends become 0 so that the span is empty rather than reversed.
  if (written.end == 0) written.first = 0;
  return written;
}

// The surface only borrows the memory of pixels_, which is still alive here because members are
// destroyed after this body. SDL_FreeSurface accepts null.
FrameScaler::~FrameScaler() { SDL_FreeSurface(prescaled_); }

Area FrameScaler::draw(const uint32_t* rgba, SDL_Surface* target, const Area& area, int wholeScale) {
  if (target->format->BytesPerPixel != 4 || area.width <= 0 || area.height <= 0) return Area{};
  const int pitchPixels = target->pitch / 4;
  const ChannelShifts shifts = shiftsOf(*target->format);
  if (wholeScale > 0) {
    // This path writes to memory without clipping, so the area must lie inside the target.
    auto* origin = static_cast<uint32_t*>(target->pixels) + static_cast<size_t>(area.y) * pitchPixels + area.x;
    const RowSpan rows = scaleWhole(rgba, origin, pitchPixels, wholeScale, shifts);
    return Area{area.x, area.y + rows.first * wholeScale, area.width, (rows.end - rows.first) * wholeScale};
  }
  // The next whole factor up: a width of 900 gives 1.41 and so 2, 1500 gives 2.34 and so 3.
  const int factor = std::max(1, static_cast<int>(std::ceil(static_cast<double>(area.width) / ScreenWidth)));
  if (!prescaled_ || prescaled_->w != ScreenWidth * factor || prescaled_->format->format != target->format->format) {
    // Freed before assign, which may move the memory the old surface points to.
    SDL_FreeSurface(prescaled_);
    pixels_.assign(static_cast<size_t>(ScreenWidth) * factor * ScreenHeight * factor, 0);
    prescaled_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), ScreenWidth * factor, ScreenHeight * factor, 32,
                                                    ScreenWidth * factor * 4, target->format->format);
    if (!prescaled_) return Area{};
  }
  // Smoothed whole every time: the target may have been cleared since.
  scaleWhole(rgba, pixels_.data(), ScreenWidth * factor, factor, shifts);
  SDL_Rect to{area.x, area.y, area.width, area.height};
  return SDL_SoftStretchLinear(prescaled_, nullptr, target, &to) == 0 ? area : Area{};
}
