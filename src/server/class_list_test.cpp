// The class list from what a teacher types and from a school register's CSV
// export: what the register holds kept, each pupil given a learner field that
// fits the drill's, and the list readable by servers that know names alone.
#include "server/class_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/headless/scratch_directory.h"
#include "machine/sjis.h"
#include "test_support/file_bytes.h"

using namespace machine;

namespace {

using Names = std::vector<std::string>;

std::vector<std::string> namesOf(const std::vector<RegisterPupil>& pupils) {
  std::vector<std::string> names;
  for (const RegisterPupil& p : pupils) names.push_back(p.name);
  return names;
}

std::vector<std::string> learnersOf(const std::vector<RegisterPupil>& pupils) {
  std::vector<std::string> names;
  for (const RegisterPupil& p : pupils) names.push_back(p.learner);
  return names;
}

TEST(ClassList, EachPupilGetsALearnerFieldThatFitsTheDrill) {
  struct Case {
    const char* what;
    RegisterPupil given;
    std::string learner;  // empty: refused
    bool byNumber;
  };
  const Case cases[] = {
      {"a short name", {"", "やまだ", "", ""}, "やまだ", false},
      {"blanks around it dropped", {"", "\tすずき\u3000 ", "", ""}, "すずき", false},
      {"the full-width space between 姓 and 名", {"3", "山田\u3000花子", "やまだ はなこ", ""}, "山田花子", false},
      {"exactly 12 bytes", {"", "たかはしさく", "", ""}, "たかはしさく", false},
      {"12 half-width characters", {"", "ABCDEFGHIJKL", "", ""}, "ABCDEFGHIJKL", false},
      {"seven full-width characters, with a number", {"12", "長谷川\u3000さくら子", "", ""}, "12", true},
      {"full-width digits as the number", {"１２", "長谷川\u3000さくら子", "", ""}, "12", true},
      {"seven full-width characters, no number", {"", "長谷川さくら子", "", ""}, "", false},
      {"a character no file name holds, with a number", {"7", "a\"b", "", ""}, "7", true},
      {"not in Shift-JIS, no number", {"", "José", "", ""}, "", false},
      {"a number alone as a name", {"", "12", "", ""}, "12", false},
  };
  for (const Case& c : cases) {
    const CheckedPupils checked = checkPupils({c.given});
    if (c.learner.empty()) {
      EXPECT_TRUE(checked.pupils.empty()) << c.what;
      EXPECT_EQ(checked.refused.size(), 1u) << c.what;
      continue;
    }
    ASSERT_EQ(checked.pupils.size(), 1u) << c.what << ": " << (checked.refused.empty() ? "" : checked.refused[0]);
    EXPECT_EQ(checked.pupils[0].learner, c.learner) << c.what;
    EXPECT_EQ(checked.byNumber.size(), c.byNumber ? 1u : 0u) << c.what;
  }
  // The register's own name is kept as it is written.
  EXPECT_EQ(checkPupils({{"3", "山田\u3000花子", "やまだ はなこ", ""}}).pupils[0].name, "山田\u3000花子");
}

TEST(ClassList, PupilsMetTwiceAreTakenOnceAndNamesakesParted) {
  const CheckedPupils checked = checkPupils({{"1", "taro", "", ""},
                                             {"1", "TARO", "", ""},  // the same pupil again
                                             {"2", "山田 一郎", "", ""},
                                             {"3", "山田一郎", "", ""},  // another pupil of the same name
                                             {"", "山田一郎", "", ""}});
  EXPECT_EQ(learnersOf(checked.pupils), (Names{"taro", "山田一郎", "3"}));
  EXPECT_EQ(checked.byNumber.size(), 1u);
  EXPECT_EQ(checked.refused.size(), 1u);  // no number to tell it apart
}

TEST(ClassList, SavingAgainKeepsEachPupilsFiles) {
  // A pupil listed before by the number keeps it even when the name would fit now.
  const std::vector<RegisterPupil> before = {{"4", "山田花子", "", "4"}};
  const CheckedPupils checked = checkPupils({{"4", "山田花子", "", ""}, {"5", "鈴木", "", ""}}, before);
  EXPECT_EQ(learnersOf(checked.pupils), (Names{"4", "鈴木"}));
  // A list of names alone, as older servers kept it ("山田 花子" with its blank), then the register read in.
  const std::vector<RegisterPupil> names = {{"", "山田 花子", "", "山田 花子"}, {"", "鈴木", "", "鈴木"}};
  const CheckedPupils numbered = checkPupils({{"1", "山田\u3000花子", "やまだ", ""}, {"2", "鈴木", "", ""}}, names);
  EXPECT_EQ(learnersOf(numbered.pupils), (Names{"山田 花子", "鈴木"}));
  EXPECT_EQ(numbered.pupils[0].name, "山田\u3000花子");
}

TEST(ClassList, TheTypedListReadsNumbersNamesAndReadings) {
  std::string problem;
  const std::vector<RegisterPupil> typed =
      typedPupils("1,山田　花子,やまだ はなこ\n鈴木,すずき\n3,田中\nさとう\n\n\"佐々木, 健\",ささき\n", problem);
  EXPECT_EQ(problem, "");
  ASSERT_EQ(typed.size(), 5u);
  EXPECT_EQ(typed[0].number, "1");
  EXPECT_EQ(typed[0].reading, "やまだ はなこ");
  EXPECT_EQ(typed[1].reading, "すずき");
  EXPECT_EQ(typed[2].number, "3");
  EXPECT_EQ(typed[3].name, "さとう");
  EXPECT_EQ(typed[4].name, "佐々木, 健");
  // Written back as typed, read again alike.
  const std::vector<RegisterPupil> again = typedPupils(typedText(typed), problem);
  EXPECT_EQ(namesOf(again), namesOf(typed));
  EXPECT_EQ(again[4].reading, "ささき");
}

TEST(ClassList, TheColumnsOfARegisterAreFound) {
  struct Case {
    const char* what;
    std::string bytes;
    Names names;
    std::string column;
    std::string firstNumber, firstReading;
  };
  const Case cases[] = {
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF氏名,出席番号,ふりがな\r\n山田 花子,1,やまだ はなこ\r\n鈴木一郎,2,すずき\r\n",
       {"山田 花子", "鈴木一郎"},
       "氏名",
       "1",
       "やまだ はなこ"},
      {"Shift-JIS",
       std::string(utf8ToSjis("番号,児童名,フリガナ\r\n1,髙橋,タカハシ\r\n2,\"鈴木,一郎\",スズキ\r\n").bytes()),
       {"髙橋", "鈴木,一郎"},
       "児童名",
       "1",
       "タカハシ"},
      {"family and given names apart",
       "番号,姓,名\n1,山田,花子\n2,鈴木,一郎\n",
       {"山田\u3000花子", "鈴木\u3000一郎"},
       "姓・名",
       "1",
       ""},
      {"no heading", "1,山田\n2,鈴木\n3,田中\n", {"山田", "鈴木", "田中"}, "", "", ""},
      {"tab-separated", "番号\t名前\n1\t山田\n", {"山田"}, "名前", "1", ""},
      {"quotes doubled, blank rows",
       "氏名\n\"山田 \"\"はな\"\"\"\n\n\n鈴木\n",
       {"山田 \"はな\"", "鈴木"},
       "氏名",
       "",
       ""},
      {"a stray quote inside a field", "氏名\n山\"田\n佐藤\n", {"山\"田", "佐藤"}, "氏名", "", ""},
      {"numbers only", "12\n13\n", {"12", "13"}, "", "", ""},
      {"empty", "", {}, "", "", ""},
  };
  for (const Case& c : cases) {
    const RegisterNames found = registerNames(c.bytes);
    EXPECT_EQ(namesOf(found.pupils), c.names) << c.what;
    EXPECT_EQ(found.column, c.column) << c.what;
    EXPECT_EQ(found.problem, "") << c.what;
    if (!found.pupils.empty()) {
      EXPECT_EQ(found.pupils[0].number, c.firstNumber) << c.what;
      EXPECT_EQ(found.pupils[0].reading, c.firstReading) << c.what;
    }
  }
}

