// What a teacher sets on the class's portal page, over real class folders:
// the class's portal id and a pupil's sourcedId set and undone, refused with
// a line that says why when malformed or another class's, the register's own
// entries left to the register.
#include "server/teacher_roster.h"

#include <gtest/gtest.h>

#include "host/headless/scratch_directory.h"
#include "server/class_list.h"
#include "server/class_roster.h"

namespace fs = std::filesystem;

namespace {

// ClassOne and ClassTwo are in the two classes' rosters from the start, as are Hanako in 3-1 and
// Jiro in 3-2. Portal and Taro are in neither until the test adds them.
const std::string ClassOne = "c1000000-0000-4000-8000-000000000001";
const std::string ClassTwo = "c2000000-0000-4000-8000-000000000002";
const std::string Portal = "c3000000-0000-4000-8000-00000000000a";
const std::string Taro = "a0000000-0000-4000-8000-000000000001";
const std::string Hanako = "a0000000-0000-4000-8000-000000000002";
const std::string Jiro = "a0000000-0000-4000-8000-000000000003";

using Outcome = RosterChange::Outcome;

// Runs the changes one after another on the same files, then reads the rosters back from disk,
// undoes the two accepted changes and compares with the start. The order of the cases matters.
TEST(TeacherRoster, SetsAndUndoesWhatTheRegisterLacksAndRefusesWhatIsWrong) {
  ScratchDirectory scratch;
  const fs::path data = scratch.path();
  fs::create_directories(data / "3-1");
  fs::create_directories(data / "3-2");
  std::string error;
  // Both pupils are on the class list, but the roster below knows only Hanako. Taro's missing
  // entry is the gap the teacher fills.
  ASSERT_TRUE(writeClassList(
      data / "3-1", {{"1", "佐藤 花子", "さとう はなこ", "佐藤花子"}, {"2", "山田 太郎", "", "山田太郎"}}, error));
  ClassRoster one;
  one.classIds = {ClassOne};
  one.pupils = {{Hanako, "佐藤花子", "佐藤 花子", "さとう はなこ"}};
  ASSERT_TRUE(writeClassRoster(data / "3-1", one, error));
  // 3-2 needs no class list here: the search for another class's ids reads rosters.
  ClassRoster two;
  two.classIds = {ClassTwo};
  two.pupils = {{Jiro, "長谷川原", "長谷川原 次郎太", ""}};
  ASSERT_TRUE(writeClassRoster(data / "3-2", two, error));
  // With data set, the search over other classes takes place; the folder is spelled data / id, as
  // that search needs to skip the class itself.
  const ServedClass served{"3-1", data / "3-1", data};

  struct Case {
    const char* what;
    // A function, so that the change runs at its turn in the loop and not while the table is being
    // built.
    std::function<RosterChange()> change;
    Outcome outcome;
    const char* says;
  };
  // "again" relies on the case before it having linked Taro, and the checks after the loop rely on
  // Portal and Taro having been added.
  const Case cases[] = {
      {"a class id of no UUID", [&] { return addPortalClass(served, "3-1"); }, Outcome::Malformed, "形がちがいます"},
      {"another class's id", [&] { return addPortalClass(served, ClassTwo); }, Outcome::Taken, "ほかのクラス（3-2）"},
      {"the register's own", [&] { return addPortalClass(served, ClassOne); }, Outcome::Done, "もうこのクラスのもの"},
      {"a portal class id", [&] { return addPortalClass(served, Portal); }, Outcome::Done,
       "このクラスのものにしました"},
      {"undoing the register's", [&] { return removePortalClass(served, ClassOne); }, Outcome::Malformed, "名簿のほう"},
      {"a pupil's id of no UUID", [&] { return linkPupil(served, "山田太郎", "12345"); }, Outcome::Malformed,
       "形がちがいます"},
      {"no pupil of the list", [&] { return linkPupil(served, "鈴木", Taro); }, Outcome::Malformed, "名簿にいません"},
      {"a pupil of another class", [&] { return linkPupil(served, "山田太郎", Jiro); }, Outcome::Taken,
       "ほかのクラス（3-2）"},
      {"a classmate's id", [&] { return linkPupil(served, "山田太郎", Hanako); }, Outcome::Taken, "佐藤 花子 さん"},
      {"the pupil's id", [&] { return linkPupil(served, "山田太郎", Taro); }, Outcome::Done, "つなぎました"},
      {"again", [&] { return linkPupil(served, "山田太郎", Taro); }, Outcome::Done, "もう 山田 太郎 さん"},
      {"undoing the register's link", [&] { return unlinkPupil(served, Hanako); }, Outcome::Malformed, "名簿のほう"},
  };
  for (const Case& c : cases) {
    const RosterChange change = c.change();
    EXPECT_EQ(change.outcome, c.outcome) << c.what << ": " << change.message;
    // Looks for a telling part of the message, so the rest of its wording may change.
    EXPECT_NE(change.message.find(c.says), std::string::npos) << c.what << ": " << change.message;
  }
  ClassRoster set = readClassRoster(data / "3-1");
  EXPECT_EQ(set.classIds, std::vector<std::string>{ClassOne});
  EXPECT_EQ(set.teacherClassIds, std::vector<std::string>{Portal});
  // An ASSERT, because the next lines dereference what findPupil returns.
  ASSERT_TRUE(findPupil(set, Taro));
  EXPECT_EQ(findPupil(set, Taro)->learner, "山田太郎");
  EXPECT_TRUE(findPupil(set, Taro)->byTeacher);
  EXPECT_FALSE(findPupil(set, Hanako)->byTeacher);
  EXPECT_EQ(readClassRoster(data / "3-2").pupils.size(), 1u) << "another class is never written";

  // Undone, the roster is the register's again.
  EXPECT_EQ(unlinkPupil(served, Taro).outcome, Outcome::Done);
  EXPECT_EQ(removePortalClass(served, Portal).outcome, Outcome::Done);
  // Compared as text with the roster first written, so a leftover entry or mark of the teacher's
  // would show.
  EXPECT_EQ(classRosterText(readClassRoster(data / "3-1")), classRosterText(one));
}

// Parses a roster file's text and writes it again, with the mark in different columns.
TEST(TeacherRoster, TheRosterFileMarksWhatTheTeacherSetAndNothingElse) {
  // A pupil's line has id, learner, name, reading and mark after its first word. Taro's "teacher"
  // stands fourth and is a reading; Hanako's stands fifth, after an empty reading, and is the
  // mark.
  const std::string text = "velkora-roster 1\nclass\t" + ClassOne + "\nclass\t" + Portal + "\tteacher\npupil\t" + Taro +
                           "\tヤマダ\t山田 太郎\tteacher\npupil\t" + Hanako + "\tサトウ\t佐藤 花子\t\tteacher\n";
  const ClassRoster roster = parseClassRoster(text);
  EXPECT_EQ(roster.classIds, std::vector<std::string>{ClassOne});
  EXPECT_EQ(roster.teacherClassIds, std::vector<std::string>{Portal});
  // Stops the test here if the count is wrong, as the lines below index both pupils.
  ASSERT_EQ(roster.pupils.size(), 2u);
  EXPECT_FALSE(roster.pupils[0].byTeacher) << "a reading that is the mark's word is a reading";
  EXPECT_EQ(roster.pupils[0].reading, "teacher");
  EXPECT_TRUE(roster.pupils[1].byTeacher);
  // The round trip must give the same text, the empty reading's tab included.
  EXPECT_EQ(classRosterText(roster), text);
}

// Covers blanks of both widths around an id, full-width characters with a small and a capital
// letter whose case stays, and a name that is no id and comes back unchanged.
TEST(TeacherRoster, TakesAnIdAsAJapaneseKeyboardTypesIt) {
  const struct {
    const char* typed;
    const char* id;
  } cases[] = {
      {"  a0000000-0000-4000-8000-000000000001\u3000", "a0000000-0000-4000-8000-000000000001"},
      {"ａ０００００００－００００－４０００－８０００－００００００００００Ｆ１",
       "a0000000-0000-4000-8000-0000000000F1"},
      {"山田", "山田"},
  };
  for (const auto& c : cases) EXPECT_EQ(typedPortalId(c.typed), c.id) << c.typed;
}

}  // namespace
