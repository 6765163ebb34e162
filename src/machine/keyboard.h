// The keyboard buffer, never flushed: keys typed while the program is busy wait
// their turn; and the mouse clicks on text cells, kept the same way.
#pragma once

#include "machine/sjis.h"

namespace machine {

// Key texts of the special keys, as the keyboard reports them.
namespace KeyText {
inline const Text Return{"\r"};
inline const Text Escape{"\x1b"};
inline const Text Backspace{"\x08"};
inline const Text Tab{"\t"};
inline const Text Up{"\x1e"};
inline const Text Down{"\x1f"};
inline const Text Right{"\x1c"};
inline const Text Left{"\x1d"};
// f·1 to f·10 that no key event traps: a zero byte and the key's code, 0x3B
// for f·1 up to 0x44 for f·10. Any other number gives the empty text.
Text function(int n);
}  // namespace KeyText

struct KeyPress {
  Text text;           // one character, or two for a special key
  bool graph = false;  // GRPH held with it
  // A typed character that the old keyboard could not type (no Shift-JIS code,
  // or a control character), with an empty text: only a typed line sees it.
  char32_t untypable = 0;
  int offer = 0;  // HostInput::offer: a keypad's key, dropped once its offer is gone
};

// The next key, or the empty text when none is waiting. Never waits.
Text readKey();
// The next key press with its GRPH flag, for the forms layer; false when none.
bool takeKeyPress(KeyPress& press);
bool keyWaiting();
// Puts a key press at the end of the buffer (the machine does this from host
// input); a press with an empty text that names no untypable character is dropped.
void pushKeyPress(const KeyPress& press);
// The keys offered now (HostStatus::keysOffer): a keypad's key tapped on any
// other offer is dropped when it would be taken. The status tells it.
void tapsCountFor(int offer);

// A mouse click on a text cell, waiting for the forms layer or the program.
struct CellClick {
  int row = 0;
  int column = 0;
};
// Puts a click at the end of its queue (the machine does this from host input).
void pushMouseClick(const CellClick& click);
// The oldest click not yet taken; false when none.
bool takeMouseClick(CellClick& click);
// Whether a key press or a click waits to be taken.
bool inputWaiting();

struct TypedLine {
  Text item;
  char32_t untypable = 0;  // the first untypable character typed into the line, 0 when none
};
// Prints "? ", reads a line up to Return with echo and Backspace, and takes one
// item from it; a line of more than one item is asked for again. An untypable
// character is not echoed nor taken into the item, but told to the caller.
TypedLine inputLine();

}  // namespace machine
