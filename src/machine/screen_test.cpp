/*
 * Drives the screen through its public calls and checks the result at three levels: the cells
 * (textRow, textCell), the graphics dots (pixel) and the composed RGBA frame. The fixture starts
 * the machine afresh before each test, because the screen's state is one global object. Tests
 * often put dots straight into that state to have a known picture under the text. Composing a
 * frame clears the change mark, so the order of frame() and screenChanged() matters.
 */
#include "machine/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/scratch_directory.h"
#include "machine/font.h"
#include "machine/machine.h"
#include "machine/screen_state_inside.h"

using namespace machine;

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { startMachine(host); }

  // Row r of the character layer in UTF-8, trailing blanks dropped.
  static std::string row(int r) {
    std::string text = sjisToUtf8(textRow(r));
    // On a row of blanks find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole
    // text is erased and the row reads as "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // Writes the plane directly: no clipping, so the place must be on the screen, and no change mark
  // is set.
  static void dot(int x, int y, int colour) {
    screenState().plane[static_cast<size_t>(y * ScreenWidth + x)] = static_cast<uint8_t>(colour);
  }

  // Goes through composeFrame, not readBackFrame, so it also clears the change mark as a host's
  // frame would.
  static std::vector<uint32_t> frame() {
    std::vector<uint32_t> rgba(static_cast<size_t>(ScreenWidth) * ScreenHeight);
    composeFrame(rgba.data());
    return rgba;
  }

  static uint32_t at(const std::vector<uint32_t>& rgba, int x, int y) {
    return rgba[static_cast<size_t>(y * ScreenWidth + x)];
  }

  // Bit 7 of a glyph row is its leftmost dot, hence the shift by 7 - x.
  static bool halfInk(unsigned char byte, int x, int y) { return (halfWidthGlyph(byte)[y] >> (7 - x)) & 1; }

  // The run time keeps a pointer to this host, so it has to live as long as the test calls into
  // the machine.
  HeadlessHost host;
};

// --- display modes -----------------------------------------------------------

TEST_F(ScreenTest, ModeNumbersNameTheirScreenKinds) {
  const struct {
    int mode;
    ScreenKind kind;
  } cases[] = {
      {0, ScreenKind::GraphicsText},  {1, ScreenKind::GraphicsInto},     {2, ScreenKind::GraphicsLayered},
      {81, ScreenKind::GraphicsText}, {82, ScreenKind::Forms},           {84, ScreenKind::Graphics200},
      {87, ScreenKind::GraphicsInto}, {88, ScreenKind::GraphicsLayered},
  };
  for (const auto& c : cases) {
    setDisplayMode(c.mode);
    EXPECT_EQ(displayKind(), c.kind) << c.mode;
  }
}

TEST_F(ScreenTest, AnyOtherModeIsAnIllegalArgument) {
  // These are mostly the neighbours of accepted numbers, so a range check in place of the exact
  // list would fail here.
  for (int mode : {-1, 3, 80, 83, 85, 86, 89, 255}) {
    try {
      setDisplayMode(mode);
      ADD_FAILURE() << mode << " was accepted";
    } catch (const RuntimeError& error) {
      EXPECT_STREQ(error.what(), RuntimeMessage::IllegalArgument);
    }
  }
  // The error leaves setDisplayMode before the kind is assigned, so the screen is still the forms
  // screen the machine started with.
  EXPECT_EQ(displayKind(), ScreenKind::Forms);
}

TEST_F(ScreenTest, SwitchingModeClearsTextAndGraphicsAndHomesTheCursor) {
  setDisplayMode(2);
  locate(5, 10);
  printText("診断"_sj, End::Continue);
  dot(100, 200, 9);
  // Mode 2 is kind 88 and mode 1 is kind 87; the kinds differ, so the switch does not return early
  // and clears everything.
  setDisplayMode(1);
  EXPECT_EQ(row(5), "");
  EXPECT_EQ(pixel(100, 200), 0);
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(ScreenTest, TheSameKindAgainKeepsTheScreen) {
  setDisplayMode(2);
  printText(Text("ABC"), End::Continue);
  dot(1, 1, 4);
  setDisplayMode(88);  // mode 2 by its kind
  EXPECT_EQ(row(1), "ABC");
  EXPECT_EQ(pixel(1, 1), 4);
  // Three characters from column 1 leave the cursor at 4; a real switch would have sent it home to
  // 1.
  EXPECT_EQ(cursorColumn(), 4);
}

TEST_F(ScreenTest, ClearScreenInMode2RemovesTextAndDrawings) {
  setDisplayMode(2);
  locate(10, 20);
  printText("タイル図が出ます。"_sj, End::LineEnd);
  // The diagonal touches both opposite corners, which are the dots read after the clearing.
  line(0, 0, 639, 399, 14, LineKind::Plain);
  clearScreen();
  for (int r = 1; r <= TextRows; ++r) EXPECT_EQ(row(r), "") << r;
  EXPECT_EQ(pixel(0, 0), 0);
  EXPECT_EQ(pixel(639, 399), 0);
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 1);
}

