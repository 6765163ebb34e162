/*
 * Turns typed text or a school's register into a checked class list and keeps it as two files in
 * the class folder. typedPupils and registerNames only split text into rows and leave `learner`
 * empty; checkPupils then cleans the rows and gives each kept pupil a learner field of its own.
 * writeClassList stores the result and readClassList brings it back. That list can go into
 * checkPupils as `before`, so that a pupil keeps the learner field, and with it the files named
 * after it, when the list is edited.
 */
#include "server/class_list.h"

#include <algorithm>
#include <set>

#include "files/csv_reader.h"
#include "files/learner_field.h"
#include "machine/sjis.h"
#include "machine/utf8.h"
#include "server/folder_file.h"

using namespace machine;

namespace fs = std::filesystem;

namespace {

constexpr size_t LongestListFile = 64 * 1024;
constexpr size_t LongestRegisterFile = 256 * 1024;
constexpr size_t LongestNumber = 6;
constexpr size_t LongestText = 96;  // bytes of a name or a reading: 32 full-width characters

// `width` is set only when the answer is true; callers step on by it, since a blank may be one
// byte or three.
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

std::string withoutOuterBlanks(const std::string& text) {
  size_t begin = 0, width = 0;
  while (begin < text.size() && isBlank(text, begin, width)) begin += width;
  size_t end = text.size();
  // Going backwards, the three bytes are compared as one, and only if that many are left after
  // `begin`. Text of blanks alone ends with begin == end and gives an empty string.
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

// Why the learner entry would not take the name as it is; empty when it would.
std::string nameProblem(const std::string& name) {
  Text sjis;
  for (const Utf8Character& character : utf8Characters(name)) {
    if (character.sjis.empty() || character.codePoint < 0x20 || character.codePoint == 0x7F)
      return "シフトJISにない文字か制御文字があります";
    sjis += character.sjis;
  }
  // Counted in Shift-JIS bytes, not UTF-8 ones: さとう is 6 here, though 9 in UTF-8.
  if (sjis.size() > LearnerNameLength) return "長すぎます（半角12文字、全角6文字まで）";
  if (const auto sign = characterNoFileNameHolds(learnerField(sjis)))
    return std::string("使えない文字「") + *sign + "」があります";
  return "";
}

// Works byte by byte because the bytes of a multi-byte UTF-8 character are all 0x80 or above and
// cannot be taken for a to z.
std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The order of `wanted` decides, not that of the columns: with the headings 名前,氏名 and 氏名 wanted
// first, the answer is 1. Wanted names must have their ASCII letters in upper case, as only the
// heading is converted.
int columnHeaded(const std::vector<std::string>& headings, const std::vector<std::string>& wanted) {
  for (const std::string& name : wanted)
    for (size_t c = 0; c < headings.size(); ++c)
      if (upperAscii(withoutOuterBlanks(headings[c])) == name) return static_cast<int>(c);
  return -1;
}

bool onlyDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A column of -1 (heading not found) or a row too short gives an empty cell, so callers need not
// check either.
std::string cell(const std::vector<std::string>& row, int column) {
  return column >= 0 && static_cast<size_t>(column) < row.size() ? withoutOuterBlanks(row[column]) : "";
}

std::vector<std::string> textLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  // Text that ends in a line break gives one more, empty line: "12\n" becomes "12" and "".
  // readClassList skips empty lines.
  while (begin <= text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(begin, end - begin));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    begin = end + 1;
  }
  return lines;
}

// The name without its blanks: the learner field it gives.
std::string withoutBlanks(const std::string& name) {
  std::string out;
  size_t width = 0;
  for (size_t i = 0; i < name.size(); i += width)
    if (!isBlank(name, i, width)) {
      width = 1;
      out += name[i];
    }
  return out;
}

