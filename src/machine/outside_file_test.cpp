#include "machine/outside_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/headless/scratch_directory.h"

using namespace machine;

namespace {

// Lines of every length around the bound and around the buffer's, so that
// lines start, end and are skipped across every edge of what is read at once.
TEST(OutsideLines, EveryLineWithinTheBoundComesWholeTheOthersAreCounted) {
  ScratchDirectory scratch;
  constexpr size_t Longest = 100;
  std::vector<std::string> lines;
  for (size_t i = 0; i < 3000; ++i) lines.push_back(std::string(i * 37 % 130, static_cast<char>('a' + i % 26)));
  lines.push_back(std::string(200000, 'x'));  // longer than the buffer
  lines.push_back("");
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  for (const std::string& last : {std::string(), std::string("torn"), std::string(Longest + 1, 't')}) {
    SCOPED_TRACE("last line: " + last.substr(0, 8));
    std::ofstream("lines", std::ios::binary) << text << last;
    OutsideFile file("lines");
    ASSERT_TRUE(file.isOpen()) << file.problem();
    OutsideLines reader(file, Longest);
    std::vector<std::string> read;
    size_t unended = 0;
    std::string_view line;
    while (reader.next(line)) {
      read.emplace_back(line);
      if (!reader.lineEnded()) ++unended;
    }
    EXPECT_EQ(unended, last == "torn" ? 1u : 0u);
    std::vector<std::string> expected;
    size_t tooLong = 0;
    for (const std::string& l : lines) {
      if (l.size() <= Longest) expected.push_back(l);
      else ++tooLong;
    }
    if (!last.empty() && last.size() <= Longest) expected.push_back(last);
    if (last.size() > Longest) ++tooLong;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(reader.linesTooLong(), tooLong);
  }
}

// Reading from an offset, within a budget, stops where the budget ends.
TEST(OutsideLines, ReadsFromItsOffsetWithinItsBudget) {
  ScratchDirectory scratch;
  std::ofstream("lines", std::ios::binary) << "one\ntwo\nthree\nfour\n";
  OutsideFile file("lines");
  OutsideLines reader(file, 10, 4, 10);  // "two\nthree\n"
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "three");
  EXPECT_FALSE(reader.next(line));
}

}  // namespace
