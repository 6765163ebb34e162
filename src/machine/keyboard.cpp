#include "machine/keyboard.h"

#include <deque>
#include <vector>

#include "machine/run_time.h"
#include "machine/screen.h"
#include "machine/services_reset_inside.h"

namespace machine {

namespace {

std::deque<KeyPress> Buffer;
std::deque<CellClick> Clicks;
int CurrentOffer = 0;  // the keypad offer whose taps are taken

// The old line editor's limit: keys beyond it are not taken into the line.
constexpr size_t LineLimit = 255;

bool isPrintable(const Text& key) {
  if (key.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(key[0]);
  if (key.size() == 2) return isSjisLeadByte(first);
  return key.size() == 1 && first >= 0x20 && first != 0x7f;
}

// A key tapped on a keypad counts only for the screen it was offered on: a quick
// second tap on a menu's key must not become the next screen's answer.
void dropOutdatedTaps() {
  while (!Buffer.empty() && Buffer.front().offer != 0 && Buffer.front().offer != CurrentOffer) Buffer.pop_front();
}

// Every reader is a poll point, so a key typed just now is seen at once.
bool takeAnyPress(KeyPress& press) {
  poll();
  dropOutdatedTaps();
  if (Buffer.empty()) return false;
  press = Buffer.front();
  Buffer.pop_front();
  return true;
}

// One echoed character: where it stands on the screen and how many bytes and
// cells it takes.
struct Echoed {
  int row;
  int column;
  size_t bytes;
  int cells;
};

// Prints a character of the line and notes where it landed. The cursor going
// back to a lower column means the character wrapped to the next row; if the
// row stayed the same, the screen scrolled under it and every note moves up.
void echo(const Text& key, std::vector<Echoed>& echoed) {
  const int rowBefore = cursorRow();
  const int columnBefore = cursorColumn();
  const auto cells = static_cast<int>(sjisCharacterLength(key));
  printText(key, End::Continue);
  const int rowAfter = cursorRow();
  const int columnAfter = cursorColumn();
  Echoed note{rowBefore, columnBefore, key.size(), cells};
  const bool wrapped = columnAfter <= columnBefore || rowAfter > rowBefore;
  if (wrapped) {
    const bool scrolled = rowAfter == rowBefore;
    if (scrolled)
      for (Echoed& earlier : echoed) --earlier.row;
    if (columnAfter - cells >= 1) {
      note.row = rowAfter;
      note.column = columnAfter - cells;
    } else if (scrolled) {
      --note.row;
    }
  }
  echoed.push_back(note);
}

void erase(const Echoed& note) {
  locate(note.row, note.column);
  printText(Text::fromBytes(std::string(static_cast<size_t>(note.cells), ' ')), End::Continue);
  locate(note.row, note.column);
}

// Tells the host while a line is being read, however the reading ends.
struct TextExpected {
  TextExpected() { machineHost().expectText(true); }
  ~TextExpected() { machineHost().expectText(false); }
  TextExpected(const TextExpected&) = delete;
  TextExpected& operator=(const TextExpected&) = delete;
};

TypedLine readLine() {
  const TextExpected expected;
  TypedLine typed;
  Text& line = typed.item;
  std::vector<Echoed> echoed;
  for (;;) {
    KeyPress press;
    if (!takeAnyPress(press)) {
      idlePass();
      continue;
    }
    if (press.untypable != 0) {
      if (typed.untypable == 0) typed.untypable = press.untypable;
      continue;
    }
    if (press.text == KeyText::Return) break;
    if (press.text == KeyText::Backspace) {
      if (echoed.empty()) continue;
      erase(echoed.back());
      line = line.substr(0, line.size() - echoed.back().bytes);
      echoed.pop_back();
      continue;
    }
    // GRPH is the forms' access-key shift, so a GRPH press types nothing.
    if (press.graph || !isPrintable(press.text)) continue;
    if (line.size() + press.text.size() > LineLimit) continue;
    line += press.text;
    echo(press.text, echoed);
  }
  printText(Text(), End::LineEnd);
  return typed;
}

bool isBlank(char c) { return c == ' '; }

// The one item of a line; false when the line holds more than one. A comma
// byte or a quote never occurs inside a double-byte character, so bytes do.
bool singleItem(const Text& line, Text& item) {
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i < line.size() && line[i] == '"') {
    const size_t close = line.find(Text("\""), i + 1);
    if (close == Text::npos) {
      item = line.substr(i + 1);
      return true;
    }
    item = line.substr(i + 1, close - i - 1);
    for (size_t j = close + 1; j < line.size(); ++j)
      if (!isBlank(line[j])) return false;
    return true;
  }
  const size_t comma = line.find(Text(","), i);
  if (comma != Text::npos) return false;
  size_t end = line.size();
  while (end > i && isBlank(line[end - 1])) --end;
  item = line.substr(i, end - i);
  return true;
}

}  // namespace

namespace KeyText {
// No other key starts with a zero byte, so these never pass for a character.
Text function(int n) {
  if (n < 1 || n > 10) return Text();
  return Text::fromBytes(std::string{'\0', static_cast<char>(0x3a + n)});
}
}  // namespace KeyText

void resetKeyboard() {
  Buffer.clear();
  Clicks.clear();
}

void tapsCountFor(int offer) { CurrentOffer = offer; }

void pushKeyPress(const KeyPress& press) {
  if (press.text.empty() && press.untypable == 0) return;
  Buffer.push_back(press);
}

bool keyWaiting() {
  dropOutdatedTaps();
  return !Buffer.empty();
}

void pushMouseClick(const CellClick& click) { Clicks.push_back(click); }

bool takeMouseClick(CellClick& click) {
  if (Clicks.empty()) return false;
  click = Clicks.front();
  Clicks.pop_front();
  return true;
}

bool inputWaiting() {
  dropOutdatedTaps();
  return !Buffer.empty() || !Clicks.empty();
}

bool takeKeyPress(KeyPress& press) {
  while (takeAnyPress(press))
    if (press.untypable == 0) return true;
  return false;
}

Text readKey() {
  KeyPress press;
  return takeKeyPress(press) ? press.text : Text();
}

TypedLine inputLine() {
  for (;;) {
    printText(Text("? "), End::Continue);
    TypedLine line = readLine();
    Text item;
    if (singleItem(line.item, item)) return {item, line.untypable};
    printText("再入力してください"_sj, End::LineEnd);
  }
}

}  // namespace machine
