/*
 * Writes and reads the class register as CSV and puts its pupils in order. classRegisterText and
 * parseClassRegister must agree on the order of the four columns, since reading goes by position
 * and not by the heading. pupilBefore picks which fields to compare and leaves the comparing to
 * namedBefore.
 */
#include "files/class_register.h"

#include "files/csv_reader.h"

namespace {

const char* const Heading = "出席番号,氏名,ふりがな,ファイルの名前";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A quote inside is doubled, so say "hi" becomes "say ""hi""", which readCsv turns back.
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
  // A quote left open (a copy torn, or edited by hand): the rows before it still name their pupils.
  std::vector<CsvRow> rows = readCsv(text).rows;
  std::vector<RegisterPupil> pupils;
  // The first row is skipped as the heading, whatever it holds; empty text has no rows and gives
  // no pupils.
  for (size_t r = 1; r < rows.size(); ++r) {
    CsvRow& row = rows[r];
    // Pads a short row with empty fields, so row[3] exists, and drops extra ones.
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
      // Without leading zeros the longer run is the larger number, so 2 precedes 10. Nothing is
      // converted to an integer, so a run of any length cannot overflow.
      if (xv.size() != yv.size()) return xv.size() < yv.size();
      if (xv != yv) return xv < yv;
      i = ie;
      j = je;
      continue;
    }
    // Compared as unsigned, so UTF-8 bytes from 0x80 up sort after ASCII even where char is
    // signed.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // One text has run out: a prefix comes first, and equal texts give false, as sorting requires.
  return a.size() - i < b.size() - j;
}

bool pupilBefore(const RegisterPupil& a, const RegisterPupil& b) {
  if (!a.number.empty() && !b.number.empty() && a.number != b.number) return namedBefore(a.number, b.number);
  // Pupils with a number come before those without.
  if (a.number.empty() != b.number.empty()) return !a.number.empty();
  const std::string& x = a.reading.empty() ? a.name : a.reading;
  const std::string& y = b.reading.empty() ? b.name : b.reading;
  if (x != y) return namedBefore(x, y);
  return namedBefore(a.learner, b.learner);
}
