// Display modes, the character layer and the composing of frames. The drawing
// operations of the graphics live in graphics.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "machine/font.h"
#include "machine/numbers.h"
#include "machine/run_time.h"
#include "machine/screen.h"
#include "machine/screen_state_inside.h"
#include "machine/services_reset_inside.h"

namespace machine {

namespace {

constexpr uint32_t rgba(int red, int green, int blue) {
  // Levels 0 to 15 spread over 0 to 255.
  return static_cast<uint32_t>(red * 17) << 24 | static_cast<uint32_t>(green * 17) << 16 |
         static_cast<uint32_t>(blue * 17) << 8 | 0xFFu;
}

constexpr uint32_t Black = rgba(0, 0, 0);

ScreenState State;

const TextCell BlankCell{};

bool inRange(int row, int column) { return row >= 1 && row <= TextRows && column >= 1 && column <= TextColumns; }

TextCell& cellAt(int row, int column) { return State.cells[static_cast<size_t>((row - 1) * TextColumns + column - 1)]; }

// Kinds 81 and 87 have no character layer of their own on the screen: text
// is drawn into the graphics, and kept in the cells only for reading back.
bool textIntoGraphics() { return State.kind == ScreenKind::GraphicsText || State.kind == ScreenKind::GraphicsInto; }

void clearCells() { State.cells.fill(TextCell{}); }

void clearPlane() { State.plane.fill(0); }

void home() {
  State.cursorRow = 1;
  State.cursorColumn = 1;
}

// Draws the cell's glyph into the graphics: ink in `ink`, the rest of the cell
// in `paper`.
void drawCellIntoPlane(int row, int column, const TextCell& cell, const TextCell* trail, int ink, int paper) {
  const int x0 = (column - 1) * 8;
  const int y0 = (row - 1) * 16;
  const auto inkDot = static_cast<uint8_t>(ink);
  const auto paperDot = static_cast<uint8_t>(paper);
  if (trail) {
    const uint16_t* glyph = fullWidthGlyph(cell.byte, trail->byte);
    for (int y = 0; y < GlyphHeight; ++y) {
      uint8_t* dot = &State.plane[static_cast<size_t>((y0 + y) * ScreenWidth + x0)];
      for (int x = 0; x < 16; ++x) dot[x] = (glyph[y] >> (15 - x)) & 1 ? inkDot : paperDot;
    }
  } else {
    const uint8_t* glyph = halfWidthGlyph(cell.byte);
    for (int y = 0; y < GlyphHeight; ++y) {
      uint8_t* dot = &State.plane[static_cast<size_t>((y0 + y) * ScreenWidth + x0)];
      for (int x = 0; x < 8; ++x) dot[x] = (glyph[y] >> (7 - x)) & 1 ? inkDot : paperDot;
    }
  }
}

// A cell about to be overwritten may be one half of a full-width character:
// the other half becomes a blank, so that every row stays valid Shift-JIS.
void releaseCell(int row, int column) {
  const TextCell& cell = cellAt(row, column);
  int partner = 0;
  if (cell.leadHalf) partner = column + 1;
  if (cell.trailHalf) partner = column - 1;
  if (partner < 1 || partner > TextColumns) return;
  TextCell& other = cellAt(row, partner);
  other.byte = ' ';
  other.leadHalf = other.trailHalf = false;
}

// Writes one character (one byte, or the two of a full-width one) at a cell
// that has room for it.
void writeCharacter(int row, int column, const char* bytes, int width, int colour, int background) {
  const auto cellColour = static_cast<int8_t>(colour & 7);
  const auto cellBackground = static_cast<int8_t>(background < 0 ? -1 : background & 7);
  for (int k = 0; k < width; ++k) releaseCell(row, column + k);
  TextCell& first = cellAt(row, column);
  first = TextCell{static_cast<unsigned char>(bytes[0]), width == 2, false, cellColour, cellBackground};
  TextCell* second = nullptr;
  if (width == 2) {
    second = &cellAt(row, column + 1);
    *second = TextCell{static_cast<unsigned char>(bytes[1]), false, true, cellColour, cellBackground};
  }
  if (textIntoGraphics()) drawCellIntoPlane(row, column, first, second, colour, background < 0 ? 0 : background);
  State.changed = true;
}

void scrollUp() {
  std::copy(State.cells.begin() + TextColumns, State.cells.end(), State.cells.begin());
  std::fill(State.cells.end() - TextColumns, State.cells.end(), TextCell{});
  if (textIntoGraphics()) {
    constexpr size_t RowDots = static_cast<size_t>(ScreenWidth) * 16;
    std::copy(State.plane.begin() + RowDots, State.plane.end(), State.plane.begin());
    std::fill(State.plane.end() - RowDots, State.plane.end(), uint8_t{0});
  }
  State.changed = true;
}

void lineEnd() {
  State.cursorColumn = 1;
  if (State.cursorRow < TextRows) ++State.cursorRow;
  else scrollUp();
}

// Prints character by character from the cursor; a character that does not
// fit on the rest of the line goes to the start of the next one.
void printItem(const Text& text, End end) {
  if (State.cursorColumn > TextColumns) lineEnd();
  for (size_t i = 0; i < text.size();) {
    // A lead byte cut off at the end takes one cell.
    const auto width = static_cast<int>(sjisCharacterLength(text, i));
    if (State.cursorColumn + width - 1 > TextColumns) lineEnd();
    writeCharacter(State.cursorRow, State.cursorColumn, text.bytes().data() + i, width, State.textColour, -1);
    State.cursorColumn += width;
    i += static_cast<size_t>(width);
  }
  if (end == End::LineEnd) lineEnd();
}

// The number in the digit positions of a picture: right-aligned, blanks in
// front; a number too wide for them prints whole behind a "%".
Text formatUsing(const Text& picture, double value) {
  const std::string_view pattern = picture.bytes();
  size_t positions = 0;
  for (char c : pattern) positions += c == '#';
  const double whole = std::nearbyint(value);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.0f", whole == 0 ? 0.0 : whole);
  const std::string digits = buffer;
  std::string out;
  if (digits.size() > positions) {
    bool placed = false;
    for (char c : pattern) {
      if (c != '#') out += c;
      else if (!placed) {
        out += "%" + digits;
        placed = true;
      }
    }
    return Text::fromBytes(out);
  }
  const std::string filled = std::string(positions - digits.size(), ' ') + digits;
  size_t next = 0;
  for (char c : pattern) out += c == '#' ? filled[next++] : c;
  return Text::fromBytes(out);
}

void composePlane(uint32_t* rgba) {
  if (State.kind == ScreenKind::Graphics200) {
    // 200 lines of graphics, each shown twice.
    for (int y = 0; y < ScreenHeight; ++y) {
      const uint8_t* dot = &State.plane[static_cast<size_t>(y / 2 * ScreenWidth)];
      uint32_t* out = rgba + static_cast<size_t>(y * ScreenWidth);
      for (int x = 0; x < ScreenWidth; ++x) out[x] = Palette[dot[x]];
    }
    return;
  }
  for (size_t i = 0; i < State.plane.size(); ++i) rgba[i] = Palette[State.plane[i]];
}

// The character layer in front of what `rgba` holds. Without a background a
// cell's paper is black on the forms screen and see-through elsewhere.
void composeCells(uint32_t* rgba) {
  const bool opaque = State.kind == ScreenKind::Forms;
  for (int row = 1; row <= TextRows; ++row) {
    for (int column = 1; column <= TextColumns; ++column) {
      const TextCell& cell = cellAt(row, column);
      if (cell.trailHalf) continue;
      const bool full = cell.leadHalf && column < TextColumns;
      const bool hasPaper = opaque || cell.background >= 0;
      if (!full && cell.byte == ' ' && !hasPaper) continue;
      const uint32_t ink = Palette[static_cast<size_t>(cell.colour & 7)];
      const uint32_t paper = cell.background >= 0 ? Palette[static_cast<size_t>(cell.background & 7)] : Black;
      uint32_t* origin = rgba + static_cast<size_t>((row - 1) * 16 * ScreenWidth + (column - 1) * 8);
      const int width = full ? 16 : 8;
      const uint16_t* wide = full ? fullWidthGlyph(cell.byte, cellAt(row, column + 1).byte) : nullptr;
      const uint8_t* narrow = full ? nullptr : halfWidthGlyph(cell.byte);
      for (int y = 0; y < GlyphHeight; ++y) {
        const unsigned bits = full ? wide[y] : static_cast<unsigned>(narrow[y]) << 8;
        uint32_t* out = origin + static_cast<size_t>(y * ScreenWidth);
        if (hasPaper) std::fill(out, out + width, paper);
        // Only the ink dots; bit 15 is the leftmost.
        for (unsigned rest = bits; rest; rest &= rest - 1) out[15 - __builtin_ctz(rest)] = ink;
      }
    }
  }
}

}  // namespace

const std::array<uint32_t, 16> Palette = {
    rgba(0, 0, 0),   rgba(0, 0, 10),   rgba(0, 10, 0),  rgba(0, 10, 10),  rgba(10, 0, 0), rgba(10, 0, 10),
    rgba(10, 10, 0), rgba(12, 12, 12), rgba(7, 7, 7),   rgba(0, 0, 15),   rgba(0, 15, 0), rgba(0, 15, 15),
    rgba(15, 0, 0),  rgba(15, 0, 15),  rgba(15, 15, 0), rgba(15, 15, 15),
};

ScreenState& screenState() { return State; }

void resetScreen() {
  // Field by field: the state is too large for a temporary on a small stack.
  State.kind = ScreenKind::Forms;
  clearPlane();
  clearCells();
  home();
  State.textColour = 7;
  State.changed = true;
}

// --- display modes -----------------------------------------------------------

void setDisplayMode(int mode) {
  ScreenKind kind = ScreenKind::Forms;
  switch (mode) {
    case 0: kind = ScreenKind::GraphicsText; break;
    case 1: kind = ScreenKind::GraphicsInto; break;
    case 2: kind = ScreenKind::GraphicsLayered; break;
    case 81:
    case 82:
    case 84:
    case 87:
    case 88: kind = static_cast<ScreenKind>(mode); break;
    default: runtimeError(RuntimeMessage::IllegalArgument);
  }
  if (kind == State.kind) return;
  State.kind = kind;
  clearPlane();
  clearCells();
  home();
  State.changed = true;
}

ScreenKind displayKind() { return State.kind; }

void clearScreen() {
  clearCells();
  if (State.kind != ScreenKind::Forms) clearPlane();
  home();
  State.changed = true;
}

// --- character layer ---------------------------------------------------------

void setTextColour(int colour) {
  if (colour < 0 || colour > 15) runtimeError(RuntimeMessage::IllegalArgument);
  State.textColour = colour;
}

int textColour() { return State.textColour; }

void locate(int row, int column) {
  if (!inRange(row, column)) runtimeError(RuntimeMessage::IllegalArgument);
  State.cursorRow = row;
  State.cursorColumn = column;
}

int cursorRow() { return State.cursorRow; }
int cursorColumn() { return State.cursorColumn; }

void printText(const Text& text, End end) { printItem(text, end); }

void printNumber(double value, End end) { printItem(numberItem(value), end); }

void printUsing(const Text& picture, double value, End end) { printItem(formatUsing(picture, value), end); }

const TextCell& textCell(int row, int column) { return inRange(row, column) ? cellAt(row, column) : BlankCell; }

void putCell(int row, int column, const Text& character, int colour, int background) {
  const Text shown = character.empty() ? Text(" ") : character;
  const auto width = static_cast<int>(sjisCharacterLength(shown));
  if (!inRange(row, column) || column + width - 1 > TextColumns) return;
  writeCharacter(row, column, shown.bytes().data(), width, colour, background);
}

Text textRow(int row) {
  std::string out(TextColumns, ' ');
  if (row < 1 || row > TextRows) return Text::fromBytes(out);
  for (int column = 1; column <= TextColumns; ++column)
    out[static_cast<size_t>(column - 1)] = static_cast<char>(cellAt(row, column).byte);
  return Text::fromBytes(out);
}

// --- frames ------------------------------------------------------------------

void readBackFrame(uint32_t* rgba) {
  if (State.kind == ScreenKind::Forms) std::fill(rgba, rgba + ScreenWidth * ScreenHeight, Black);
  else composePlane(rgba);
  if (!textIntoGraphics()) composeCells(rgba);
}

void composeFrame(uint32_t* rgba) {
  readBackFrame(rgba);
  State.changed = false;
}

bool screenChanged() { return State.changed; }

}  // namespace machine
