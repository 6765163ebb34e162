#include "platform/csv_reader.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// Past the line end at `at` (CRLF, LF or a lone CR).
size_t pastLineEnd(std::string_view text, size_t at) {
  if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
  return at + 1;
}

// A quoted field from its opening quote at `at`: the field and where it ends
// (after the closing quote); npos when it never closes.
size_t readQuoted(std::string_view text, size_t at, std::string& field) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != '"') {
      field += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '"') {
      field += '"';
      ++i;
    } else {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<CsvRow> readCsv(std::string_view text) {
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) text.remove_prefix(ByteOrderMark.size());
  std::vector<CsvRow> rows;
  CsvRow row;
  size_t at = 0;
  while (at < text.size()) {
    std::string field;
    if (text[at] == '"') {
      const size_t end = readQuoted(text, at, field);
      if (end != std::string_view::npos) {
        at = end;
        // Text after the closing quote belongs to the field, as most readers take it.
        while (at < text.size() && text[at] != ',' && !isLineEnd(text[at])) field += text[at++];
      } else {
        field.clear();  // never closed: the quote is plain text, up to the line's end
        while (at < text.size() && text[at] != ',' && !isLineEnd(text[at])) field += text[at++];
      }
    } else {
      while (at < text.size() && text[at] != ',' && !isLineEnd(text[at])) field += text[at++];
    }
    row.push_back(std::move(field));
    if (at < text.size() && text[at] == ',') {
      ++at;
      if (at == text.size()) row.emplace_back();  // a last, empty field
      continue;
    }
    if (at < text.size()) at = pastLineEnd(text, at);
    if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));  // blank lines are no records
    row.clear();
  }
  return rows;
}
