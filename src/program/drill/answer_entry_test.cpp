#include "program/drill/answer_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/screen.h"
#include "program/board/glyphs.h"
#include "program/board/tile_diagram.h"
#include "program/drill/diagnostic.h"
#include "program/problem/problem.h"
#include "test_support/sound_log.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

// Dots of the digit colour inside a glyph of the answer row.
int answerInk(AnswerPlace place) {
  const int x = place == AnswerPlace::Ones ? 540 : place == AnswerPlace::Tens ? 420 : 300;
  int ink = 0;
  for (int y = 280; y < 360; ++y)
    for (int dx = 0; dx < 60; ++dx) ink += pixel(x + dx, y) == 10;
  return ink;
}

// Dots of the graphics layer in [left, right) x [top, bottom) in any colour but black.
int dotsNotBlack(int left, int top, int right, int bottom) {
  int dots = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) dots += pixel(x, y) != 0;
  return dots;
}

size_t recordsOnDisk() {
  std::error_code absent;
  const auto size = std::filesystem::file_size("HDATA", absent);
  return absent ? 0 : size / 14;
}

class AnswerEntry : public TestMachine {
 protected:
  AnswerEntry() {
    setDisplayMode(2);
    loadDigitGlyphTable();
    Glyphs.GlyphScale = 1.5f;
    Tiles = TileVariables{50, 200, 6, 0};
  }
  void pose(int16_t minuend, int16_t subtrahend) {
    Problem.Minuend = minuend;
    Problem.Subtrahend = subtrahend;
    splitProblemDigits();
  }
  AnswerResult answer(const std::string& keys) {
    typeKeys(keys);
    return answerProblem();
  }
};

// Problems answered right, and the answer row they leave.
struct RightAnswer {
  int16_t m, s;
  const char* keys;  // ones, tens, hundreds
  bool tensShown, hundredsShown;
};
const RightAnswer RightAnswers[] = {
    {764, 647, "711", true, true},   {120, 110, "010", true, false},  // no hundreds digit for a difference below 100
    {105, 100, "500", false, false},                                  // the tens zero is drawn, then removed
    {999, 100, "998", true, true},   {120, 110, "a1 ", true, false},  // keys that are no digits count as 0
    {200, 100, "001", true, true},                                    // exactly 100: both zeros stay
    {199, 100, "990", true, false},
};

TEST_F(AnswerEntry, RightDigitsCompleteTheProblemAtNoCost) {
  for (const RightAnswer& c : RightAnswers) {
    SCOPED_TRACE(std::to_string(c.m) + " - " + std::to_string(c.s) + " with " + c.keys);
    clearScreen();
    DiagnosticTest.ScoreAdjust = 0;
    pose(c.m, c.s);
    EXPECT_EQ(answer(c.keys), AnswerResult::Completed);
    EXPECT_EQ(DiagnosticTest.ScoreAdjust, 0);
    EXPECT_EQ(recordsOnDisk(), 0u);
    EXPECT_GT(answerInk(AnswerPlace::Ones), 0);
    EXPECT_EQ(answerInk(AnswerPlace::Tens) > 0, c.tensShown);
    EXPECT_EQ(answerInk(AnswerPlace::Hundreds) > 0, c.hundredsShown);
    if (!c.tensShown) EXPECT_EQ(dotsNotBlack(400, 280, 500, ScreenHeight), 0);  // wiped, not painted over
    EXPECT_FALSE(keyWaiting());
  }
}

