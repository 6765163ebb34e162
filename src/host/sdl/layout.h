// Where the 640 x 400 picture and the status strip stand in a window of any
// size: the picture as large as it fits with its aspect kept, by a whole factor
// when one fits well, and the strip below or beside it, whichever leaves the
// picture larger.
#pragma once

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Layout {
  Area picture;
  Area strip;                // width 0 when the strip is hidden
  bool stripBeside = false;  // a column at the right instead of a row below
  int wholeScale = 0;        // the factor when it is a whole number, else 0
  int stripZoom = 1;         // the strip's text at 1 or 2 times its 16 dots
};

// The strip's thickness: a row of one text line below, a column of sixteen
// half-width characters beside, at the zoom given.
int stripRowHeight(int zoom);
int stripColumnWidth(int zoom);

Layout layoutFor(int windowWidth, int windowHeight, bool withStrip);

// The window's first size on a display whose usable area is given: the largest
// whole scale that fits with the strip below and room for the frame.
void firstWindowSize(int usableWidth, int usableHeight, int& width, int& height);
