// The forms layer: character-cell windows with a border, a title, command
// buttons, labels, a text box and a menu bar, on the forms text screen (mode 82).
// The program describes its forms as data; the layer keeps their run-time state.
#pragma once

#include <utility>
#include <vector>

#include "machine/events.h"
#include "machine/sjis.h"

namespace machine {

enum class ControlKind { CommandButton, Label, TextBox, MenuTitle };

struct ControlDescription {
  const char* name;
  ControlKind kind;
  // Inside the form's inner area, from 1; a menu-bar title has no place of its own.
  int row, column, height, width;
  int tabIndex;
  const char* caption;  // UTF-8; "&" marks the access key
};

struct FormDescription {
  const char* name;
  const char* caption;                           // UTF-8
  int row, column;                               // top-left corner on the screen, from 1
  int height, width;                             // outer size, border and menu bar included
  std::vector<ControlDescription> controls;      // numbered from 1
  Handler onLoad;                                // nullptr when the form has none
  std::vector<std::pair<int, Handler>> onClick;  // control number to handler
};

// Loads the start-up form, shows it and runs the event loop until no form is
// left loaded; then ends the program.
void runForms(const FormDescription& form);
// Loads the form if needed (its Load handler runs once, before it is first
// drawn) and makes it visible and active, without making it modal.
void showForm(const FormDescription& form);
// Makes the form invisible; it stays loaded and keeps its controls' contents.
void hideForm(const FormDescription& form);
void setControlText(const FormDescription& form, int control, const Text& text);
Text controlText(const FormDescription& form, int control);
bool formVisible(const FormDescription& form);
// The number of the control that has the focus in the active form, 0 when none.
int focusedControl(const FormDescription& form);

// Removes every form from the screen and stops delivering form events.
void hideFormsLayer();
// Requires display mode 82: draws the background and every visible form anew.
void showFormsLayer();
bool formsLayerShown();

// Settings 0 to 17; a colour above 15 or a character above 255 is a run-time error.
void setScreenSetting(int index, int value);
int screenSetting(int index);

}  // namespace machine
