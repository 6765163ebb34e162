/*
 * Feeds small texts to readCsv in two tables: one of texts that read to the end, one of texts
 * whose last quoted field stays open. Each case names itself in the failure message, so a failing
 * row can be found in its table.
 */
#include "files/csv_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvReader, ReadsWhatRegistersExport) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<CsvRow> rows;
    // Cases that leave this out are read with commas; the tab case sets it, and its comma then
    // stays inside the field.
    char separator = ',';
  };
  const std::vector<Case> cases = {
      {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"CRLF and no last line end", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"a byte order mark", "\xEF\xBB\xBFsourcedId,name\n1,x\n", {{"sourcedId", "name"}, {"1", "x"}}},
      {"empty fields", ",a,,\n", {{"", "a", "", ""}}},
      {"an empty last field", "a,", {{"a", ""}}},
      {"quoted comma, quote and line end",
       "\"山田, 太郎\",\"say \"\"hi\"\"\",\"two\nlines\"\n",
       {{"山田, 太郎", "say \"hi\"", "two\nlines"}}},
      {"blank lines", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
      {"a stray quote inside a field", "氏名\n山\"田\n佐藤", {{"氏名"}, {"山\"田"}, {"佐藤"}}},
      {"stray quotes in several rows", "山\"田,1\n佐\"藤,2\n", {{"山\"田", "1"}, {"佐\"藤", "2"}}},
      {"text after a closing quote", "\"山田\"太郎,1\n", {{"山田太郎", "1"}}},
      {"a lone CR", "a\rb\r", {{"a"}, {"b"}}},
      {"tabs", "1\t山田, 太郎\n2\t\"佐藤\t花子\"\n", {{"1", "山田, 太郎"}, {"2", "佐藤\t花子"}}, '\t'},
  };
  for (const Case& c : cases) {
    const CsvText read = readCsv(c.text, c.separator);
    EXPECT_EQ(read.rows, c.rows) << c.what;
    // An empty problem shows that reading reached the end, which the rows alone would not prove.
    EXPECT_EQ(read.problem, "") << c.what;
  }
}

// A quoted field that never closes would take every row after it: the rows
// before it are read, and the line where it opens is told.
TEST(CsvReader, TellsWhereAQuoteNeverCloses) {
  struct Case {
    const char* what;
    std::string text;
    size_t line;
    std::vector<CsvRow> before;
  };
  const std::vector<Case> cases = {
      {"at the start of a row", "氏名,番号\n\"山田,1\n佐藤,2\n", 2, {{"氏名", "番号"}}},
      {"in a later field", "a,b\r\nc,\"d\r\ne,f\r\n", 2, {{"a", "b"}}},
      {"after a field of two lines", "\"one\ntwo\",x\n\"three\n", 3, {{"one\ntwo", "x"}}},
      {"after lone CRs", "a\rb\r\"c", 3, {{"a"}, {"b"}}},
      {"a doubled quote at the end", "\"a\"\"", 1, {}},
  };
  for (const Case& c : cases) {
    const CsvText read = readCsv(c.text);
    EXPECT_EQ(read.problemLine, c.line) << c.what;
    // Fields already read from the broken row are dropped with it, so the c before the open quote
    // does not appear.
    EXPECT_EQ(read.rows, c.before) << c.what;
    EXPECT_EQ(read.problem, std::to_string(c.line) + "行目の「\"」で始まる欄が、「\"」で閉じられていません。")
        << c.what;
  }
}

}  // namespace