// Full-width digits as ASCII ones: registers write 出席番号 either way.
std::string numberOf(const std::string& text) {
  // "１２" and "12" both give "12", with leading zeros kept, so "07" and "7" stay different numbers.
  // One other character, as in "12番", or a seventh digit makes the whole text no number.
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits += text[i];
    } else if (text.compare(i, 2, "\xEF\xBC") == 0 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 2]) >= 0x90 && static_cast<unsigned char>(text[i + 2]) <= 0x99) {
      digits += static_cast<char>('0' + static_cast<unsigned char>(text[i + 2]) - 0x90);
      i += 2;
    } else {
      return "";
    }
  }
  return digits.size() <= LongestNumber ? digits : "";
}

// Why a register's text cannot be kept; empty when it can.
std::string textProblem(const std::string& text) {
  if (!isValidUtf8(text)) return "読めない文字があります";
  if (text.size() > LongestText) return "長すぎます";
  // The cast matters: where char is signed, the bytes of Japanese text are negative and would pass
  // for control characters.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "制御文字があります";
  return "";
}

std::string shownName(const RegisterPupil& pupil) {
  return pupil.number.empty() ? pupil.name : pupil.number + " " + pupil.name;
}

}  // namespace

// Rows are taken in order, and each gets the first learner field still free: the one it had in
// `before`, then its name without blanks, then its number. With 佐藤 as number 3 and another 佐藤 as
// number 9, both new, the first gets "佐藤" and the second "9". Rows without a name and repeated
// rows are dropped silently; others that cannot be kept are reported in `refused`.
CheckedPupils checkPupils(const std::vector<RegisterPupil>& given, const std::vector<RegisterPupil>& before) {
  CheckedPupils checked;
  std::set<std::string> fields;
  for (const RegisterPupil& raw : given) {
    RegisterPupil pupil{numberOf(withoutOuterBlanks(raw.number)), withoutOuterBlanks(raw.name),
                        withoutOuterBlanks(raw.reading), ""};
    if (pupil.name.empty()) continue;
    // Tested apart from textProblem below, whose message quotes the name: unreadable bytes must
    // not get into it.
    if (!isValidUtf8(pupil.name)) {
      checked.refused.push_back("（読めない名前）: 読めない文字があります");
      continue;
    }
    if (std::string problem = textProblem(pupil.name) + textProblem(pupil.reading); !problem.empty()) {
      checked.refused.push_back(pupil.name + ": " + problem);
      continue;
    }
    // The number is part of the comparison: the same name under two numbers is two pupils, while
    // the same name twice without a number is one.
    const bool again = std::any_of(checked.pupils.begin(), checked.pupils.end(), [&](const RegisterPupil& p) {
      return p.number == pupil.number && upperAscii(p.name) == upperAscii(pupil.name);
    });
    if (again) continue;
    // The same pupil as before: the same name, blanks aside, and the same number
    // (or none before: a list of names alone given its numbers now).
    for (const RegisterPupil& old : before)
      if (pupil.learner.empty() && withoutBlanks(old.name) == withoutBlanks(pupil.name) &&
          (old.number.empty() || old.number == pupil.number) && !fields.count(upperAscii(old.learner)))
        pupil.learner = old.learner;
    const std::string compact = withoutBlanks(pupil.name);
    const std::string problem = nameProblem(compact);
    if (pupil.learner.empty() && problem.empty() && !fields.count(upperAscii(compact))) pupil.learner = compact;
    // The number can be taken too, by a pupil whose name is those digits, so it is checked like a
    // name.
    if (pupil.learner.empty() && !pupil.number.empty() && !fields.count(pupil.number)) {
      pupil.learner = pupil.number;
    }
    if (pupil.learner.empty()) {
      checked.refused.push_back(pupil.name + ": " +
                                (problem.empty() ? "同じ名前の児童がいます（出席番号があれば、それで分けます）"
                                                 : problem + "（出席番号があれば、それでファイルを作ります）"));
      continue;
    }
    if (checked.pupils.size() == MostNamesOnList) {
      checked.refused.push_back(pupil.name + ": 名簿は " + std::to_string(MostNamesOnList) + " 人までです");
      continue;
    }
    // Only a kept pupil reserves a field; a refused row leaves it free for later ones. Upper case
    // is used because the file names are upper-cased: "Taro" and "TARO" would share a file.
    fields.insert(upperAscii(pupil.learner));
    checked.pupils.push_back(std::move(pupil));
  }
  checked.byNumber = pupilsByNumber(checked.pupils);
  return checked;
}

