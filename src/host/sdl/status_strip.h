// The strip of the window beside the picture: who is being recorded and into
// which file of which folder, the running problem, a red mark for each wrong digit (the strip
// turns red while a wrong digit's signal lasts), an answer log that is not
// kept and whether sound is on.
// Drawn with the machine's own 16-dot font.
#pragma once

#include <string>
#include <vector>

#include "host/sdl/layout.h"
#include "program/status/program_status.h"

struct SDL_Surface;

struct StripView {
  ProgramStatus status;
  bool muted = false;
  int volume = 0;
  bool wrongSignal = false;    // a wrong digit was just judged
  bool noSoundDevice = false;  // the PC has no sound to play on
  std::string classFolder;     // where the files are written; empty before it is known
};

enum class StripInk { Plain, Name, Missing, Wrong };

struct StripItem {
  std::string utf8;
  StripInk ink = StripInk::Plain;
};

// The strip's items in order, as text; a row shows them side by side, a column one under another.
std::vector<StripItem> stripItems(const StripView& view);

// The window's title for the status.
std::string windowTitle(const ProgramStatus& status);

void drawStrip(SDL_Surface* target, const Layout& layout, const StripView& view);
