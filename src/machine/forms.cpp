/*
 * Keeps the run-time state of character-cell forms, paints them back to front and turns key
 * presses and clicks into focus moves, typing and handler calls. The state hangs on the one Layer
 * object: loaded owns the form states, while shown points into it in stacking order, and its last
 * form receives the keys. A change goes into the state first, then redraw paints the whole screen
 * from it. runForms takes one event at a time and idles when none waits; handlers run inside that
 * loop and may call the public functions. A form is known by the address of its description, which
 * must therefore outlive its state.
 */
#include "machine/forms.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include "machine/keyboard.h"
#include "machine/run_time.h"
#include "machine/screen.h"
#include "machine/services_reset_inside.h"
#include "machine/status.h"

namespace machine {

namespace {

constexpr int SettingCount = 18;
constexpr int BackdropColourSetting = 5;
constexpr int BackdropForegroundSetting = 6;
constexpr int BackdropCharacterSetting = 7;

// These two settings accept only 0 and 1; setScreenSetting takes its upper limit from here.
bool isSwitchSetting(int index) { return index == 3 || index == 15; }

std::array<int, SettingCount> defaultSettings() {
  // The braces set the settings not assigned below to 0.
  std::array<int, SettingCount> settings{};
  settings[BackdropColourSetting] = 0;
  settings[BackdropForegroundSetting] = 7;
  settings[BackdropCharacterSetting] = 0xB0;
  return settings;
}

// Every form and control is light grey on black; a focused face and the menu
// bar are reversed. The access key stands out in another colour.
constexpr int Ink = 7;
constexpr int Paper = 0;
constexpr int AccessInk = 6;
// A reversed face has a light ground, so its access key needs a colour of its own.
constexpr int AccessInkReversed = 4;

// The half-width font's line-drawing characters: one cell each, so a frame
// takes one cell on each side as the form descriptions count it.
const Text CornerTopLeft{"\x0d"};
const Text CornerTopRight{"\x0c"};
const Text CornerBottomLeft{"\x0e"};
const Text CornerBottomRight{"\x0b"};
const Text LineAcross{"\x12"};
const Text LineDown{"|"};

// Both ends are inclusive. The default has bottom and right below top and left, so it contains no
// cell.
struct Rect {
  int top = 1, left = 1, bottom = 0, right = 0;
  bool contains(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
  // The intersection. Areas that do not meet give an end below its start, which contains rejects,
  // so nothing is drawn there.
  Rect within(const Rect& other) const {
    return {std::max(top, other.top), std::max(left, other.left), std::min(bottom, other.bottom),
            std::min(right, other.right)};
  }
};

const Rect WholeScreen{1, 1, TextRows, TextColumns};

// The changing part of a form; the description is only pointed to. The texts start as the captions
// and are replaced by setControlText and typing.
struct FormState {
  const FormDescription* form = nullptr;
  bool visible = false;
  std::vector<Text> texts;  // control n at n - 1, Shift-JIS
  int focus = 0;            // control number, 0 when none
};

struct FormsLayer {
  // Held by pointer so that a state keeps its address when the vector grows; shown and the
  // references returned by load depend on that.
  std::vector<std::unique_ptr<FormState>> loaded;
  // Each state appears here at most once, because bringToFront removes it before adding it.
  std::vector<FormState*> shown;  // back to front: the last one is active
  // While false, redraw paints nothing and deliverOneEvent takes no input; the forms keep their
  // state.
  bool layerShown = true;
  std::array<int, SettingCount> settings = defaultSettings();
};

FormsLayer Layer;

// --- texts and captions -----------------------------------------------------

struct CaptionCharacter {
  Text character;
  bool accessKey = false;
};

// A caption as shown: "&" is not printed and marks the character after it;
// "&&" shows one "&". Text-box contents are shown as they stand.
std::vector<CaptionCharacter> shownCharacters(const Text& text, bool caption) {
  std::vector<CaptionCharacter> out;
  // True just after an unpaired "&". In "&&" the first sets it and the second is then shown; a
  // lone "&" at the end of a caption disappears.
  bool marked = false;
  for (size_t at = 0; at < text.size();) {
    // Stepping by whole characters keeps the two bytes of a full-width character together.
    const size_t length = sjisCharacterLength(text, at);
    Text character = text.substr(at, length);
    at += length;
    if (caption && character == Text("&") && !marked) {
      marked = true;
      continue;
    }
    out.push_back({character, marked && character != Text("&")});
    marked = false;
  }
  return out;
}

int cellsOf(const std::vector<CaptionCharacter>& characters) {
  int cells = 0;
  // A character takes as many cells as it has Shift-JIS bytes: one for half-width, two for
  // full-width.
  for (const auto& c : characters) cells += static_cast<int>(c.character.size());
  return cells;
}

int cellsOf(const Text& text, bool caption) { return cellsOf(shownCharacters(text, caption)); }

char foldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

Text foldCase(const Text& character) {
  // Double-byte characters are left alone, since their second byte can have the value of a capital
  // letter.
  return character.size() == 1 ? Text::fromBytes(std::string(1, foldCase(character[0]))) : character;
}

// The access key of a caption, case folded; empty when it has none.
Text accessKeyOf(const Text& caption) {
  // The first marked character counts; later marks are still coloured but do not act as keys.
  for (const auto& c : shownCharacters(caption, true))
    if (c.accessKey) return foldCase(c.character);
  return {};
}

// --- geometry ---------------------------------------------------------------

bool hasMenuBar(const FormDescription& form) {
  return std::any_of(form.controls.begin(), form.controls.end(),
                     [](const ControlDescription& c) { return c.kind == ControlKind::MenuTitle; });
}

Rect outerRect(const FormDescription& form) {
  // The last row is inclusive, hence the -1: row 3 with height 10 covers rows 3 to 12.
  return {form.row, form.column, form.row + form.height - 1, form.column + form.width - 1};
}

Rect innerRect(const FormDescription& form) {
  // The border takes one cell on each side and the menu bar one more row at the top. A form at row
  // 1 with height 10 has inner rows 2 to 9, or 3 to 9 with a menu bar.
  return {form.row + 1 + (hasMenuBar(form) ? 1 : 0), form.column + 1, form.row + form.height - 2,
          form.column + form.width - 2};
}

// The number must lie between 1 and the control count; it is not checked here. loadedWithControl
// checks the numbers that come from callers.
const ControlDescription& controlOf(const FormState& state, int number) {
  return state.form->controls[static_cast<size_t>(number - 1)];
}

const Text& textOf(const FormState& state, int number) { return state.texts[static_cast<size_t>(number - 1)]; }

// A menu-bar title takes its caption and a blank on each side, left to right
// from the start of the bar.
Rect menuTitleRect(const FormState& state, int number) {
  const FormDescription& form = *state.form;
  // The bar starts just inside the left border. Positions follow from the current texts, so
  // changing one title moves those to its right.
  int column = form.column + 1;
  for (int n = 1; n <= static_cast<int>(form.controls.size()); ++n) {
    if (controlOf(state, n).kind != ControlKind::MenuTitle) continue;
    // "&1) A" shows four cells and so takes six, and the next title starts six columns further on.
    const int width = cellsOf(textOf(state, n), true) + 2;
    if (n == number) return {form.row + 1, column, form.row + 1, column + width - 1};
    column += width;
  }
  return {};
}

Rect controlRect(const FormState& state, int number) {
  const ControlDescription& control = controlOf(state, number);
  if (control.kind == ControlKind::MenuTitle) return menuTitleRect(state, number);
  const Rect inner = innerRect(*state.form);
  // Row 1 of a control is the first inner row, so a menu bar pushes the controls down by one.
  const int top = inner.top + control.row - 1;
  const int left = inner.left + control.column - 1;
  return {top, left, top + control.height - 1, left + control.width - 1};
}

// --- drawing ----------------------------------------------------------------

void put(const Rect& clip, int row, int column, const Text& character, int ink, int paper) {
  const Rect area = clip.within(WholeScreen);
  const int cells = static_cast<int>(character.size());
  // A character is drawn whole or not at all: a full-width one whose right half would cross the
  // clip is left out.
  if (!area.contains(row, column) || !area.contains(row, column + cells - 1)) return;
  putCell(row, column, character, ink, paper);
}

// Moves one column at a time, so the character must be one cell wide.
void fill(const Rect& clip, const Rect& area, const Text& character, int ink, int paper) {
  for (int row = area.top; row <= area.bottom; ++row)
    for (int column = area.left; column <= area.right; ++column) put(clip, row, column, character, ink, paper);
}

void drawText(const Rect& clip, int row, int column, const Text& text, bool caption, int ink, int accessInk,
              int paper) {
  for (const auto& c : shownCharacters(text, caption)) {
    put(clip, row, column, c.character, c.accessKey ? accessInk : ink, paper);
    // The column advances even when put drops the character, so the visible rest of a clipped text
    // keeps its place.
    column += static_cast<int>(c.character.size());
  }
}

void drawFrame(const Rect& clip, const Rect& box) {
  // The sides stop short of the corners, which are put last as single characters.
  fill(clip, {box.top, box.left + 1, box.top, box.right - 1}, LineAcross, Ink, Paper);
  fill(clip, {box.bottom, box.left + 1, box.bottom, box.right - 1}, LineAcross, Ink, Paper);
  fill(clip, {box.top + 1, box.left, box.bottom - 1, box.left}, LineDown, Ink, Paper);
  fill(clip, {box.top + 1, box.right, box.bottom - 1, box.right}, LineDown, Ink, Paper);
  put(clip, box.top, box.left, CornerTopLeft, Ink, Paper);
  put(clip, box.top, box.right, CornerTopRight, Ink, Paper);
  put(clip, box.bottom, box.left, CornerBottomLeft, Ink, Paper);
  put(clip, box.bottom, box.right, CornerBottomRight, Ink, Paper);
}

// The row of a framed control that holds its caption or text, and its extent.
Rect faceOf(const Rect& box) {
  // A box of fewer than three rows has no room for a frame and is all face. drawButton and
  // drawTextBox use the same limit to decide on the frame, so the three must agree.
  if (box.bottom - box.top < 2) return box;
  // The middle row, rounded up towards the top: rows 5 to 7 give row 6, and rows 5 to 8 also give
  // row 6.
  const int row = box.top + (box.bottom - box.top) / 2;
  return {row, box.left + 1, row, box.right - 1};
}

void drawButton(const Rect& clip, const Rect& box, const Text& caption, bool focused) {
  if (box.bottom - box.top >= 2) drawFrame(clip, box);
  const Rect face = faceOf(box);
  const int ink = focused ? Paper : Ink;
  const int paper = focused ? Ink : Paper;
  fill(clip, face, Text(" "), ink, paper);
  const int width = face.right - face.left + 1;
  // Centres the caption: 8 cells in a face of 12 start two cells in. A caption wider than the face
  // starts at its left edge and is clipped on the right.
  const int column = face.left + std::max(0, (width - cellsOf(caption, true)) / 2);
  drawText(clip.within(face), face.top, column, caption, true, ink, focused ? AccessInkReversed : AccessInk, paper);
}

void drawTextBox(const Rect& clip, const Rect& box, const Text& text, bool focused) {
  if (box.bottom - box.top >= 2) drawFrame(clip, box);
  const Rect face = faceOf(box);
  fill(clip, face, Text(" "), Ink, Paper);
  drawText(clip.within(face), face.top, face.left, text, false, Ink, Ink, Paper);
  // The cursor is a reversed blank after the text. When the text fills the field, that cell lies
  // outside the face and no cursor is drawn.
  if (focused) put(clip.within(face), face.top, face.left + cellsOf(text, false), Text(" "), Paper, Ink);
}

void drawForm(const FormState& state) {
  const FormDescription& form = *state.form;
  const Rect outer = outerRect(form);
  // Blanking the whole outer area first covers whatever the forms behind have drawn there.
  fill(outer, outer, Text(" "), Ink, Paper);
  drawFrame(outer, outer);

  const Text caption = utf8ToSjis(form.caption);
  const Rect titleArea{outer.top, outer.left + 1, outer.top, outer.right - 1};
  const int titleCells = cellsOf(caption, false) + 2;
  // The title goes over the top border, with a blank on each side. With width 40 and 8 cells of
  // caption it starts (40 - 10) / 2 = 15 columns from the left; at least 1 keeps the corner
  // visible.
  const int titleColumn = outer.left + std::max(1, (form.width - titleCells) / 2);
  drawText(titleArea, outer.top, titleColumn, Text(" ") + caption + Text(" "), false, Ink, Ink, Paper);

  const Rect inner = innerRect(form);
  if (hasMenuBar(form)) fill(outer, {outer.top + 1, inner.left, outer.top + 1, inner.right}, Text(" "), Paper, Ink);
  const Rect menuBar{outer.top + 1, inner.left, outer.top + 1, inner.right};

  for (int number = 1; number <= static_cast<int>(form.controls.size()); ++number) {
    const ControlDescription& control = controlOf(state, number);
    const Rect box = controlRect(state, number);
    const Text& text = textOf(state, number);
    // Each form remembers its own focus, so a form in the back also shows its focused control
    // reversed.
    const bool focused = state.focus == number;
    switch (control.kind) {
      case ControlKind::CommandButton: drawButton(inner, box, text, focused); break;
      case ControlKind::TextBox: drawTextBox(inner, box, text, focused); break;
      case ControlKind::Label: drawText(inner.within(box), box.top, box.left, text, true, Ink, AccessInk, Paper); break;
      case ControlKind::MenuTitle:
        drawText(menuBar, box.top, box.left + 1, text, true, Paper, AccessInkReversed, Ink);
        break;
    }
  }
}

void drawBackdrop() {
  // setScreenSetting keeps this value within 0 to 255, so it fits the single byte.
  const Text character = Text::fromBytes(std::string(1, static_cast<char>(Layer.settings[BackdropCharacterSetting])));
  fill(WholeScreen, WholeScreen, character, Layer.settings[BackdropForegroundSetting],
       Layer.settings[BackdropColourSetting]);
}

// The buttons and menu titles of the active form in tab order (the menu bar's
// last), each by its access key with GRPH and its caption after the key's
// mark ("&1) 診断テスト": 1, 診断テスト).
void offerActiveFormKeys() {
  std::vector<std::pair<int, OfferedKey>> keys;
  // With no form shown the loop does not run and an empty list is offered, which replaces the keys
  // of the form shown before.
  const FormState* state = Layer.shown.empty() ? nullptr : Layer.shown.back();
  for (int number = 1; state && number <= static_cast<int>(state->form->controls.size()); ++number) {
    const ControlKind kind = state->form->controls[static_cast<size_t>(number - 1)].kind;
    if (kind != ControlKind::CommandButton && kind != ControlKind::MenuTitle) continue;
    const Text& caption = textOf(*state, number);
    const Text key = accessKeyOf(caption);
    if (key.empty()) continue;
    Text label;
    bool afterKey = false;
    for (const auto& c : shownCharacters(caption, true)) {
      // The character is added before the flag is set, so the key itself stays out of the label:
      // "&1) 診断テスト" leaves ") 診断テスト", and the leading signs are cut below.
      if (afterKey) label += c.character;
      afterKey = afterKey || c.accessKey;
    }
    const size_t start = label.bytes().find_first_not_of(")/ ");
    const int tabIndex = state->form->controls[static_cast<size_t>(number - 1)].tabIndex;
    // A negative tab index sorts behind the others. A label made up only of the skipped signs, or
    // empty, is offered as an empty text.
    keys.push_back({tabIndex < 0 ? INT_MAX : tabIndex,
                    {key, true, sjisToUtf8(start == Text::npos ? Text{} : label.substr(start))}});
  }
  // The stable sort keeps controls with the same tab index in the order of their numbers.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<OfferedKey> ordered;
  for (auto& [tabIndex, key] : keys) ordered.push_back(std::move(key));
  offerKeys(ordered);
}

// The whole forms screen anew, when the layer is shown on its own text screen.
void redraw() {
  // Changes made while the layer is hidden are kept in the state and appear when showFormsLayer
  // redraws.
  if (!Layer.layerShown || displayKind() != ScreenKind::Forms) return;
  drawBackdrop();
  for (const FormState* state : Layer.shown) drawForm(*state);
  // Offered anew with each redraw, since the active form or its captions may have changed.
  offerActiveFormKeys();
}

// --- forms and their state ----------------------------------------------------

FormState* find(const FormDescription& form) {
  for (auto& state : Layer.loaded)
    if (state->form == &form) return state.get();
  return nullptr;
}

// Labels take no focus, and menu titles are reached only by access key or click.
bool focusable(const ControlDescription& control) {
  return control.kind == ControlKind::CommandButton || control.kind == ControlKind::TextBox;
}

// The focusable controls in tab order.
std::vector<int> tabOrder(const FormState& state) {
  std::vector<int> order;
  for (int n = 1; n <= static_cast<int>(state.form->controls.size()); ++n)
    if (focusable(controlOf(state, n))) order.push_back(n);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return controlOf(state, a).tabIndex < controlOf(state, b).tabIndex; });
  return order;
}

// Loads the form when it is not yet loaded: its Load handler runs once, before
// the form is first drawn.
FormState& load(const FormDescription& form) {
  if (FormState* state = find(form)) return *state;
  auto state = std::make_unique<FormState>();
  state->form = &form;
  for (const ControlDescription& control : form.controls) state->texts.push_back(utf8ToSjis(control.caption));
  const std::vector<int> order = tabOrder(*state);
  // The focus starts on the first control in tab order, or 0 for a form with nothing to focus.
  state->focus = order.empty() ? 0 : order.front();
  FormState& loaded = *state;
  // Must come before the Load handler: when the handler sets a text of this same form, find has to
  // meet the state, or the form would be loaded again without end. The move hands over only the
  // pointer, so the reference taken above stays valid.
  Layer.loaded.push_back(std::move(state));
  if (form.onLoad) form.onLoad();
  return loaded;
}

// Loads the form as a side effect, so reading or setting a text can run its Load handler. The
// control number is checked before it is used as an index.
FormState& loadedWithControl(const FormDescription& form, int control) {
  FormState& state = load(form);
  if (control < 1 || control > static_cast<int>(form.controls.size())) runtimeError(RuntimeMessage::IllegalArgument);
  return state;
}

void bringToFront(FormState& state) {
  // Taking the form out first prevents a second entry, which would be drawn twice and survive as a
  // stale one.
  Layer.shown.erase(std::remove(Layer.shown.begin(), Layer.shown.end(), &state), Layer.shown.end());
  Layer.shown.push_back(&state);
}

FormState* activeForm() { return Layer.shown.empty() ? nullptr : Layer.shown.back(); }

// --- events -------------------------------------------------------------------

void click(const FormState& state, int number) {
  // The first entry for the control that has a handler is called; a control without one ignores
  // the click.
  for (const auto& [control, handler] : state.form->onClick)
    if (control == number && handler) {
      handler();
      return;
    }
}

void moveFocus(FormState& state, int step) {
  const std::vector<int> order = tabOrder(state);
  // Also keeps the remainder below from dividing by zero.
  if (order.empty()) return;
  const auto at = std::find(order.begin(), order.end(), state.focus);
  const int size = static_cast<int>(order.size());
  // If the focus is not in the tab order, -1 lets a forward step land on the first control, and 0
  // lets a backward step wrap to the last.
  const int index = at == order.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - order.begin());
  // The size is added because % keeps the sign in C++. With three controls, 2 + 1 wraps to 0, and
  // 0 - 1 gives -1, then 2.
  state.focus = order[static_cast<size_t>(((index + step) % size + size) % size)];
  redraw();
}

