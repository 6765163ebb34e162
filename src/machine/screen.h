// The screen of the old machine: display modes, the 80 x 25 character layer and
// the 640 x 400 graphics in sixteen colours.
#pragma once

#include <array>
#include <cstdint>

#include "machine/screen_layout.h"
#include "machine/sjis.h"

namespace machine {

// The default palette, 0xRRGGBBAA.
extern const std::array<uint32_t, 16> Palette;

// --- display modes -----------------------------------------------------------

// Modes 0, 1, 2 and the kinds 81, 82, 84, 87, 88; anything else is a run-time
// error. A switch to another mode clears text and graphics and homes the cursor.
void setDisplayMode(int mode);
ScreenKind displayKind();
// Clears the character layer, the graphics in a graphics mode, and homes the cursor.
void clearScreen();

// --- character layer ---------------------------------------------------------

enum class End { Continue, LineEnd };

void setTextColour(int colour);
int textColour();
// Row and column from 1.
void locate(int row, int column);
int cursorRow();
int cursorColumn();
void printText(const Text& text, End end);
void printNumber(double value, End end);
// Each "#" of the picture is a digit position, filled right-aligned with the
// number; every other character prints as it stands.
void printUsing(const Text& picture, double value, End end);

// The cell at row r, column c (from 1).
const TextCell& textCell(int row, int column);
// Writes one character into a cell directly, for the forms layer; no cursor move.
void putCell(int row, int column, const Text& character, int colour, int background);
// The text of row r as Shift-JIS, 80 cells wide.
Text textRow(int row);

// --- graphics ----------------------------------------------------------------

enum class LineKind { Plain, Box, FilledBox };

// Colour -1 means the current text colour. Coordinates round halves to even;
// everything is clipped to the screen.
void line(float x1, float y1, float x2, float y2, int colour, LineKind kind);
void circle(float x, float y, float radius, int colour);
// Only the arc from start to end (radians, 0 pointing right, counter-clockwise
// on the screen); an end smaller than the start passes through angle 0.
void circle(float x, float y, float radius, int colour, float start, float end);
// Flood fill through every dot not of the border colour; border -1 means the fill colour.
void paint(float x, float y, int fillColour, int borderColour);

// The colour of a dot; 0 outside the screen.
int pixel(int x, int y);

// Composes the screen as shown into 640 x 400 RGBA pixels.
void composeFrame(uint32_t* rgba);
// The same picture, for reading the screen back (a screenshot): it leaves the
// change mark alone, so the host's next frame is presented all the same.
void readBackFrame(uint32_t* rgba);
// True when something was drawn or printed since the last composeFrame.
bool screenChanged();

}  // namespace machine
