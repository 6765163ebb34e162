// Puts the machine's 640 x 400 frames into the window's own surface, in its
// pixel format and at the layout's size, with no copy in between: by a whole
// factor dot for dot; otherwise prescaled by the next whole factor up with
// sharp dots and then smoothed to the size, so that edges stay crisp.
#pragma once

#include <cstdint>
#include <vector>

#include "host/sdl/layout.h"

struct SDL_Surface;

// Where the 8-bit red, green and blue of a 32-bit pixel go, and its alpha bits.
struct ChannelShifts {
  int red = 16, green = 8, blue = 0;
  uint32_t alpha = 0;
};

// Rows [first, end) of the 640 x 400 screen; none when first == end.
struct RowSpan {
  int first = 0, end = 0;
};

// Each dot of `rgba` (0xRRGGBBAA) becomes `scale` x `scale` pixels of `target`,
// whose rows are `pitchPixels` apart. A row of dots that `target` already shows
// is not written again (the rows of a dot's square are always written
// together, so its first row tells); returns the screen rows written.
RowSpan scaleWhole(const uint32_t* rgba, uint32_t* target, int pitchPixels, int scale, const ChannelShifts& shifts);

class FrameScaler {
 public:
  FrameScaler() = default;
  FrameScaler(const FrameScaler&) = delete;
  FrameScaler& operator=(const FrameScaler&) = delete;
  ~FrameScaler();

  // Draws `rgba` into `area` of `target`, a 32-bit surface; returns the part of
  // `area` that changed, none for any other surface.
  Area draw(const uint32_t* rgba, SDL_Surface* target, const Area& area, int wholeScale);

 private:
  SDL_Surface* prescaled_ = nullptr;  // in the target's format, at the next whole factor up
  std::vector<uint32_t> pixels_;
};