// The button or menu title of the form whose access key `key` is; 0 when none.
int controlWithAccessKey(const FormState& state, const Text& key) {
  const Text folded = foldCase(key);
  for (int n = 1; n <= static_cast<int>(state.form->controls.size()); ++n) {
    const ControlKind kind = controlOf(state, n).kind;
    if (kind != ControlKind::CommandButton && kind != ControlKind::MenuTitle) continue;
    // An empty key would match a control without an access key, as both are empty; deliverKey
    // drops empty presses beforehand.
    if (accessKeyOf(textOf(state, n)) == folded) return n;
  }
  return 0;
}

// GRPH with a key chooses the control whose access key it is: on the active
// form first, else on the nearest visible form behind it that has one, which
// then becomes active, as a click on it would make it.
void chooseByAccessKey(const Text& key) {
  for (auto at = Layer.shown.rbegin(); at != Layer.shown.rend(); ++at) {
    FormState& state = **at;
    const int n = controlWithAccessKey(state, key);
    if (n == 0) continue;
    if (&state != activeForm()) {
      // This changes the vector being walked and invalidates the iterator. It is not used again,
      // because this pass ends in a return; the state itself does not move.
      bringToFront(state);
      redraw();
    }
    // The focus is moved and drawn before the handler runs, so the handler finds the screen up to
    // date. Menu titles leave the focus where it is.
    if (controlOf(state, n).kind == ControlKind::CommandButton && state.focus != n) {
      state.focus = n;
      redraw();
    }
    click(state, n);
    return;
  }
}

