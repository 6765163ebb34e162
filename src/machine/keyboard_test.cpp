/*
 * Checks the keyboard buffer and the line reader through the machine, with a headless host
 * standing in for the user. A test queues its input on the host, then calls readKey, takeKeyPress
 * or inputLine, and the polling inside these brings the input into the buffer. Since keyWaiting
 * looks at the buffer without polling, tests that ask it about new input call poll first. A line
 * has to end in Return, queued beforehand or typed from the host's rest hook, or inputLine would
 * go on waiting.
 */
#include "machine/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/numbers.h"
#include "machine/screen.h"
#include "machine/status.h"

using namespace machine;

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startMachine(host);
    setDisplayMode(2);
  }

  // Types a line as the script writes keys: printable characters as they
  // stand, "\b" for Backspace, "\r" for Return.
  void typeLine(const std::string& utf8) {
    // Walks over bytes and skips those of 0x80 and above, so Japanese text has to go through
    // host.typeText instead.
    for (char c : utf8) {
      if (c == '\r') host.typeKey(HostKey::Return);
      else if (c == '\b') host.typeKey(HostKey::Backspace);
      else if (static_cast<unsigned char>(c) < 0x80) host.typeKey(HostKey::Character, c);
    }
  }

  std::string row(int r) { return sjisToUtf8(textRow(r)); }
  // Cuts only trailing blanks: leading ones stay, so that a comparison also checks the column
  // where the text starts.
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  HeadlessHost host;
};

TEST_F(KeyboardTest, ReadKeyNeverWaits) {
  EXPECT_EQ(readKey(), Text());
  host.typeKey(HostKey::Character, '5');
  EXPECT_EQ(readKey(), Text("5"));
  EXPECT_EQ(readKey(), Text());
}

TEST_F(KeyboardTest, KeysTypedWhileBusyWaitTheirTurn) {
  host.typeKey(HostKey::Character, '1');
  host.typeKey(HostKey::Return);
  for (int i = 0; i < 50; ++i) pass();
  host.typeKey(HostKey::Escape);
  host.typeFunction(2);
  for (int i = 0; i < 50; ++i) pass();
  host.typeKey(HostKey::Character, '9');
  const std::vector<Text> expected = {Text("1"), KeyText::Return, KeyText::Escape, KeyText::function(2), Text("9")};
  for (const Text& key : expected) EXPECT_EQ(readKey(), key);
  EXPECT_EQ(readKey(), Text());
}

TEST_F(KeyboardTest, SpecialKeysHaveTheirTexts) {
  const struct {
    HostKey key;
    Text text;
  } cases[] = {
      {HostKey::Return, Text("\r")},  {HostKey::Escape, Text("\x1b")}, {HostKey::Backspace, Text("\x08")},
      {HostKey::Tab, Text("\t")},     {HostKey::Up, Text("\x1e")},     {HostKey::Down, Text("\x1f")},
      {HostKey::Right, Text("\x1c")}, {HostKey::Left, Text("\x1d")},
  };
  for (const auto& c : cases) {
    host.typeKey(c.key);
    EXPECT_EQ(readKey(), c.text);
  }
}

TEST_F(KeyboardTest, FunctionKeysAreAZeroByteAndADistinctCode) {
  std::vector<Text> seen;
  for (int n = 1; n <= 10; ++n) {
    const Text key = KeyText::function(n);
    ASSERT_EQ(key.size(), 2u) << n;
    EXPECT_EQ(key[0], '\0');
    // The second byte runs from 0x3B to 0x44, which includes printable characters such as 'D' for
    // f·10; the zero byte in front keeps the keys apart from those.
    for (const Text& other : seen) EXPECT_NE(key, other);
    seen.push_back(key);
    EXPECT_EQ(textValue(key), 0);
  }
  EXPECT_EQ(KeyText::function(0), Text());
  EXPECT_EQ(KeyText::function(11), Text());
  // A key of no number never shows up as a key.
  host.typeFunction(12);
  EXPECT_EQ(readKey(), Text());
}

TEST_F(KeyboardTest, InputMethodTextIsOneKeyPerCharacter) {
  host.typeText("山a");
  EXPECT_EQ(readKey(), "山"_sj);
  EXPECT_EQ(readKey(), Text("a"));
  EXPECT_EQ(readKey(), Text());
}

TEST_F(KeyboardTest, KeyPressKeepsGraph) {
  host.typeKey(HostKey::Character, 'E', true);
  KeyPress press;
  // readKey hands back the text alone, so the GRPH flag can only be seen through takeKeyPress.
  ASSERT_TRUE(takeKeyPress(press));
  EXPECT_EQ(press.text, Text("E"));
  EXPECT_TRUE(press.graph);
  EXPECT_FALSE(takeKeyPress(press));
}

