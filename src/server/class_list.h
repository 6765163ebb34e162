// The class list: the class's pupils, one name a line in a UTF-8 text file of
// the class folder, typed by the teacher or taken from a CSV export of the
// school's register. Every name on it is one the learner entry takes as it is
// (it fits the 12-byte field, no character a file name cannot hold), so a
// tapped name and a typed one name the same files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* ClassListFileName = "class-list.txt";
constexpr size_t MostNamesOnList = 300;

struct CheckedNames {
  std::vector<std::string> names;    // UTF-8, in their order, each once
  std::vector<std::string> refused;  // each a line in Japanese: the name and why
};
// Blanks around a name and empty lines are dropped, and so is a name met
// before (a to z counting as A to Z, as the file names do).
CheckedNames checkNames(const std::vector<std::string>& lines);
std::vector<std::string> textLines(std::string_view text);

// A register's text in UTF-8: UTF-8 with or without its byte order mark, else Shift-JIS.
std::string registerText(std::string_view bytes);
struct RegisterNames {
  std::vector<std::string> names;  // not checked yet
  std::string column;              // the heading of the column taken, empty when the file has none
};
// The names column of a CSV (or tab-separated) export: the one headed 氏名,
// 名前 or the like, 姓 and 名 joined when they stand apart, else the first
// column that holds more than numbers.
RegisterNames registerNames(std::string_view bytes);

// The list as kept; empty when there is none.
std::vector<std::string> readClassList(const std::filesystem::path& classFolder);
// Replaces the list at one stroke. False with the reason in `error`.
bool writeClassList(const std::filesystem::path& classFolder, const std::vector<std::string>& names,
                    std::string& error);
