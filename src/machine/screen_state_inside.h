// Inside the machine: the state of the screen, shared by the character layer,
// the graphics and the forms layer.
#pragma once

#include <array>
#include <cstdint>

#include "machine/screen_layout.h"

namespace machine {

struct ScreenState {
  ScreenKind kind = ScreenKind::Forms;
  std::array<uint8_t, ScreenWidth * ScreenHeight> plane{};  // colour 0 to 15 per dot
  std::array<TextCell, TextRows * TextColumns> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;
  int textColour = 7;
  bool changed = true;
};

ScreenState& screenState();

}  // namespace machine
