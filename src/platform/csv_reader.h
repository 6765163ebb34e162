// CSV as RFC 4180 has it, as school registers export it: fields apart by
// commas, records by CRLF or LF, a field in double quotes may hold commas,
// line ends and "" for a quote. A quote inside an unquoted field is taken as
// it stands (山"田), and a quoted field that never closes is taken from its
// quote as plain text to its line's end: a stray quote never swallows the
// rows after it. A byte order mark at the start is dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using CsvRow = std::vector<std::string>;

std::vector<CsvRow> readCsv(std::string_view text);
