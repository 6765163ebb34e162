// CSV as RFC 4180 has it, as school registers and spreadsheets export it:
// fields apart by a separator (a comma, or a tab), records by CRLF, LF or a
// lone CR; a field that begins with a double quote may hold separators, line
// ends and "" for a quote. A quote anywhere else is a character of its field
// (山"田), so a stray quote never swallows the rows after it. A quoted field
// that never closes is an error the person is told about: what it holds cannot
// be told from the rows it would take. A byte order mark at the start is
// dropped, and so are lines with nothing on them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using CsvRow = std::vector<std::string>;

struct CsvText {
  std::vector<CsvRow> rows;  // up to the row of the problem, when there is one
  size_t problemLine = 0;    // where the unclosed quote opens, from 1; 0 when all was read
  std::string problem;       // the same in Japanese for the person; empty when all was read
};

CsvText readCsv(std::string_view text, char separator = ',');