bool printable(const Text& key) {
  // The key must not be empty. Only control codes are refused; the first byte of a full-width
  // character passes.
  const auto first = static_cast<unsigned char>(key[0]);
  return first >= 0x20 && first != 0x7F;
}

// A typed character for the focused text box, as long as the field has room.
void typeInto(FormState& state, const Text& key) {
  // Needs the focus on a text box, as deliverKey ensures; a focus of 0 would index before the
  // first text.
  Text& text = state.texts[static_cast<size_t>(state.focus - 1)];
  const Rect face = faceOf(controlRect(state, state.focus));
  if (key == KeyText::Backspace) {
    if (text.empty()) return;
    size_t last = 0;
    // The last character is found by walking from the start, since a single byte seen from the end
    // may be the second half of a full-width one. For "A図" the walk stops at 1, and one byte is
    // kept.
    for (size_t at = 0; at < text.size(); at += sjisCharacterLength(text, at)) last = at;
    text = text.substr(0, last);
  } else {
    // The new character must fit completely: with 9 of 10 cells filled, a half-width one is
    // accepted and a full-width one refused.
    if (!printable(key) || cellsOf(text + key, false) > face.right - face.left + 1) return;
    text += key;
  }
  redraw();
}

void deliverKey(const KeyPress& press) {
  FormState* state = activeForm();
  if (!state || press.text.empty()) return;
  // Presses with GRPH go to the access keys even when a text box has the focus, and are not typed.
  if (press.graph) {
    chooseByAccessKey(press.text);
    return;
  }
  const Text& key = press.text;
  // Inside a text box the arrows also move the focus; there is no cursor movement within the text.
  if (key == KeyText::Tab || key == KeyText::Down || key == KeyText::Right) {
    moveFocus(*state, 1);
  } else if (key == KeyText::Up || key == KeyText::Left) {
    moveFocus(*state, -1);
  } else if (state->focus == 0) {
    // Without a focused control there is no number to look up below.
    return;
  } else if (controlOf(*state, state->focus).kind == ControlKind::TextBox) {
    typeInto(*state, key);
  } else if (key == KeyText::Return) {
    click(*state, state->focus);
  }
}

