/*
 * Turns the program's status into a short list of coloured text items and paints them into the
 * strip's area of a window surface. stripItems decides what is said and in which order, while
 * drawStrip clears the strip, converts each UTF-8 item to Shift-JIS and lays it out as a row or a
 * column. Glyphs are plotted pixel by pixel straight into the surface's memory, so the drawing
 * relies on drawStrip's check for four-byte pixels. Nothing is kept between calls: each draw
 * repaints the whole strip.
 */
#include "host/sdl/status_strip.h"

#include <SDL.h>

#include <algorithm>

#include "machine/font.h"
#include "machine/sjis.h"

using namespace machine;

namespace {

constexpr const char* WindowTitle = "Velkora Ver2.0";
constexpr int MarksShownOneByOne = 6;
constexpr int HalfWidth = 8;
constexpr int Margin = 2;
constexpr int ItemGap = 3;  // half-width cells between items in a row

struct Colour {
  uint8_t r, g, b;
};

// The signal overrides each item's own ink, because the paper is then red and the red of the marks
// would hardly show on it.
Colour inkColour(StripInk ink, bool wrongSignal) {
  if (wrongSignal) return {255, 255, 255};
  switch (ink) {
    case StripInk::Name: return {255, 255, 255};
    case StripInk::Missing: return {255, 221, 0};
    case StripInk::Wrong: return {255, 85, 85};
    case StripInk::Plain: break;
  }
  return {187, 187, 187};
}

// Writes the text's glyphs from (x, y) on, clipped to `clip`; returns the x after it.
int drawText(SDL_Surface* target, const Text& sjis, int x, int y, int zoom, uint32_t ink, const SDL_Rect& clip) {
  auto* pixels = static_cast<uint32_t*>(target->pixels);
  // SDL gives the pitch in bytes; the index below counts whole 32-bit pixels.
  const int pitch = target->pitch / 4;
  const auto plot = [&](int px, int py) {
    for (int dy = 0; dy < zoom; ++dy)
      for (int dx = 0; dx < zoom; ++dx) {
        const int tx = px + dx, ty = py + dy;
        // Text in a row is not wrapped and a column may run past the bottom, so this test on each
        // pixel is what keeps long text off the picture and inside the surface.
        if (tx >= clip.x && tx < clip.x + clip.w && ty >= clip.y && ty < clip.y + clip.h)
          pixels[static_cast<size_t>(ty) * pitch + tx] = ink;
      }
  };
  for (size_t i = 0; i < sjis.size();) {
    const auto lead = static_cast<unsigned char>(sjis[i]);
    // A lead byte that ends the text has no second byte to read, so it is drawn as a half-width
    // glyph instead.
    if (isSjisLeadByte(lead) && i + 1 < sjis.size()) {
      const uint16_t* glyph = fullWidthGlyph(lead, static_cast<unsigned char>(sjis[i + 1]));
      for (int row = 0; row < GlyphHeight; ++row)
        for (int bit = 0; bit < 16; ++bit)
          if (glyph[row] & (0x8000 >> bit)) plot(x + bit * zoom, y + row * zoom);
      x += 2 * HalfWidth * zoom;
      i += 2;
    } else {
      const uint8_t* glyph = halfWidthGlyph(lead);
      for (int row = 0; row < GlyphHeight; ++row)
        for (int bit = 0; bit < 8; ++bit)
          if (glyph[row] & (0x80 >> bit)) plot(x + bit * zoom, y + row * zoom);
      x += HalfWidth * zoom;
      i += 1;
    }
  }
  return x;
}

// Cuts Shift-JIS text into lines of at most `cells` half-width cells, never inside a character.
std::vector<Text> wrapped(const Text& sjis, size_t cells) {
  // Starts with one empty line so that lines.back() is valid; empty text therefore still takes up
  // one line.
  std::vector<Text> lines(1);
  for (size_t i = 0; i < sjis.size();) {
    const size_t width = sjisCharacterLength(sjis, i);
    // Bytes serve as cells here, since a two-byte character is also two cells wide. With 5 cells,
    // two full-width characters fill 4 and a third opens a new line.
    if (lines.back().size() + width > cells) lines.emplace_back();
    lines.back() += sjis.substr(i, width);
    i += width;
  }
  return lines;
}

}  // namespace