// --- the cursor and printing -------------------------------------------------

TEST_F(ScreenTest, NumbersPrintWithSignPositionAndTrailingBlank) {
  setDisplayMode(2);
  locate(2, 55);
  printNumber(8, End::Continue);
  EXPECT_EQ(textCell(2, 55).byte, ' ');
  EXPECT_EQ(textCell(2, 56).byte, '8');
  // The 8 prints as a blank, the digit and a blank: columns 55 to 57, so the cursor stands at 58.
  // The -3 then puts its sign where the 8 had its blank.
  EXPECT_EQ(cursorColumn(), 58);
  printNumber(-3, End::LineEnd);
  EXPECT_EQ(row(2), std::string(54, ' ') + " 8 -3");
  EXPECT_EQ(cursorRow(), 3);
  EXPECT_EQ(cursorColumn(), 1);
}

// `cursorColumn` may be 81: a full line leaves the cursor past the last column, and the move to
// the next row waits until something more is printed.
struct PrintCase {
  const char* name;
  int row, column;     // where printing starts
  const char* first;   // printed with Continue
  const char* second;  // printed after it, with `end`
  End end;
  std::vector<std::string> rows;  // rows from `row` on, as they read afterwards
  int cursorRow, cursorColumn;
};

// printItem ends a full line before it looks at the text, which is why even an empty item moves
// the cursor down. Within an item the break comes per character: from column 75, six digits fill
// columns 75 to 80 and the other four go to the next row, leaving the cursor at 5. A full-width
// character at column 80 would need column 81, so it moves down whole.
TEST_F(ScreenTest, LineBreaking) {
  const std::string x80(80, 'x');
  const PrintCase cases[] = {
      {"even an empty item after a full line ends it first", 1, 1, x80.c_str(), "", End::Continue, {x80, ""}, 2, 1},
      {"an item after a full line starts on the next", 1, 1, x80.c_str(), "y", End::Continue, {x80, "y"}, 2, 2},
      {"a full line with a line end moves one row only", 1, 1, "", x80.c_str(), End::LineEnd, {x80, ""}, 2, 1},
      {"a long item is not moved whole to the next line",
       1,
       75,
       "",
       "0123456789",
       End::Continue,
       {std::string(74, ' ') + "012345", "6789"},
       2,
       5},
      {"a full-width character does not straddle column 80", 1, 80, "", "あい", End::Continue, {"", "あい"}, 2, 5},
      {"a full-width character fits at columns 79 and 80",
       1,
       79,
       "",
       "あ",
       End::Continue,
       {std::string(78, ' ') + "あ"},
       1,
       81},
      {"half-width katakana take one cell each",
       3,
       1,
       "ﾘﾀｰﾝｷｰ",
       "を押すと",
       End::LineEnd,
       {"ﾘﾀｰﾝｷｰを押すと", ""},
       4,
       1},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    setDisplayMode(2);
    // From the second case on the mode is already 2 and setDisplayMode returns early, so the rows
    // of the last case must be cleared here.
    clearScreen();
    locate(c.row, c.column);
    printText(utf8ToSjis(c.first), End::Continue);
    printText(utf8ToSjis(c.second), c.end);
    for (size_t k = 0; k < c.rows.size(); ++k) EXPECT_EQ(row(c.row + static_cast<int>(k)), c.rows[k]);
    EXPECT_EQ(cursorRow(), c.cursorRow);
    EXPECT_EQ(cursorColumn(), c.cursorColumn);
  }
}