// A click on the topmost form under the cell makes that form active and
// chooses the control under it.
void deliverClick(const CellClick& cell) {
  for (auto at = Layer.shown.rbegin(); at != Layer.shown.rend(); ++at) {
    FormState& state = **at;
    if (!outerRect(*state.form).contains(cell.row, cell.column)) continue;
    if (&state != activeForm()) {
      bringToFront(state);
      redraw();
    }
    // Where controls overlap, the lowest number takes the click.
    for (int n = 1; n <= static_cast<int>(state.form->controls.size()); ++n) {
      if (!controlRect(state, n).contains(cell.row, cell.column)) continue;
      const ControlKind kind = controlOf(state, n).kind;
      // A text box is only focused by a click; a menu title is chosen without taking the focus.
      if (focusable(controlOf(state, n)) && state.focus != n) {
        state.focus = n;
        redraw();
      }
      if (kind == ControlKind::CommandButton || kind == ControlKind::MenuTitle) click(state, n);
      return;
    }
    // The topmost form under the cell swallows the click even where it has no control, so forms
    // behind it do not react.
    return;
  }
}

// One waiting key press or click, delivered; false when none is waiting.
bool deliverOneEvent() {
  // Waiting input is left in place while the layer is hidden, for the screen that is shown
  // instead.
  if (!Layer.layerShown) return false;
  KeyPress press;
  // Keys go first: a click is taken only when no key press is waiting.
  if (takeKeyPress(press)) {
    deliverKey(press);
    return true;
  }
  CellClick cell;
  if (takeMouseClick(cell)) {
    deliverClick(cell);
    return true;
  }
  return false;
}

}  // namespace

