// The class list: the class's pupils as the school's register has them
// (出席番号, the full name, its reading), typed by the teacher or taken from
// a CSV export of the register, each with the learner field their files use.
// That field is the name without its blanks when it fits the drill's 12-byte
// field and holds only what a file name can, else the pupil's 出席番号; so a
// tapped name and a typed one name the same files.
//
// Kept in two files of the class folder: class-list.txt, one learner field a
// line in UTF-8 as older servers read and write it, and the register beside it
// (files/class_register.h) with the rest.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/class_register.h"

constexpr const char* ClassListFileName = "class-list.txt";
constexpr size_t MostNamesOnList = 300;

struct CheckedPupils {
  std::vector<RegisterPupil> pupils;  // in their order, each once
  std::vector<std::string> refused;   // each a line in Japanese: the name and why
  std::vector<std::string> byNumber;  // each a line in Japanese: whose files go by their number
};
// Blanks around each part are dropped, and so is a pupil met before. A learner
// field the list held before for the same pupil (the name, blanks aside, and the
// number, or none before) is kept, so that saving the list again, or reading the
// register into a list of names alone, never moves a pupil to new files.
CheckedPupils checkPupils(const std::vector<RegisterPupil>& given, const std::vector<RegisterPupil>& before = {});

// Whose files go by their 出席番号, and why: a line in Japanese each.
std::vector<std::string> pupilsByNumber(const std::vector<RegisterPupil>& pupils);

// The list as the teacher's form has it: a pupil a line, "出席番号,氏名,ふりがな",
// the number and the reading optional (a line of one field is a name). None,
// with what is wrong in `problem` (Japanese), when a quote is left open.
std::vector<RegisterPupil> typedPupils(std::string_view text, std::string& problem);
std::string typedText(const std::vector<RegisterPupil>& pupils);

// A register's text in UTF-8: UTF-8 with or without its byte order mark, else Shift-JIS.
std::string registerText(std::string_view bytes);
struct RegisterNames {
  std::vector<RegisterPupil> pupils;  // not checked yet; no learner field
  std::string column;                 // the heading of the names column, empty when the file has none
  std::string problem;                // why none are read (Japanese): a quote left open; empty when none
};
// The pupils of a CSV (or tab-separated) export: the names column headed 氏名,
// 名前 or the like, 姓 and 名 joined by a full-width space when they stand
// apart, else the first column that holds more than numbers; 出席番号 and
// ふりがな from the columns so headed.
RegisterNames registerNames(std::string_view bytes);

// The list as kept, in its order; empty when there is none.
std::vector<RegisterPupil> readClassList(const std::filesystem::path& classFolder);
// Replaces the list and its register. False with the reason in `error`.
bool writeClassList(const std::filesystem::path& classFolder, const std::vector<RegisterPupil>& pupils,
                    std::string& error);
