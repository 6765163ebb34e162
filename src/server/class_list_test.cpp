// The class list from what a teacher types and from a school register's CSV export.
#include "server/class_list.h"

#include <gtest/gtest.h>

#include "host/headless/scratch_directory.h"
#include "machine/sjis.h"

using namespace machine;

namespace {

using Names = std::vector<std::string>;

// Of the ten lines four are taken and three refused. The other three vanish without a message: the
// empty line, TARO as a repeat of taro, and the second やまだ.
TEST(ClassList, TypedNamesAreTrimmedCheckedAndTakenOnce) {
  const CheckedNames checked = checkNames(
      {"  やまだ ", "", "\tすずき\u3000", "taro", "TARO", "やまだ", "12", "José", "a\"b", "たかはしさくらこ"});
  EXPECT_EQ(checked.names, (Names{"やまだ", "すずき", "taro", "12"}));
  ASSERT_EQ(checked.refused.size(), 3u);
  // rfind from position 0 matches only at the start, so the test holds the name in front but
  // leaves the wording of the reason free.
  EXPECT_EQ(checked.refused[0].rfind("José", 0), 0u);
  EXPECT_EQ(checked.refused[1].rfind("a\"b", 0), 0u);
  EXPECT_EQ(checked.refused[2].rfind("たかはしさくらこ", 0), 0u);  // 16 bytes: the field holds 12
}

TEST(ClassList, TheNamesColumnOfARegisterIsFound) {
  struct Case {
    const char* what;
    std::string bytes;
    Names names;
    std::string column;
  };
  const Case cases[] = {
      {"UTF-8 with its mark, a numbers column first",
       "\xEF\xBB\xBF出席番号,氏名,ふりがな\r\n1,山田 花子,やまだ はなこ\r\n2,鈴木一郎,すずき\r\n",
       {"山田 花子", "鈴木一郎"},
       "氏名"},
      {"Shift-JIS",
       std::string(utf8ToSjis("番号,児童名\r\n1,山田\r\n2,\"鈴木,一郎\"\r\n").bytes()),
       {"山田", "鈴木,一郎"},
       "児童名"},
      {"family and given names apart", "番号,姓,名\n1,山田,花子\n2,鈴木,一郎\n", {"山田花子", "鈴木一郎"}, "姓・名"},
      {"no heading", "1,山田\n2,鈴木\n3,田中\n", {"山田", "鈴木", "田中"}, ""},
      {"tab-separated", "番号\t名前\n1\t山田\n", {"山田"}, "名前"},
      {"quotes doubled, blank rows", "氏名\n\"山田 \"\"はな\"\"\"\n\n\n鈴木\n", {"山田 \"はな\"", "鈴木"}, "氏名"},
      {"numbers only", "12\n13\n", {"12", "13"}, ""},
      {"empty", "", {}, ""},
  };
  // The two cases with an empty column differ in their path: "numbers only" falls back to the
  // first column, while "empty" has no rows and returns early. `what` names the case that fails,
  // and the others still run.
  for (const Case& c : cases) {
    const RegisterNames found = registerNames(c.bytes);
    EXPECT_EQ(found.names, c.names) << c.what;
    EXPECT_EQ(found.column, c.column) << c.what;
  }
}

TEST(ClassList, IsKeptAsPlainTextAndReadBack) {
  ScratchDirectory scratch;
  std::string error;
  ASSERT_TRUE(writeClassList(".", {"山田", "12"}, error)) << error;
  EXPECT_EQ(readClassList("."), (Names{"山田", "12"}));
  // A folder that does not exist reads as an empty list, not as an error.
  EXPECT_EQ(readClassList("missing"), Names{});
}

}  // namespace