// Drops the form states together with the pointers to them, and puts the settings back to their
// defaults.
void resetForms() { Layer = FormsLayer{}; }

void runForms(const FormDescription& form) {
  showForm(form);
  // Counts loaded forms, not visible ones: hideForm keeps a form loaded, so the loop goes on with
  // nothing on the screen.
  while (!Layer.loaded.empty())
    if (!deliverOneEvent()) idlePass();
  endProgram();
}

void showForm(const FormDescription& form) {
  // The Load handler runs in here, while a newly loaded form is still invisible, so texts it sets
  // on that form cause no redraw of their own.
  FormState& state = load(form);
  state.visible = true;
  bringToFront(state);
  redraw();
}

void hideForm(const FormDescription& form) {
  // Hiding a form that is not yet loaded loads it, Load handler included, without showing it.
  FormState& state = load(form);
  state.visible = false;
  Layer.shown.erase(std::remove(Layer.shown.begin(), Layer.shown.end(), &state), Layer.shown.end());
  redraw();
}

void setControlText(const FormDescription& form, int control, const Text& text) {
  FormState& state = loadedWithControl(form, control);
  // The length is not limited as it is in typing; text beyond the control is clipped when drawn.
  state.texts[static_cast<size_t>(control - 1)] = text;
  if (state.visible) redraw();
}