// A keypad's key counts for the keys it was tapped on; once the screen offers
// others it is dropped, while a keyboard's key (offer 0) waits its turn.
TEST_F(KeyboardTest, AKeypadTapCountsOnlyWhileItsOfferStands) {
  const auto tap = [&](char digit, int offer) {
    HostInput input;
    input.character = digit;
    input.offer = offer;
    host.type(input);
  };
  offerKeys({{Text("1"), true, "menu"}});
  const int menu = host.status().keysOffer;
  tap('1', menu);
  tap('2', menu);
  EXPECT_EQ(readKey(), Text("1"));
  offerKeys({{Text("1"), true, "menu"}});  // the same keys again: the same offer
  EXPECT_EQ(host.status().keysOffer, menu);
  tap('3', menu);
  host.typeKey(HostKey::Character, '4');
  offerKeys({{Text("0"), false, ""}, {Text("1"), false, ""}});
  EXPECT_NE(host.status().keysOffer, menu);
  tap('5', host.status().keysOffer);
  tap('6', menu);
  // The buffer now holds 2, 3, 4, 5, 6. Outdated taps are dropped only from the front: keyWaiting
  // removes 2 and 3 and stops at 4, whose offer is 0. The 6 goes once 5 has been taken and it
  // reaches the front itself.
  poll();
  EXPECT_TRUE(keyWaiting());
  // 2 and 3 were tapped on the menu's keys, which are gone; 6 came late.
  const std::vector<Text> expected = {Text("4"), Text("5")};
  for (const Text& key : expected) EXPECT_EQ(readKey(), key);
  EXPECT_FALSE(keyWaiting());
  EXPECT_EQ(readKey(), Text());
}

TEST_F(KeyboardTest, StartEmptiesTheBuffer) {
  host.typeKey(HostKey::Character, '1');
  // Moves the key from the host into the buffer; otherwise the check after the restart would say
  // nothing about the buffer being cleared.
  poll();
  ASSERT_TRUE(keyWaiting());
  startMachine(host);
  EXPECT_FALSE(keyWaiting());
}

TEST_F(KeyboardTest, InputLineTakesOneItem) {
  const struct {
    const char* typed;
    const char* item;
  } cases[] = {
      {"taro\r", "taro"},         {"   taro  \r", "taro"}, {"ta ro\r", "ta ro"}, {"\"a,b\"\r", "a,b"},
      {"  \"  x \"  \r", "  x "}, {"\"open,\r", "open,"},  {"\r", ""},           {"12\r", "12"},
      {"ab\bc\r", "ac"},          {"\b\bz\r", "z"},        {"a\b\b\r", ""},
  };
  // Blanks around an item go, those inside quotes stay, and an unclosed quote takes the rest of
  // the line, comma included. Backspace on an empty line does nothing. Each case starts the
  // machine anew, so the line stands on row 1 and the cursor ends on row 2.
  for (const auto& c : cases) {
    startMachine(host);
    setDisplayMode(2);
    typeLine(c.typed);
    EXPECT_EQ(inputLine().item, Text::fromBytes(c.item)) << c.typed;
    EXPECT_EQ(cursorRow(), 2) << c.typed;
    EXPECT_EQ(cursorColumn(), 1) << c.typed;
  }
}

TEST_F(KeyboardTest, InputLineAsksAgainForMoreThanOneItem) {
  for (const char* typed : {"a,b\r", "a,\r", ",\r", "\"a\",b\r", "\"a\"b\r"}) {
    startMachine(host);
    setDisplayMode(2);
    typeLine(typed);
    // Queued before the first line is read: the second asking takes it from what the rejected line
    // left waiting.
    typeLine("ok\r");
    EXPECT_EQ(inputLine().item, Text("ok")) << typed;
    EXPECT_EQ(trimmed(row(2)), "再入力してください") << typed;
    EXPECT_EQ(trimmed(row(3)), "? ok") << typed;
    EXPECT_EQ(cursorRow(), 4);
    EXPECT_EQ(cursorColumn(), 1);
  }
}

TEST_F(KeyboardTest, InputLineEchoesAndErasesFullWidthCharacters) {
  locate(5, 3);
  host.typeText("山田");
  typeLine("\b");
  host.typeText("ｶ");
  typeLine("\r");
  EXPECT_EQ(inputLine().item, "山ｶ"_sj);
  // The prompt takes columns 3 and 4, 山 5 and 6, 田 7 and 8. Backspace blanks both cells of 田 and
  // removes its two bytes, then ｶ lands on column 7.
  EXPECT_EQ(trimmed(row(5)), "  ? 山ｶ");
  EXPECT_FALSE(textCell(5, 9).leadHalf || textCell(5, 9).trailHalf);
  EXPECT_EQ(textCell(5, 9).byte, ' ');
  EXPECT_EQ(cursorRow(), 6);
}

