/*
 * Runs readCsv over a table of small texts and compares the rows it returns, field by field, with
 * those written beside each text. The cases cover line ends, quoting and blank lines.
 */
#include "platform/csv_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvReader, ReadsWhatRegistersExport) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<CsvRow> rows;
  };
  // Rows must match exactly, empty fields included: ",a,,\n" has three commas and so gives four
  // fields.
  const std::vector<Case> cases = {
      {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"CRLF and no last line end", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"a byte order mark", "\xEF\xBB\xBFsourcedId,name\n1,x\n", {{"sourcedId", "name"}, {"1", "x"}}},
      {"empty fields", ",a,,\n", {{"", "a", "", ""}}},
      {"quoted comma, quote and line end",
       "\"山田, 太郎\",\"say \"\"hi\"\"\",\"two\nlines\"\n",
       {{"山田, 太郎", "say \"hi\"", "two\nlines"}}},
      {"blank lines", "a\n\n\nb\n", {{"a"}, {"b"}}},
      {"a stray quote inside a field", "氏名\n山\"田\n佐藤\n", {{"氏名"}, {"山\"田"}, {"佐藤"}}},
      {"a quote that never closes",
       "氏名,番号\n\"山田,1\n佐藤,2\n",
       {{"氏名", "番号"}, {"\"山田", "1"}, {"佐藤", "2"}}},
      {"text after a closing quote", "\"山田\"太郎,1\n", {{"山田太郎", "1"}}},
      {"a lone CR", "a\rb\r", {{"a"}, {"b"}}},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and c.what names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(readCsv(c.text), c.rows) << c.what;
}

}  // namespace