TEST_F(ScreenTest, TheBottomRowScrollsUp) {
  setDisplayMode(2);
  printText(Text("top"), End::LineEnd);
  locate(25, 1);
  printText(Text("bottom"), End::LineEnd);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(24), "bottom");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(cursorRow(), 25);
  EXPECT_EQ(cursorColumn(), 1);

  locate(25, 79);
  // w and x fill columns 79 and 80; y then finds the cursor at 81, and ending the line on row 25
  // scrolls, which lifts "bottom" from row 24 to 23.
  printText(Text("wxyz"), End::Continue);  // wraps off the last row
  EXPECT_EQ(row(23), "bottom");
  EXPECT_EQ(row(24), std::string(78, ' ') + "wx");
  EXPECT_EQ(row(25), "yz");
}

TEST_F(ScreenTest, InMode1TheScrollTakesTheGraphicsAlong) {
  setDisplayMode(1);
  locate(25, 1);
  printText(Text("A"), End::LineEnd);
  EXPECT_EQ(row(24), "A");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(pixel(x, 368 + y), halfInk('A', x, y) ? 7 : 0) << x << ',' << y;
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(x, 384 + 8), 0);
}

TEST_F(ScreenTest, OverwritingHalfOfAFullWidthCharacterBlanksTheOtherHalf) {
  setDisplayMode(2);
  printText("漢字"_sj, End::Continue);
  // Column 2 holds the second half of the first character, so writing there must blank column 1.
  // The putCell at column 3 tests the other direction: it hits a first half, and column 4 must
  // become a blank.
  locate(1, 2);
  printText(Text("A"), End::Continue);
  EXPECT_EQ(row(1), " A字");
  putCell(1, 3, "ﾝ"_sj, 7, -1);
  EXPECT_EQ(row(1), " Aﾝ");
  EXPECT_FALSE(textCell(1, 4).trailHalf);
}

TEST_F(ScreenTest, LocateAndColourOutOfRangeAreIllegalArguments) {
  // Each place is one step outside one edge of the 25 by 80 cells.
  const std::pair<int, int> places[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}};
  for (const auto& [r, c] : places) EXPECT_THROW(locate(r, c), RuntimeError) << r << ',' << c;
  EXPECT_THROW(setTextColour(16), RuntimeError);
  EXPECT_THROW(setTextColour(-1), RuntimeError);
}

// The value is rounded to a whole number first, halves to even, so 2.5 prints as 2. The minus sign
// takes a digit position, as in " -5". 1234 has four digits for three positions, so it prints
// whole behind a "%".
TEST_F(ScreenTest, PrintUsingFillsTheDigitPositions) {
  const struct {
    const char* picture;
    double value;
    const char* printed;
  } cases[] = {
      {"###", 5, "  5"},          {"###", 123, "123"},    {"###", 0, "  0"},       {"###", -5, " -5"},
      {"No.### ", 12, "No. 12 "}, {"###", 1234, "%1234"}, {"(###)", 2.5, "(  2)"},
  };
  setDisplayMode(2);
  for (const auto& c : cases) {
    clearScreen();
    printUsing(Text::fromBytes(c.picture), c.value, End::Continue);
    // Compares the raw row, not row(), because the trailing blank of "No. 12 " is part of what
    // must be printed.
    EXPECT_EQ(sjisToUtf8(textRow(1)).substr(0, std::string(c.printed).size()), c.printed)
        << c.picture << ' ' << c.value;
  }
}

// --- what the screen shows ---------------------------------------------------

