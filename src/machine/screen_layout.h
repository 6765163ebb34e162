// The shape of the old machine's screen: its size, the screen kinds and one
// cell of the character layer; shared by the screen's routines and its state.
#pragma once

#include <cstdint>

namespace machine {

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 400;
constexpr int TextRows = 25;
constexpr int TextColumns = 80;

// The screen kinds behind the mode numbers the program passes.
enum class ScreenKind {
  Graphics200 = 84,      // 640 x 200, unused by the program
  GraphicsText = 81,     // mode 0: graphics with text drawn into it
  GraphicsInto = 87,     // mode 1: text drawn into the graphics
  GraphicsLayered = 88,  // mode 2: character layer in front of the graphics
  Forms = 82,            // the forms layer's text screen
};

struct TextCell {
  unsigned char byte = ' ';  // a half-width character, or one byte of a full-width one
  bool leadHalf = false;     // first cell of a full-width character
  bool trailHalf = false;    // second cell of a full-width character
  int8_t colour = 7;         // text colour 0 to 7 (8 to 15 show as 0 to 7)
  int8_t background = -1;    // -1 transparent; forms draw with a background
};

}  // namespace machine
