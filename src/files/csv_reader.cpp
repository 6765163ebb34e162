#include "files/csv_reader.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

CsvText readCsv(std::string_view text, char separator) {
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) text.remove_prefix(ByteOrderMark.size());
  CsvText read;
  CsvRow row;
  size_t line = 1;
  size_t at = 0;
  const auto pastLineEnd = [&] {
    at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    ++line;
  };
  // The unquoted rest of a field: up to its separator or its line's end.
  const auto plain = [&](std::string& field) {
    while (at < text.size() && text[at] != separator && !isLineEnd(text[at])) field += text[at++];
  };
  while (at < text.size()) {
    std::string field;
    if (text[at] == '"') {
      const size_t opened = line;
      for (++at;; ++at) {
        if (at == text.size()) {
          read.problemLine = opened;
          read.problem = std::to_string(opened) + "行目の「\"」で始まる欄が、「\"」で閉じられていません。";
          return read;
        }
        if (text[at] == '"' && at + 1 < text.size() && text[at + 1] == '"') {
          field += '"';
          ++at;
        } else if (text[at] == '"') {
          ++at;
          break;
        } else {
          if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) ++line;
          field += text[at];
        }
      }
      plain(field);  // text after the closing quote belongs to the field, as most readers take it
    } else {
      plain(field);
    }
    row.push_back(std::move(field));
    if (at < text.size() && text[at] == separator) {
      ++at;
      if (at == text.size()) row.emplace_back();  // a last, empty field
      continue;
    }
    if (at < text.size()) pastLineEnd();
    if (!(row.size() == 1 && row[0].empty())) read.rows.push_back(std::move(row));  // blank lines are no records
    row.clear();
  }
  if (!row.empty()) read.rows.push_back(std::move(row));
  return read;
}