// A quote that never closes would make one name of every row after it: the
// register and the typed list are refused with the line, nothing taken.
TEST(ClassList, AQuoteLeftOpenIsToldNotTaken) {
  const RegisterNames found = registerNames("氏名,番号\n山田,1\n\"佐藤,2\n田中,3\n");
  EXPECT_EQ(found.pupils.size(), 0u);
  EXPECT_NE(found.problem.find("3行目"), std::string::npos) << found.problem;
  std::string problem;
  EXPECT_EQ(typedPupils("山田\n\"佐藤\n田中\n", problem).size(), 0u);
  EXPECT_NE(problem.find("2行目"), std::string::npos) << problem;
}

TEST(ClassList, IsKeptForNewerAndOlderServersAlike) {
  ScratchDirectory scratch;
  const CheckedPupils checked =
      checkPupils({{"2", "長谷川\u3000さくら子", "はせがわ さくらこ", ""}, {"1", "山田", "", ""}});
  std::string error;
  ASSERT_TRUE(writeClassList(".", checked.pupils, error)) << error;
  // What an older server reads: the learner fields, one a line.
  EXPECT_EQ(readFile(ClassListFileName), "2\n山田\n");
  const std::vector<RegisterPupil> read = readClassList(".");
  EXPECT_EQ(namesOf(read), (Names{"長谷川\u3000さくら子", "山田"}));
  EXPECT_EQ(read[0].reading, "はせがわ さくらこ");
  EXPECT_EQ(learnersOf(read), (Names{"2", "山田"}));

  // An older server saved the list since: its names count, the register adds what it knows.
  std::ofstream(ClassListFileName) << "山田\n田中\n";
  EXPECT_EQ(namesOf(readClassList(".")), (Names{"山田", "田中"}));
  // A list written with a mark, as some editors do.
  std::ofstream(ClassListFileName) << "\xEF\xBB\xBF山田\n";
  EXPECT_EQ(learnersOf(readClassList(".")), (Names{"山田"}));
  EXPECT_TRUE(readClassList("missing").empty());
}

TEST(ClassRegister, OrdersByNumberElseByReading) {
  std::vector<RegisterPupil> pupils = {
      {"", "渡辺", "わたなべ", "渡辺"}, {"", "青木", "あおき", "青木"}, {"10", "大野", "おおの", "大野"},
      {"2", "田中", "たなか", "田中"},  {"", "井上", "", "井上"},
  };
  std::sort(pupils.begin(), pupils.end(), pupilBefore);
  // Kana readings in the kana's order, not the characters' codes.
  EXPECT_EQ(namesOf(pupils), (Names{"田中", "大野", "青木", "渡辺", "井上"}));
}

}  // namespace
