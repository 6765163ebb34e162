#include "server/class_list.h"

#include <algorithm>
#include <set>

#include "machine/sjis.h"
#include "program/records/learner.h"
#include "server/folder_file.h"

using namespace machine;

namespace fs = std::filesystem;

namespace {

constexpr size_t LongestListFile = 64 * 1024;

bool isBlank(const std::string& text, size_t at, size_t& width) {
  if (text[at] == ' ' || text[at] == '\t') {
    width = 1;
    return true;
  }
  if (text.compare(at, 3, "\xE3\x80\x80") == 0) {  // the full-width space
    width = 3;
    return true;
  }
  return false;
}

std::string trimmed(const std::string& text) {
  size_t begin = 0, width = 0;
  while (begin < text.size() && isBlank(text, begin, width)) begin += width;
  size_t end = text.size();
  while (end > begin) {
    if (text[end - 1] == ' ' || text[end - 1] == '\t') {
      --end;
    } else if (end - begin >= 3 && text.compare(end - 3, 3, "\xE3\x80\x80") == 0) {
      end -= 3;
    } else {
      break;
    }
  }
  return text.substr(begin, end - begin);
}

bool isValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Why the learner entry would not take the name as it is; empty when it would.
std::string nameProblem(const std::string& name) {
  Text sjis;
  for (const Utf8Character& character : utf8Characters(name)) {
    if (character.sjis.empty() || character.codePoint < 0x20 || character.codePoint == 0x7F)
      return "シフトJISにない文字か制御文字があります";
    sjis += character.sjis;
  }
  if (sjis.size() > LearnerNameLength) return "長すぎます（半角12文字、全角6文字まで）";
  if (const auto sign = characterNoFileNameHolds(learnerField(sjis)))
    return std::string("使えない文字「") + *sign + "」があります";
  return "";
}

std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// CSV as spreadsheets write it: quoted fields with doubled quotes, any line end.
std::vector<std::vector<std::string>> csvRows(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, rowHasContent = false;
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
    } else if (c == '"') {
      quoted = true;
      rowHasContent = true;
    } else if (c == separator) {
      row.push_back(std::move(field));
      field.clear();
      rowHasContent = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (rowHasContent || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
      }
      row.clear();
      field.clear();
      rowHasContent = false;
    } else {
      field += c;
      rowHasContent = true;
    }
  }
  if (rowHasContent || !field.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

int columnHeaded(const std::vector<std::string>& headings, const std::vector<std::string>& wanted) {
  for (const std::string& name : wanted)
    for (size_t c = 0; c < headings.size(); ++c)
      if (upperAscii(trimmed(headings[c])) == name) return static_cast<int>(c);
  return -1;
}

bool onlyDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string cell(const std::vector<std::string>& row, int column) {
  return column >= 0 && static_cast<size_t>(column) < row.size() ? trimmed(row[column]) : "";
}

}  // namespace

std::vector<std::string> textLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(begin, end - begin));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    begin = end + 1;
  }
  return lines;
}

CheckedNames checkNames(const std::vector<std::string>& lines) {
  CheckedNames checked;
  std::set<std::string> seen;
  for (const std::string& line : lines) {
    const std::string name = trimmed(line);
    if (name.empty()) continue;
    if (!isValidUtf8(name)) {
      checked.refused.push_back("（読めない文字）: 文字コードが UTF-8 ではありません");
      continue;
    }
    if (const std::string problem = nameProblem(name); !problem.empty()) {
      checked.refused.push_back(name + ": " + problem);
      continue;
    }
    if (!seen.insert(upperAscii(name)).second) continue;
    if (checked.names.size() == MostNamesOnList) {
      checked.refused.push_back(name + ": 名簿は " + std::to_string(MostNamesOnList) + " 人までです");
      continue;
    }
    checked.names.push_back(name);
  }
  return checked;
}

std::string registerText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (isValidUtf8(bytes)) return std::string(bytes);
  return sjisToUtf8(Text::fromBytes(bytes));
}

RegisterNames registerNames(std::string_view bytes) {
  const std::string text = registerText(bytes);
  const std::string firstLine = textLines(text).front();
  const char separator =
      firstLine.find(',') == std::string::npos && firstLine.find('\t') != std::string::npos ? '\t' : ',';
  const std::vector<std::vector<std::string>> rows = csvRows(text, separator);
  RegisterNames result;
  if (rows.empty()) return result;

  const std::vector<std::string>& headings = rows.front();
  int column = columnHeaded(headings, {"氏名", "名前", "児童氏名", "児童名", "生徒氏名", "生徒名", "なまえ", "NAME"});
  const int family = columnHeaded(headings, {"姓", "氏"});
  const int given = columnHeaded(headings, {"名"});
  const bool joined = column < 0 && family >= 0 && given >= 0;
  const bool headed = column >= 0 || joined;
  const size_t firstRow = headed ? 1 : 0;
  if (!headed) {
    // The first column that holds more than numbers in most rows.
    size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    for (size_t c = 0; c < columns && column < 0; ++c) {
      size_t words = 0;
      for (const auto& row : rows)
        if (const std::string value = cell(row, static_cast<int>(c)); !value.empty() && !onlyDigits(value)) ++words;
      if (words * 2 > rows.size()) column = static_cast<int>(c);
    }
    if (column < 0) column = 0;
  }
  result.column = joined   ? trimmed(headings[family]) + "・" + trimmed(headings[given])
                  : headed ? trimmed(headings[column])
                           : "";
  for (size_t r = firstRow; r < rows.size(); ++r) {
    const std::string name = joined ? cell(rows[r], family) + cell(rows[r], given) : cell(rows[r], column);
    if (!name.empty()) result.names.push_back(name);
  }
  return result;
}

std::vector<std::string> readClassList(const fs::path& classFolder) {
  const std::optional<std::string> bytes = readRegularFile(classFolder / ClassListFileName, LongestListFile);
  return bytes ? checkNames(textLines(registerText(*bytes))).names : std::vector<std::string>{};
}

bool writeClassList(const fs::path& classFolder, const std::vector<std::string>& names, std::string& error) {
  std::string content;
  for (const std::string& name : names) content += name + "\n";
  // Readable by the folder's group, as the pupils' files are.
  return replaceFile(classFolder, ClassListFileName, content, 0664, error);
}