TEST_F(KeyboardTest, InputLineIgnoresOtherSpecialKeys) {
  host.typeKey(HostKey::Character, 'a');
  for (HostKey key : {HostKey::Up, HostKey::Down, HostKey::Left, HostKey::Right, HostKey::Escape, HostKey::Tab})
    host.typeKey(key);
  host.typeFunction(3);
  host.typeKey(HostKey::Character, 'x', true);  // GRPH+x selects, it does not type
  typeLine("b\r");
  EXPECT_EQ(inputLine().item, Text("ab"));
  EXPECT_EQ(trimmed(row(1)), "? ab");
}

// A typed character that the old keyboard could not type: the drill never sees
// it; a typed line does not echo it but tells of it.
TEST_F(KeyboardTest, AnUntypableCharacterIsToldToTheLineOnly) {
  host.typeText("1é2");
  EXPECT_EQ(readKey(), Text("1"));
  EXPECT_EQ(readKey(), Text("2"));
  EXPECT_EQ(readKey(), Text());

  // The literal is split because a hex escape runs on over hex digits: "\x01b" would be the single
  // character 0x1B.
  host.typeText(
      "aé\x01"
      "b");
  typeLine("\r");
  const TypedLine line = inputLine();
  EXPECT_EQ(line.item, Text("ab"));
  // Two untypable characters were typed; the line keeps the first.
  EXPECT_EQ(line.untypable, U'é');
  EXPECT_EQ(trimmed(row(1)), "? ab");

  typeLine("c\r");
  EXPECT_EQ(inputLine().untypable, 0u);
}

TEST_F(KeyboardTest, InputLineWaitsForKeysTypedLater) {
  int rests = 0;
  host.onRest = [&](bool) {
    // Equality, not "at least", so that the line is typed only once.
    if (++rests == 100) typeLine("late\r");
  };
  EXPECT_EQ(inputLine().item, Text("late"));
  EXPECT_GE(rests, 100);
}

TEST_F(KeyboardTest, BackspaceErasesTheDotsWhenTextIsDrawnIntoTheGraphics) {
  setDisplayMode(1);
  host.typeText("田");
  typeLine("\b\r");
  EXPECT_EQ(inputLine().item, Text());
  int lit = 0;
  // The prompt covers x 0 to 15, so 田 was drawn at x 16 to 31, in the 16 dot rows of the first
  // text row.
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) lit += pixel(x, y) != 0;
  EXPECT_EQ(lit, 0);
}

TEST_F(KeyboardTest, KeysAfterReturnStayForLater) {
  typeLine("ab\r5\r");
  EXPECT_EQ(inputLine().item, Text("ab"));
  EXPECT_EQ(readKey(), Text("5"));
  EXPECT_EQ(readKey(), KeyText::Return);
}

TEST_F(KeyboardTest, ALineHoldsAtMost255Bytes) {
  typeLine(std::string(300, 'a') + "\r");
  // The 45 letters beyond the limit are dropped, yet Return still ends the line because it is
  // checked before the length.
  EXPECT_EQ(inputLine().item, Text::fromBytes(std::string(255, 'a')));
}

TEST_F(KeyboardTest, BackspaceErasesAcrossTheRowEnd) {
  locate(3, 75);
  typeLine("abcdefghij");  // "? " at 75 and 76, the line runs on into row 4
  // The letters a to d fill columns 77 to 80 and e to j stand on row 4. Seven Backspaces remove j
  // back to d, so the last one has to return to row 3.
  typeLine("\b\b\b\b\b\b\b\r");
  EXPECT_EQ(inputLine().item, Text("abc"));
  EXPECT_EQ(trimmed(row(3)), std::string(74, ' ') + "? abc");
  EXPECT_EQ(trimmed(row(4)), "");
}

TEST_F(KeyboardTest, BackspaceErasesAfterTheScreenScrolled) {
  locate(25, 70);
  typeLine("abcdefghijklmno");  // runs past the last row: the screen scrolls
  for (int i = 0; i < 15; ++i) typeLine("\b");
  typeLine("z\r");
  EXPECT_EQ(inputLine().item, Text("z"));
  // The prompt began on row 25; the scroll moved it to row 24, and the noted positions of a to i
  // had to move up with it for z to land right after the prompt.
  EXPECT_EQ(trimmed(row(24)), std::string(69, ' ') + "? z");
  EXPECT_EQ(trimmed(row(25)), "");
}

}  // namespace