// After the tile diagram the same digits leave the same answer row.
TEST_F(AnswerEntry, TileModeLeavesTheSameAnswerRow) {
  for (const RightAnswer& c : RightAnswers) {
    SCOPED_TRACE(std::to_string(c.m) + " - " + std::to_string(c.s) + " with Return and " + c.keys);
    clearScreen();
    pose(c.m, c.s);
    EXPECT_EQ(answer(std::string("\r") + c.keys), AnswerResult::Completed);
    EXPECT_GT(answerInk(AnswerPlace::Ones), 0);
    EXPECT_EQ(answerInk(AnswerPlace::Tens) > 0, c.tensShown);
    EXPECT_EQ(answerInk(AnswerPlace::Hundreds) > 0, c.hundredsShown);
    if (!c.tensShown) EXPECT_EQ(dotsNotBlack(400, 280, 500, ScreenHeight), 0);
  }
}

TEST_F(AnswerEntry, EveryWrongDigitAndEveryReturnCostsAPointAndARecord) {
  struct Case {
    const char* keys;
    int cost;
  };
  const Case cases[] = {
      {"227511", 3},     // two wrong ones, one wrong tens
      {"x711", 1},       // a letter is a 0, and 0 is wrong here
      {"\r711", 1},      // the tile diagram
      {"7\r7\r711", 2},  // Return again in tile mode starts over at the ones
      {"55\r711", 3},    // two wrong ones, then the tile diagram
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::filesystem::remove("HDATA");
    DiagnosticTest.ScoreAdjust = 0;
    pose(764, 647);
    EXPECT_EQ(answer(c.keys), AnswerResult::Completed);
    EXPECT_EQ(DiagnosticTest.ScoreAdjust, -c.cost);
    EXPECT_EQ(recordsOnDisk(), static_cast<size_t>(c.cost));
  }
}

// A pupil who closes the window right after a mistake: its record is on the
// disk before the program first rests, in the signal of a wrong digit and in
// the drawing of the tile diagram alike.
TEST_F(AnswerEntry, AWrongAnswerIsOnTheDiskBeforeItsSignal) {
  for (const char* keys : {"5", "\r"}) {
    SCOPED_TRACE(keys);
    std::filesystem::remove("HDATA");
    pose(764, 647);
    typeKeys(keys);
    size_t recordsWhenClosed = 0;
    bool closed = false;
    host.onRest = [&](bool) {
      if (closed) return;
      recordsWhenClosed = recordsOnDisk();
      HostInput close;
      close.kind = HostInput::Kind::Quit;
      host.type(close);
      closed = true;
    };
    EXPECT_THROW(answerProblem(), ProgramEnd);
    EXPECT_EQ(recordsWhenClosed, 1u);
  }
}

TEST_F(AnswerEntry, EscapeLeavesAtOnceWithoutARecord) {
  pose(764, 647);
  EXPECT_EQ(answer("7\x1b"
                   "11"),
            AnswerResult::Left);
  EXPECT_EQ(DiagnosticTest.ScoreAdjust, 0);
  EXPECT_FALSE(std::filesystem::exists("HDATA"));
  EXPECT_TRUE(keyWaiting());  // the keys after ESC stay for whoever reads next
}

