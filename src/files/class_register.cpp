#include "files/class_register.h"

namespace {

const char* const Heading = "出席番号,氏名,ふりがな,ファイルの名前";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<std::vector<std::string>> csvRows(std::string_view text, char separator) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;        // within a quoted field
  bool fieldStarted = false;  // a character of the field has been met
  bool rowHasContent = false;
  const auto endRow = [&] {
    if (rowHasContent || !field.empty()) {
      row.push_back(std::move(field));
      rows.push_back(std::move(row));
    }
    row.clear();
    field.clear();
    fieldStarted = rowHasContent = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && !fieldStarted) {
      quoted = fieldStarted = rowHasContent = true;
    } else if (c == separator) {
      row.push_back(std::move(field));
      field.clear();
      fieldStarted = false;
      rowHasContent = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRow();
    } else {
      field += c;
      fieldStarted = rowHasContent = true;
    }
  }
  endRow();
  return rows;
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n\t") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string classRegisterText(const std::vector<RegisterPupil>& pupils) {
  std::string text = std::string(Heading) + "\r\n";
  for (const RegisterPupil& p : pupils)
    text +=
        csvField(p.number) + "," + csvField(p.name) + "," + csvField(p.reading) + "," + csvField(p.learner) + "\r\n";
  return text;
}

std::vector<RegisterPupil> parseClassRegister(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::vector<std::string>> rows = csvRows(text, ',');
  std::vector<RegisterPupil> pupils;
  for (size_t r = 1; r < rows.size(); ++r) {
    std::vector<std::string>& row = rows[r];
    row.resize(4);
    if (row[3].empty()) continue;
    pupils.push_back({row[0], row[1], row[2], row[3]});
  }
  return pupils;
}

bool namedBefore(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && isDigit(a[ie])) ++ie;
      while (je < b.size() && isDigit(b[je])) ++je;
      const std::string x = a.substr(i, ie - i), y = b.substr(j, je - j);
      const size_t xs = x.find_first_not_of('0'), ys = y.find_first_not_of('0');
      const std::string xv = xs == std::string::npos ? "" : x.substr(xs);
      const std::string yv = ys == std::string::npos ? "" : y.substr(ys);
      if (xv.size() != yv.size()) return xv.size() < yv.size();
      if (xv != yv) return xv < yv;
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

bool pupilBefore(const RegisterPupil& a, const RegisterPupil& b) {
  if (!a.number.empty() && !b.number.empty() && a.number != b.number) return namedBefore(a.number, b.number);
  if (a.number.empty() != b.number.empty()) return !a.number.empty();
  const std::string& x = a.reading.empty() ? a.name : a.reading;
  const std::string& y = b.reading.empty() ? b.name : b.reading;
  if (x != y) return namedBefore(x, y);
  return namedBefore(a.learner, b.learner);
}