std::vector<StripItem> stripItems(const StripView& view) {
  const ProgramStatus& s = view.status;
  std::vector<StripItem> items;
  if (s.learner.empty()) items.push_back({"名前 未入力", StripInk::Missing});
  else items.push_back({"名前 " + s.learner, StripInk::Name});
  // A user's own class-folder setting wins over the school's: the folder is shown.
  if (!view.classFolder.empty()) items.push_back({"フォルダ " + view.classFolder, StripInk::Plain});
  items.push_back({"記録 " + s.recordFile, StripInk::Plain});
  if (s.problem > 0) {
    items.push_back({"問題 " + std::to_string(s.problem), StripInk::Plain});
    if (s.wrongDigits > 0) {
      std::string marks;
      for (int i = 0; i < std::min(s.wrongDigits, MarksShownOneByOne); ++i) marks += "×";
      if (s.wrongDigits > MarksShownOneByOne) marks += std::to_string(s.wrongDigits);
      items.push_back({marks, StripInk::Wrong});
    }
  }
  if (!s.answerLogKept) items.push_back({"解答ログ 記録できません", StripInk::Missing});
  if (view.noSoundDevice) items.push_back({"音なし", StripInk::Missing});
  else if (view.muted) items.push_back({"消音 [F12]", StripInk::Missing});
  else items.push_back({"音 " + std::to_string(view.volume) + "% [F12]", StripInk::Plain});
  return items;
}

std::string windowTitle(const ProgramStatus& status) {
  return status.learner.empty() ? std::string(WindowTitle) : std::string(WindowTitle) + " — " + status.learner;
}

void drawStrip(SDL_Surface* target, const Layout& layout, const StripView& view) {
  const Area& a = layout.strip;
  // drawText writes 32-bit pixels, so a surface of another depth is left untouched.
  if (a.width <= 0 || a.height <= 0 || target->format->BytesPerPixel != 4) return;
  const SDL_Rect clip{a.x, a.y, a.width, a.height};
  const uint32_t paper =
      view.wrongSignal ? SDL_MapRGB(target->format, 170, 0, 0) : SDL_MapRGB(target->format, 34, 34, 34);
  SDL_FillRect(target, &clip, paper);
  const int zoom = layout.stripZoom;
  const int lineHeight = GlyphHeight * zoom;
  int x = a.x + Margin * zoom, y = a.y + Margin * zoom;
  for (const StripItem& item : stripItems(view)) {
    const Colour c = inkColour(item.ink, view.wrongSignal);
    const uint32_t ink = SDL_MapRGB(target->format, c.r, c.g, c.b);
    const Text sjis = utf8ToSjis(item.utf8);
    if (!layout.stripBeside) {
      x = drawText(target, sjis, x, y, zoom, ink, clip) + ItemGap * HalfWidth * zoom;
      continue;
    }
    const auto cells = static_cast<size_t>((a.width - 2 * Margin * zoom) / (HalfWidth * zoom));
    // A strip 200 pixels wide at zoom 1 holds (200 - 4) / 8 = 24 cells. At least 2 are allowed, so
    // that a full-width character fits even in a very narrow strip and leaves no blank line before
    // it.
    for (const Text& line : wrapped(sjis, std::max<size_t>(cells, 2))) {
      drawText(target, line, x, y, zoom, ink, clip);
      y += lineHeight;
    }
    // The extra half line sets items apart from the wrapped lines within one item.
    y += lineHeight / 2;
  }
}