TEST_F(ScreenTest, Mode1DrawsTextIntoTheGraphicsAndKeepsItInTheCells) {
  setDisplayMode(1);
  // Row 3, column 5 starts at dot (32, 32). Filling two cells with colour 9 shows that the
  // letter's paper overwrites the drawing with 0 in its own cell and leaves the cell beside it
  // alone.
  for (int y = 32; y < 48; ++y)
    for (int x = 32; x < 48; ++x) dot(x, y, 9);  // something under the text
  setTextColour(4);
  locate(3, 5);
  printText("A"_sj, End::Continue);
  EXPECT_EQ(textCell(3, 5).byte, 'A');
  EXPECT_EQ(textCell(3, 5).colour, 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(pixel(32 + x, 32 + y), halfInk('A', x, y) ? 4 : 0) << x << ',' << y;
  EXPECT_EQ(pixel(40, 32), 9);  // the next cell is untouched

  setTextColour(7);
  locate(3, 6);
  printText("あ"_sj, End::Continue);
  // The two Shift-JIS bytes of the character just printed.
  const uint16_t* glyph = fullWidthGlyph(0x82, 0xA0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(pixel(40 + x, 32 + y), (glyph[y] >> (15 - x)) & 1 ? 7 : 0) << x << ',' << y;

  // The screen shows the graphics alone: the text is not drawn a second time.
  const std::vector<uint32_t> rgba = frame();
  // Samples a grid of dots; the steps of 7 and 3 do not line up with the 16 by 8 cells, so varied
  // parts of the glyphs are hit.
  for (int y = 0; y < ScreenHeight; y += 7)
    for (int x = 0; x < ScreenWidth; x += 3) ASSERT_EQ(at(rgba, x, y), Palette[static_cast<size_t>(pixel(x, y))]);
}

TEST_F(ScreenTest, Mode2ShowsTheCharacterLayerInFrontOfTheGraphics) {
  setDisplayMode(2);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 16; ++x) dot(x, y, 14);
  // The cell keeps the low three bits of the colour: 12 & 7 is 4.
  setTextColour(12);  // the character layer shows it as 4
  printText(Text("A"), End::Continue);
  const std::vector<uint32_t> rgba = frame();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(at(rgba, x, y), halfInk('A', x, y) ? Palette[4] : Palette[14]) << x << ',' << y;
  EXPECT_EQ(at(rgba, 12, 8), Palette[14]);  // a blank cell is see-through
  EXPECT_EQ(at(rgba, 4, 20), Palette[14]);
  EXPECT_EQ(at(rgba, 100, 100), Palette[0]);
  EXPECT_EQ(pixel(0, 0), 14);  // the text stays out of the graphics
}

// See-through is decided by the background being -1, not by the ink, so colour 0 is still drawn as
// black dots.
TEST_F(ScreenTest, TextColour0InkShowsBlackOnAPanel) {
  setDisplayMode(2);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) dot(x, y, 14);
  setTextColour(0);
  printText(Text("A"), End::Continue);
  const std::vector<uint32_t> rgba = frame();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(at(rgba, x, y), halfInk('A', x, y) ? Palette[0] : Palette[14]) << x << ',' << y;
}

TEST_F(ScreenTest, TheFormsScreenShowsCellsOnTheirBackgroundAndHidesTheGraphics) {
  setDisplayMode(82);
  // This dot lies under the "A" put at column 3, which covers dots 16 to 23; the check at (20, 4)
  // below would show colour 15 if the graphics came through.
  dot(20, 4, 15);
  putCell(1, 3, Text("A"), 3, 2);
  // With background -1 the forms screen still fills the paper, with black, while mode 2 would
  // leave it see-through.
  putCell(1, 5, "─"_sj, 7, -1);
  EXPECT_TRUE(textCell(1, 5).leadHalf);
  EXPECT_TRUE(textCell(1, 6).trailHalf);
  const std::vector<uint32_t> rgba = frame();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(at(rgba, 16 + x, y), halfInk('A', x, y) ? Palette[3] : Palette[2]) << x << ',' << y;
  EXPECT_EQ(at(rgba, 4, 4), Palette[0]);
  EXPECT_EQ(at(rgba, 20, 4), halfInk('A', 4, 4) ? Palette[3] : Palette[2]);  // graphics hidden
  const uint16_t* stroke = fullWidthGlyph(0x84, 0x9F);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(at(rgba, 32 + x, y), (stroke[y] >> (15 - x)) & 1 ? Palette[7] : Palette[0]) << x << ',' << y;
}

// Unlike locate, putCell raises no error for a bad place; it returns without writing.
TEST_F(ScreenTest, PutCellIgnoresPlacesOffTheScreen) {
  setDisplayMode(82);
  putCell(0, 1, Text("A"), 7, -1);
  putCell(26, 1, Text("A"), 7, -1);
  putCell(1, 81, Text("A"), 7, -1);
  putCell(1, 80, "あ"_sj, 7, -1);  // no room for its second half
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(textCell(26, 1).byte, ' ');
}

