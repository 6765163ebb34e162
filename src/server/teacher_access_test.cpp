// What a new teacher password must be: long enough in characters (a Japanese
// password is as good as a Latin one of as many letters), within the bytes a
// sign-in form sends, and only what a browser can type back.
#include "server/teacher_access.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordProblem, CountsCharactersAndTakesOnlyWhatABrowserCanType) {
  const std::string kana = "さくらもみじ";  // six characters, eighteen bytes
  struct Case {
    const char* what;
    std::string password;
    bool takes;
  } cases[] = {
      {"seven letters", "sakura7", false},
      {"eight letters", "sakura-8", true},
      {"seven kana in twenty-one bytes", kana + "ふ", false},
      {"eight kana", kana + "ふじ", true},
      {"128 bytes", std::string(128, 'a'), true},
      {"129 bytes", std::string(129, 'a'), false},
      {"a control character", "sakura\t2024", false},
      {"DEL",
       "sakura\x7f"
       "2024",
       false},
      {"a byte that is no UTF-8",
       "sakura-\xff"
       "2024",
       false},
      {"a cut character", "sakura-2024\xe3\x81", false},
      {"an overlong slash",
       "sakura-\xc0\xaf"
       "2024",
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(passwordProblem(c.password).empty(), c.takes) << c.what;
}

}  // namespace
