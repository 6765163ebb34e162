#include "host/sdl/frame_scaler.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/screen.h"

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

void scaleWhole(const uint32_t* rgba, uint32_t* target, int pitchPixels, int scale, const ChannelShifts& shifts) {
  const auto rowBytes = static_cast<size_t>(ScreenWidth * scale) * sizeof(uint32_t);
  for (int y = 0; y < ScreenHeight; ++y) {
    uint32_t* first = target + static_cast<size_t>(y) * scale * pitchPixels;
    scaleRowBy(scale, rgba + static_cast<size_t>(y) * ScreenWidth, first, shifts);
    for (int i = 1; i < scale; ++i) std::memcpy(first + static_cast<size_t>(i) * pitchPixels, first, rowBytes);
  }
}

FrameScaler::~FrameScaler() { SDL_FreeSurface(prescaled_); }

bool FrameScaler::draw(const uint32_t* rgba, SDL_Surface* target, const Area& area, int wholeScale) {
  if (target->format->BytesPerPixel != 4 || area.width <= 0 || area.height <= 0) return false;
  const int pitchPixels = target->pitch / 4;
  const ChannelShifts shifts = shiftsOf(*target->format);
  if (wholeScale > 0) {
    auto* origin = static_cast<uint32_t*>(target->pixels) + static_cast<size_t>(area.y) * pitchPixels + area.x;
    scaleWhole(rgba, origin, pitchPixels, wholeScale, shifts);
    return true;
  }
  const int factor = std::max(1, static_cast<int>(std::ceil(static_cast<double>(area.width) / ScreenWidth)));
  if (!prescaled_ || prescaled_->w != ScreenWidth * factor || prescaled_->format->format != target->format->format) {
    SDL_FreeSurface(prescaled_);
    pixels_.assign(static_cast<size_t>(ScreenWidth) * factor * ScreenHeight * factor, 0);
    prescaled_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), ScreenWidth * factor, ScreenHeight * factor, 32,
                                                    ScreenWidth * factor * 4, target->format->format);
    if (!prescaled_) return false;
  }
  scaleWhole(rgba, pixels_.data(), ScreenWidth * factor, factor, shifts);
  SDL_Rect to{area.x, area.y, area.width, area.height};
  return SDL_SoftStretchLinear(prescaled_, nullptr, target, &to) == 0;
}