TEST_F(ScreenTest, ScreenChangedUntilTheNextCompose) {
  setDisplayMode(2);
  // The mode switch has set the change mark; this frame clears it so that the next checks start
  // from an unchanged screen.
  frame();
  EXPECT_FALSE(screenChanged());
  printText(Text("1"), End::Continue);
  EXPECT_TRUE(screenChanged());
  frame();
  EXPECT_FALSE(screenChanged());
  line(0, 0, 10, 0, 7, LineKind::Plain);
  EXPECT_TRUE(screenChanged());
}

// A level is multiplied by 17, so 10 gives 0xAA, 12 gives 0xCC and 15 gives 0xFF; the lowest byte
// is the alpha, full for all colours.
TEST_F(ScreenTest, PaletteLevelsSpreadOverFullBytes) {
  EXPECT_EQ(Palette[0], 0x000000FFu);
  EXPECT_EQ(Palette[1], 0x0000AAFFu);
  EXPECT_EQ(Palette[7], 0xCCCCCCFFu);
  EXPECT_EQ(Palette[8], 0x777777FFu);
  EXPECT_EQ(Palette[14], 0xFFFF00FFu);
  EXPECT_EQ(Palette[15], 0xFFFFFFFFu);
}

// --- run-time errors on the screen --------------------------------------------

TEST_F(ScreenTest, ARuntimeErrorShowsItsMessageOnALineOfItsOwn) {
  setDisplayMode(2);
  // A colour other than 7, so that the check on the message's cell shows it is not printed in the
  // program's own colour.
  setTextColour(4);
  locate(5, 10);
  printText(Text("abc"), End::Continue);
  reportRuntimeError(RuntimeError(RuntimeMessage::FileNotFound));
  EXPECT_EQ(row(5), std::string(9, ' ') + "abc");
  EXPECT_EQ(row(6), RuntimeMessage::FileNotFound);
  EXPECT_EQ(textCell(6, 1).colour, 7);

  startMachine(host);  // on the forms screen the message needs a graphics screen
  reportRuntimeError(RuntimeError(RuntimeMessage::DiskFull));
  EXPECT_EQ(displayKind(), ScreenKind::GraphicsInto);
  // The message is on row 1 because the switch away from the forms screen homes the cursor.
  EXPECT_EQ(row(1), RuntimeMessage::DiskFull);
}

// --- reading the screen back ----------------------------------------------------

TEST_F(ScreenTest, TextLayerReadsAsUtf8Lines) {
  setDisplayMode(2);
  locate(3, 1);
  printText("問題作成中!"_sj, End::LineEnd);
  locate(22, 3);
  printText("終了→［ESC］ｷｰ   "_sj, End::Continue);
  const std::string text = textLayerUtf8();
  std::vector<std::string> lines;
  // Counts only lines closed by a line feed, so the 25 below also requires one after the last row.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[2], "問題作成中!");
  EXPECT_EQ(lines[21], "  終了→［ESC］ｷｰ");
  EXPECT_EQ(lines[0], "");
}

TEST_F(ScreenTest, AScreenshotReadsBackAsShown) {
  ScratchDirectory scratch;
  setDisplayMode(2);
  line(10, 10, 300, 200, 12, LineKind::FilledBox);
  printText("誤答ﾌｧｲﾙ"_sj, End::Continue);
  const std::vector<uint32_t> shown = frame();
  // frame() has just cleared the mark; setting it again lets the check after the screenshot notice
  // if writing the picture clears it.
  screenState().changed = true;
  ASSERT_TRUE(writeScreenPng("shot.png"));
  EXPECT_TRUE(screenChanged());  // a screenshot takes nothing from the host's frames
  std::vector<uint32_t> read;
  int width = 0, height = 0;
  ASSERT_TRUE(readPng("shot.png", read, width, height));
  EXPECT_EQ(width, ScreenWidth);
  EXPECT_EQ(height, ScreenHeight);
  EXPECT_EQ(read, shown);
  // The raw picture is 640 x 400 x 4 = 1,024,000 bytes, so this bound holds only if the file is
  // really compressed.
  EXPECT_LT(std::filesystem::file_size("shot.png"), 20000u);

  EXPECT_FALSE(readPng("missing.png", read, width, height));
  EXPECT_FALSE(writeScreenPng("no/such/folder/shot.png"));
}

}  // namespace