Text controlText(const FormDescription& form, int control) { return textOf(loadedWithControl(form, control), control); }

bool formVisible(const FormDescription& form) {
  // Only looks the form up, so asking does not load it; an unloaded form counts as not visible.
  const FormState* state = find(form);
  return state && state->visible;
}

int focusedControl(const FormDescription& form) {
  const FormState* state = find(form);
  // The focus the form itself remembers, whether or not it is the active one; 0 also when it is
  // not loaded.
  return state ? state->focus : 0;
}

void hideFormsLayer() {
  Layer.layerShown = false;
  offerKeys({});  // until the screen that follows offers its own
  // Another kind of screen is left as it is, since the forms are not on it.
  if (displayKind() == ScreenKind::Forms) clearScreen();
}

void showFormsLayer() {
  if (displayKind() != ScreenKind::Forms) runtimeError(RuntimeMessage::IllegalArgument);
  Layer.layerShown = true;
  // Clicks made while the layer was hidden were aimed at the activity's screen.
  CellClick stale;
  // Empties the queue of clicks only; waiting key presses are kept and go to the active form.
  while (takeMouseClick(stale)) {
  }
  redraw();
}

bool formsLayerShown() { return Layer.layerShown; }

void setScreenSetting(int index, int value) {
  if (index < 0 || index >= SettingCount) runtimeError(RuntimeMessage::IllegalArgument);
  // Switches go up to 1, the backdrop character up to 255 and the remaining settings up to 15.
  const int highest = isSwitchSetting(index) ? 1 : index == BackdropCharacterSetting ? 255 : 15;
  if (value < 0 || value > highest) runtimeError(RuntimeMessage::IllegalArgument);
  // Only stored here: a new backdrop shows with the next redraw.
  Layer.settings[static_cast<size_t>(index)] = value;
}

int screenSetting(int index) {
  if (index < 0 || index >= SettingCount) runtimeError(RuntimeMessage::IllegalArgument);
  return Layer.settings[static_cast<size_t>(index)];
}

}  // namespace machine
