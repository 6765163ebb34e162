// Text from the learners' files (names, dates) reaches the page and the JSON
// as valid UTF-8, escaped: nothing in a file can add markup or break the JSON.
#include "teacher/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "machine/utf8.h"

using machine::validUtf8;

namespace {

const std::string Replacement = "\xEF\xBF\xBD";  // U+FFFD

TEST(ReportText, BytesThatStartNoCharacterBecomeTheReplacementCharacter) {
  struct Case {
    const char* what;
    std::string bytes, valid;
  };
  // Each bad byte gets its own replacement, not each broken character: the cut character leaves
  // two bytes, \xE3 and \x81, and gives two. The '<' and '/' spelled in too many bytes must not be
  // decoded, or markup would come out of bytes that hold none.
  const Case cases[] = {
      {"Japanese and an emoji", "名前\xF0\x9F\x98\x80", "名前\xF0\x9F\x98\x80"},
      {"a stray continuation byte", "a\x80z", "a" + Replacement + "z"},
      {"'<' in three bytes", "\xE0\x80\xBC", Replacement + Replacement + Replacement},
      {"'<' in two bytes", "\xC0\xBC", Replacement + Replacement},
      {"'/' in four bytes", "\xF0\x80\x80\xAF", Replacement + Replacement + Replacement + Replacement},
      {"a surrogate", "\xED\xA0\x80", Replacement + Replacement + Replacement},
      {"past U+10FFFF", "\xF4\x90\x80\x80", Replacement + Replacement + Replacement + Replacement},
      {"a character cut at the end", "x\xE3\x81", "x" + Replacement + Replacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(validUtf8(c.bytes), c.valid);
    // Both escapers get the raw bytes, and no case holds markup or quotes, so the repaired text
    // must come out with nothing else changed.
    EXPECT_EQ(htmlEscaped(c.bytes), c.valid);
    EXPECT_EQ(jsonString(c.bytes), "\"" + c.valid + "\"");
  }
}

TEST(ReportText, JsonStringsEscapeQuotesBackslashesAndControlCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\"b", R"("a\"b")"},   {"C:\\pupils", R"("C:\\pupils")"}, {"tab\there", R"("tab\u0009here")"},
      {"\x1F", R"("\u001f")"}, {"\x7F", R"("\u007f")"},           {std::string(1, '\0'), R"("\u0000")"},
      {" ~é", "\" ~é\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json) << text;
}

TEST(ReportText, HtmlEscapesMarkupInTextAndAttributes) {
  EXPECT_EQ(htmlEscaped("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
}

TEST(ReportText, ADateIsWrittenAsATeacherWritesIt) {
  // The year and leading zeros are dropped. Month 13, a one-digit month or a letter in the year
  // leaves the text as it came.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-12-21", "12月21日"}, {"2025-04-08", "4月8日"},     {"2024-13-01", "2024-13-01"},
      {"2024-1-1", "2024-1-1"},   {"20x4-04-08", "20x4-04-08"}, {"", ""},
  };
  for (const auto& [date, text] : cases) EXPECT_EQ(dayText(date), text) << date;
}

}  // namespace