std::vector<std::string> pupilsByNumber(const std::vector<RegisterPupil>& pupils) {
  std::vector<std::string> lines;
  for (const RegisterPupil& pupil : pupils) {
    const std::string compact = withoutBlanks(pupil.name);
    // Works from the finished list alone: a field equal to the number, under a name that is not
    // that number, shows that the number stood in for the name.
    if (pupil.number.empty() || pupil.learner != pupil.number || compact == pupil.number) continue;
    const std::string problem = nameProblem(compact);
    lines.push_back(shownName(pupil) + ": " +
                    (problem.empty() ? std::string("同じ名前の児童がいるので")
                                     : "名前がファイルの名前に入らないので（" + problem + "）") +
                    "、出席番号「" + pupil.number + "」でファイルを作ります");
  }
  return lines;
}

std::vector<RegisterPupil> typedPupils(std::string_view text, std::string& problem) {
  std::vector<RegisterPupil> pupils;
  // One tab anywhere makes the tab the separator for the whole text.
  CsvText read = readCsv(text, text.find('\t') != std::string_view::npos ? '\t' : ',');
  problem = read.problem;
  if (!problem.empty()) return pupils;
  for (CsvRow& row : read.rows) {
    if (row.size() == 1) {
      pupils.push_back({"", row[0], "", ""});
    } else if (row.size() == 2) {
      // The first of two cells decides: "12,佐藤" is number and name, "佐藤,さとう" is name and reading.
      // Seven digits are no number, so "1234567,佐藤" takes the digits as the name.
      const bool numbered = !numberOf(withoutOuterBlanks(row[0])).empty();
      pupils.push_back(numbered ? RegisterPupil{row[0], row[1], "", ""} : RegisterPupil{"", row[0], row[1], ""});
    } else {
      pupils.push_back({row[0], row[1], row[2], ""});
    }
  }
  return pupils;
}

std::string typedText(const std::vector<RegisterPupil>& pupils) {
  std::string text;
  for (const RegisterPupil& p : pupils) {
    // Written so that typedPupils reads the same columns back: a reading without a number still
    // gets three cells, the first one empty. The learner field is not written; checkPupils finds
    // it again through `before`.
    std::string line = p.number.empty() && p.reading.empty() ? csvField(p.name)
                       : p.reading.empty()                   ? csvField(p.number) + "," + csvField(p.name)
                                           : csvField(p.number) + "," + csvField(p.name) + "," + csvField(p.reading);
    text += line + "\n";
  }
  return text;
}

std::string registerText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // UTF-8 is tried first because Japanese text in Shift-JIS is seldom valid UTF-8, while Shift-JIS
  // has no such telling check. Plain ASCII comes out the same either way.
  if (isValidUtf8(bytes)) return std::string(bytes);
  return sjisToUtf8(Text::fromBytes(bytes));
}