TEST_F(AnswerEntry, OnlyTheOnesPanelIsDrawnAgainAfterAWrongDigit) {
  struct Case {
    const char* keys;
    int panelColour;  // of the panel on the screen when the keys run out
  };
  const Case cases[] = {{"5", 14}, {"7", 11}, {"75", 11}, {"71", 7}, {"715", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    pose(764, 647);
    EXPECT_THROW(answer(c.keys), OutOfInput);
    EXPECT_EQ(pixel(44, 14), c.panelColour);
  }
}

TEST_F(AnswerEntry, TheTileDiagramRemovesTheHintsAndTheAnswerSoFar) {
  pose(764, 647);
  for (const auto& [row, column, text] :
       {std::tuple{17, 2, "ﾘﾀｰﾝｷ-を押すと"}, {19, 2, "タイル図が出ます。"}, {22, 3, "終了→［ESC］ｷｰ"}}) {
    locate(row, column);
    printText(utf8ToSjis(text), End::LineEnd);
  }
  EXPECT_THROW(answer("7\r"), OutOfInput);
  for (const int row : {15, 17, 19, 22})
    EXPECT_EQ(textRow(row).substr(0, 24), Text::fromBytes(std::string(24, ' '))) << row;
  EXPECT_EQ(answerInk(AnswerPlace::Ones), 0);
  // The answer row is wiped to the black of the board, not painted over.
  EXPECT_EQ(dotsNotBlack(400, 280, 600, ScreenHeight), 0);
}

TEST_F(AnswerEntry, TheWrongDigitSignalIs37BellsAndALowTone) {
  const size_t before = host.soundLog().size();
  signalWrongAnswer();
  const auto& log = host.soundLog();
  ASSERT_EQ(log.size() - before, 38u);
  for (size_t i = before + 1; i + 1 < log.size(); ++i) {
    EXPECT_EQ(log[i].frequency, log[before].frequency);  // the bell, 37 times one after another
    EXPECT_EQ(log[i].lengthSeconds, log[before].lengthSeconds);
  }
  EXPECT_EQ(log.back().frequency, 98);
  EXPECT_NEAR(log.back().lengthSeconds, 12 / 18.2, 1e-9);
  EXPECT_EQ(DiagnosticTest.ScoreAdjust, -1);
}

// The bells after each key, the pupil's sign of a right digit: four for the
// ones and the tens and two for the hundreds in normal mode; in tile mode two
// before the column's animation and two after it, and the tens take-away
// animations ring two of their own. They sound one after another, and nothing
// else sounds.
TEST_F(AnswerEntry, EachRightDigitRingsItsBells) {
  struct Case {
    int16_t m, s;
    const char* keys;
    std::vector<int> bells;  // after each key
  };
  const Case cases[] = {
      {764, 647, "711", {4, 4, 2}},
      {764, 647, "\r711", {0, 4, 6, 2}},  // the ones borrow from the tens, which lent one
      {384, 30, "\r453", {0, 4, 6, 2}},   // no borrow: the tens are taken away
      {612, 190, "\r224", {0, 4, 4, 2}},  // the tens borrow a hundred
      {405, 8, "\r793", {0, 4, 4, 2}},    // across the zero: the tens have nothing left to take
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + " - " + std::to_string(c.s) + " with " + c.keys);
    pose(c.m, c.s);
    std::vector<size_t> marks;  // the log's length at each wait for a key, and at the end
    size_t next = 0;
    host.onRest = [&](bool waitingForInput) {
      if (!waitingForInput) return;
      marks.push_back(host.soundLog().size());
      if (next == std::string(c.keys).size()) throw OutOfInput{};
      typeKeys(std::string(1, c.keys[next++]));
    };
    const size_t start = host.soundLog().size();
    ASSERT_EQ(answerProblem(), AnswerResult::Completed);
    marks.push_back(host.soundLog().size());
    const auto& log = host.soundLog();
    ASSERT_EQ(marks.size(), c.bells.size() + 1);
    for (size_t k = 0; k < c.bells.size(); ++k) {
      EXPECT_EQ(countBells(log, marks[k], marks[k + 1]), c.bells[k]) << "key " << k;
      EXPECT_EQ(marks[k + 1] - marks[k], static_cast<size_t>(c.bells[k])) << "key " << k;
    }
    for (size_t i = start + 1; i < log.size(); ++i)
      EXPECT_GE(log[i].startSeconds + 1e-9, log[i - 1].startSeconds + BellSeconds) << "bell " << i - start;
  }
}

TEST_F(AnswerEntry, AFileThatCannotBeWrittenEndsTheProblem) {
  std::filesystem::create_directory("HDATA");
  pose(764, 647);
  typeKeys("5");
  host.onRest = [&](bool waitingForInput) {
    if (waitingForInput) host.typeKey(HostKey::Return);  // the pupil acknowledges the message
  };
  EXPECT_EQ(answerProblem(), AnswerResult::Failed);
}

}  // namespace
