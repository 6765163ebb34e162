// The class register a class folder keeps beside its class list: each pupil's
// 出席番号, full name and reading as the school's register has them, with the
// learner field their files use. The class list itself (one learner field a
// line) stays as older servers read it; the register only adds to it. Both the
// class server and the teacher's report read it, for the names and the order
// they show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* ClassRegisterFileName = "class-register.csv";

struct RegisterPupil {
  std::string number;   // 出席番号, digits; may be empty
  std::string name;     // as the register writes it, blanks between 姓 and 名 kept
  std::string reading;  // ふりがな; may be empty
  std::string learner;  // the learner field of the pupil's files
};

// One CSV field, quoted when it must be.
std::string csvField(const std::string& text);

// The register's file: a heading row, then a row a pupil in the list's order.
std::string classRegisterText(const std::vector<RegisterPupil>& pupils);
// What such a file holds; rows without a learner field are left out.
std::vector<RegisterPupil> parseClassRegister(std::string_view text);

// The order of a class register: by 出席番号 when both have one, else by
// reading (the name when there is none), numbers in text by their value.
bool pupilBefore(const RegisterPupil& a, const RegisterPupil& b);
// Text in the order a class list has it: digit runs by their value, so 2 comes before 10.
bool namedBefore(const std::string& a, const std::string& b);