RegisterNames registerNames(std::string_view bytes) {
  const std::string text = registerText(bytes);
  const size_t lineEnd = text.find_first_of("\r\n");
  const std::string firstLine = text.substr(0, lineEnd);
  // Only the first line is asked, and a comma in it wins over a tab.
  const char separator =
      firstLine.find(',') == std::string::npos && firstLine.find('\t') != std::string::npos ? '\t' : ',';
  const CsvText read = readCsv(text, separator);
  const std::vector<CsvRow>& rows = read.rows;
  RegisterNames result;
  result.problem = read.problem;
  if (rows.empty() || !result.problem.empty()) return result;

  const std::vector<std::string>& headings = rows.front();
  int column = columnHeaded(headings, {"氏名", "名前", "児童氏名", "児童名", "生徒氏名", "生徒名", "なまえ", "NAME"});
  const int family = columnHeaded(headings, {"姓", "氏"});
  const int given = columnHeaded(headings, {"名"});
  const int number = columnHeaded(headings, {"出席番号", "番号", "NO", "NO.", "出席NO", "出席NO."});
  const int reading = columnHeaded(headings, {"ふりがな", "フリガナ", "よみがな", "ヨミガナ", "よみ", "ヨミ", "読み",
                                              "かな", "カナ", "氏名かな", "氏名カナ", "氏名ふりがな", "氏名フリガナ"});
  // Family and given name are joined only when no column holds the whole name.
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
      // More than half is needed: for the rows "1,佐藤" and "2,鈴木", column 0 has no words and column
      // 1 has two (4 > 2), so column 1 is taken. If no column passes, the first one is used.
      if (words * 2 > rows.size()) column = static_cast<int>(c);
    }
    if (column < 0) column = 0;
  }
  // Stays empty when no name heading was recognised; the first row is then read as a pupil.
  result.column = joined   ? withoutOuterBlanks(headings[family]) + "・" + withoutOuterBlanks(headings[given])
                  : headed ? withoutOuterBlanks(headings[column])
                           : "";
  for (size_t r = firstRow; r < rows.size(); ++r) {
    // A missing half leaves the full-width space at one end, or alone when both are missing;
    // trimming removes it, and a row left empty is skipped.
    const std::string name = joined ? cell(rows[r], family) + "\u3000" + cell(rows[r], given) : cell(rows[r], column);
    if (withoutOuterBlanks(name).empty()) continue;
    result.pupils.push_back(
        {headed ? cell(rows[r], number) : "", withoutOuterBlanks(name), headed ? cell(rows[r], reading) : "", ""});
  }
  return result;
}

std::vector<RegisterPupil> readClassList(const fs::path& classFolder) {
  const std::optional<std::string> list = readRegularFile(classFolder / ClassListFileName, LongestListFile);
  // Without the list there are no pupils, even if a register is there; without the register the
  // list still reads, as names alone.
  if (!list) return {};
  const std::optional<std::string> kept = readRegularFile(classFolder / ClassRegisterFileName, LongestRegisterFile);
  const std::vector<RegisterPupil> register_ = kept ? parseClassRegister(*kept) : std::vector<RegisterPupil>{};
  // The list decides who is on it and in which order (an older server may
  // have written it since); the register adds what it knows of each.
  std::vector<RegisterPupil> pupils;
  std::set<std::string> seen;
  for (const std::string& line : textLines(registerText(*list))) {
    const std::string field = withoutOuterBlanks(line);
    // The order of the tests matters: a line the learner entry would refuse never gets into
    // `seen`. Of lines differing only in ASCII case, the first one stays.
    if (field.empty() || !nameProblem(field).empty() || !seen.insert(upperAscii(field)).second) continue;
    const auto known =
        std::find_if(register_.begin(), register_.end(), [&](const RegisterPupil& p) { return p.learner == field; });
    pupils.push_back(known != register_.end() ? *known : RegisterPupil{"", field, "", field});
    if (pupils.size() == MostNamesOnList) break;
  }
  return pupils;
}

bool writeClassList(const fs::path& classFolder, const std::vector<RegisterPupil>& pupils, std::string& error) {
  // One learner field a line, in the order given. Pupils should come from checkPupils, since
  // readClassList drops empty, repeated or unusable fields. If writing the register fails, the
  // list is not touched.
  std::string list;
  for (const RegisterPupil& pupil : pupils) list += pupil.learner + "\n";
  // The register first: a list written without it still reads, as names alone.
  // Both readable by the folder's group, as the pupils' files are.
  return replaceFile(classFolder, ClassRegisterFileName, classRegisterText(pupils), 0664, error) &&
         replaceFile(classFolder, ClassListFileName, list, 0664, error);
}
