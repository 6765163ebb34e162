// A school register's OneRoster bulk set (Japan Profile columns, UTF-8 with
// a byte order mark, in a ZIP as exported) imported into class folders, and
// imported again after a pupil moved class and a name was corrected.
#include "server/roster_import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/headless/scratch_directory.h"
#include "server/class_list.h"
#include "server/class_roster.h"
#include "server/zip_archive.h"
#include "test_support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// Put before the header row of the CSV files built below. A reader that kept these bytes would see
// a first column not called "sourcedId" and would miss it.
const std::string Bom = "\xEF\xBB\xBF";
// The first eight characters matter to the test of the reserved folder name, which expects the
// fallback folder "class-c1000000" to be made from them.
const char* const ClassOne = "c1000000-0000-4000-8000-000000000001";
const char* const ClassTwo = "c2000000-0000-4000-8000-000000000002";
const char* const Taro = "a0000000-0000-4000-8000-000000000001";
const char* const Hanako = "a0000000-0000-4000-8000-000000000002";
const char* const Jiro = "a0000000-0000-4000-8000-000000000003";

// `users` is the mode declared for users.csv; "delta" there makes a set that the reader must
// refuse.
std::string manifest(const std::string& users = "bulk") {
  return Bom +
         "propertyName,value\nmanifest.version,1.0\noneroster.version,1.2\nfile.academicSessions,bulk\n"
         "file.classes,bulk\nfile.enrollments,bulk\nfile.orgs,bulk\nfile.roles,bulk\nfile.users," +
         users + "\n";
}

// Only the first class's code can be changed. The second is "3-2" throughout, so tests can rely on
// that folder name.
std::string classes(const std::string& codeOne = "3-1") {
  return Bom +
         "sourcedId,status,dateLastModified,title,grades,courseSourcedId,classCode,classType,location,schoolSourcedId,"
         "termSourcedIds,subjects,subjectCodes,periods,metadata.jp.specialNeeds\n" +
         ClassOne + ",,2024-04-01T00:00:00Z,3年1組,P3,," + codeOne + ",homeroom,,s1,t1,,,,false\n" + ClassTwo +
         ",,2024-04-01T00:00:00Z,3年2組,P3,,3-2,homeroom,,s1,t1,,,,false\n";
}

// Only Taro's family name varies; his reading and his home class column stay the same. A test that
// moves him therefore does so through the enrollments alone, which is what the import goes by.
std::string users(const std::string& taroFamily) {
  const std::string head =
      "sourcedId,status,dateLastModified,enabledUser,username,userIds,givenName,familyName,middleName,identifier,"
      "email,sms,phone,agentSourcedIds,grades,password,userMasterIdentifier,resourceSourcedIds,preferredGivenName,"
      "preferredMiddleName,preferredFamilyName,primaryOrgSourcedId,pronouns,metadata.jp.kanaGivenName,"
      "metadata.jp.kanaFamilyName,metadata.jp.kanaMiddleName,metadata.jp.homeClass\n";
  auto row = [](const char* id, const std::string& given, const std::string& family, const char* kanaGiven,
                const char* kanaFamily, const char* home) {
    return std::string(id) + ",,2024-04-01T00:00:00Z,true,u,,\"" + given + "\",\"" + family + "\",,,,,,,P3,,,,,,,s1,," +
           kanaGiven + "," + kanaFamily + ",," + home + "\n";
  };
  return Bom + head + row(Taro, "太郎", taroFamily, "たろう", "やまだ", ClassOne) +
         row(Hanako, "花子", "佐藤", "はなこ", "さとう", ClassOne) +
         row(Jiro, "次郎太", "長谷川原", "じろうた", "はせがわら", ClassTwo);
}

// Taro's row comes first but has number 2, and Hanako's has number 1, so a list in the right order
// shows that the pupils were sorted. The last row is a teacher whose id is not in users.csv.
std::string enrollments(const char* taroClass) {
  return Bom +
         "sourcedId,status,dateLastModified,classSourcedId,schoolSourcedId,userSourcedId,role,primary,beginDate,"
         "endDate,metadata.jp.ShussekiNo,metadata.jp.PublicFlg\n" +
         "e1,,2024-04-01T00:00:00Z," + taroClass + ",s1," + Taro + ",student,false,,,2,true\n" +
         "e2,,2024-04-01T00:00:00Z," + ClassOne + ",s1," + Hanako + ",student,false,,,1,true\n" +
         "e3,,2024-04-01T00:00:00Z," + ClassTwo + ",s1," + Jiro + ",student,false,,,1,true\n" +
         "e4,,2024-04-01T00:00:00Z," + ClassOne + ",s1,t0000000-0000-4000-8000-000000000009,teacher,true,,,,true\n";
}

// The bulk set as a ZIP of the register's files.
std::string bulkZip(const std::string& taroFamily, const char* taroClass, const std::string& usersMode = "bulk",
                    const std::string& codeOne = "3-1") {
  std::vector<ZipEntry> entries = {
      zipEntryOf("manifest.csv", manifest(usersMode), 0),
      zipEntryOf(
          "orgs.csv",
          Bom + "sourcedId,status,dateLastModified,name,type,identifier,parentSourcedId\ns1,,,市立第一小学校,school,"
                "B113210000019,\n",
          0),
      zipEntryOf("academicSessions.csv",
                 Bom + "sourcedId,status,dateLastModified,title,type,startDate,endDate,parentSourcedId,schoolYear\nt1,,"
                       ",2024年度,"
                       "schoolYear,2024-04-01,2025-03-31,,2024\n",
                 0),
      zipEntryOf("classes.csv", classes(codeOne), 0),
      zipEntryOf("users.csv", users(taroFamily), 0),
      zipEntryOf("enrollments.csv", enrollments(taroClass), 0),
      zipEntryOf("roles.csv",
                 Bom +
                     "sourcedId,status,dateLastModified,userSourcedId,roleType,role,orgSourcedId,userProfileSourcedId,"
                     "beginDate,endDate\n",
                 0),
  };
  ZipStream zip(std::move(entries));
  std::string bytes(zip.size(), '\0');
  // A read may return fewer bytes than asked for, so it is repeated from where the last one ended
  // until the archive is whole.
  for (uint64_t at = 0; at < bytes.size();) {
    const ssize_t read = zip.read(at, bytes.data() + at, bytes.size() - at);
    if (read <= 0) break;
    at += static_cast<uint64_t>(read);
  }
  return bytes;
}

std::vector<std::string> learnersListed(const fs::path& classFolder) {
  std::vector<std::string> learners;
  for (const RegisterPupil& pupil : readClassList(classFolder)) learners.push_back(pupil.learner);
  return learners;
}

class RosterImportTest : public ::testing::Test {
 protected:
  // Takes a ZIP the full way from file to class folders. If reading or parsing fails, the error
  // comes back in the result and nothing is imported. Calls within one test share the same data
  // folder, so a second call acts as a later import.
  RosterImport import(const std::string& zip) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read back.
    std::ofstream(root / "register.zip", std::ios::binary) << zip;
    std::string error;
    const auto files = readBulkFiles((root / "register.zip").string(), error);
    EXPECT_TRUE(files) << error;
    const auto set = files ? readOneRoster(*files, error) : std::nullopt;
    EXPECT_TRUE(set) << error;
    return set ? importRoster(data, *set) : RosterImport{{}, error};
  }

  ScratchDirectory scratch;
  fs::path root = scratch.path();
  // Built from `root`, which is built from `scratch`. Members are initialized in the order they
  // are declared, so these three must stay in this order.
  fs::path data = [this] {
    fs::create_directories(root / "data");
    return root / "data";
  }();
};

TEST_F(RosterImportTest, EachClassGetsItsFolderRosterAndList) {
  // The data folder is empty here, so both class folders are made and the three pupils count as
  // added.
  const RosterImport done = import(bulkZip("山田", ClassOne));
  ASSERT_EQ(done.error, "");
  EXPECT_EQ(done.lines,
            (std::vector<std::string>{
                "3-1（3年1組）: 2 人、クラスのフォルダーを作りました", "3-1: 加わった児童: 佐藤 花子、山田 太郎",
                "3-2（3年2組）: 1 人、クラスのフォルダーを作りました", "3-2: 加わった児童: 長谷川原 次郎太"}));
  // In the order of 出席番号; a name longer than the learner field's 12 bytes (and its reading) goes by the family
  // name.
  EXPECT_EQ(learnersListed(data / "3-1"), (std::vector<std::string>{"佐藤花子", "山田太郎"}));
  EXPECT_EQ(learnersListed(data / "3-2"), (std::vector<std::string>{"長谷川原"}));
  const ClassRoster roster = readClassRoster(data / "3-1");
  EXPECT_EQ(roster.classIds, (std::vector<std::string>{ClassOne}));
  ASSERT_TRUE(findPupil(roster, Taro));
  EXPECT_EQ(findPupil(roster, Taro)->name, "山田 太郎");
  EXPECT_EQ(findPupil(roster, Taro)->reading, "やまだ たろう");
  // The teacher's enrollment is in the same class, so this checks that the role keeps it out of
  // the roster.
  EXPECT_FALSE(findPupil(roster, "t0000000-0000-4000-8000-000000000009")) << "a teacher is no pupil";
}

TEST_F(RosterImportTest, ALaterImportMovesAPupilAndCorrectsANameLeavingTheFiles) {
  ASSERT_EQ(import(bulkZip("山田", ClassOne)).error, "");
  // The length 4 is needed because the last byte is zero: without it the string would end one byte
  // early and the record would have 13 bytes, not 14.
  const std::string records = std::string("2024-06-03") + std::string("\x60\x01\x07\x00", 4);
  std::ofstream(data / "3-1" / "HDATA山田太郎", std::ios::binary) << records;

  // 山田 becomes 山口 in the register and moves to 3年2組.
  const RosterImport done = import(bulkZip("山口", ClassTwo));
  ASSERT_EQ(done.error, "");
  // Taro changes both class and name, and the result tells only the move. The class he left names
  // him as its roster had him, 山田, and the new one as the register has him now, 山口.
  EXPECT_EQ(done.lines, (std::vector<std::string>{
                            "3-1（3年1組）: 1 人",
                            "3-1: このクラスの名簿からはずれた児童（記録ファイルはこのクラスに残ります）: 山田 太郎",
                            "3-2（3年2組）: 2 人",
                            "3-2: ほかのクラスから移った児童: 山口 太郎（3-1 から）",
                        }));
  EXPECT_EQ(learnersListed(data / "3-1"), (std::vector<std::string>{"佐藤花子"}));
  // Jiro has number 1 and Taro 2 in this class, hence the order.
  EXPECT_EQ(learnersListed(data / "3-2"), (std::vector<std::string>{"長谷川原", "山田太郎"}))
      << "the learner field first given stays, so the pupil's files keep their name";
  const ClassRoster moved = readClassRoster(data / "3-2");
  ASSERT_TRUE(findPupil(moved, Taro));
  EXPECT_EQ(findPupil(moved, Taro)->name, "山口 太郎");
  EXPECT_FALSE(findPupil(readClassRoster(data / "3-1"), Taro));
  // The import moves no pupil's file: the records stay, byte for byte, in the folder of the class
  // that was left.
  EXPECT_EQ(readFile(data / "3-1" / "HDATA山田太郎"), records);
}

// What a teacher set stays where the register says nothing of it; where the
// register places the pupil, the register's word wins.
TEST_F(RosterImportTest, ATeachersLinksStayUnlessTheRegisterPlacesThePupil) {
  ASSERT_EQ(import(bulkZip("山田", ClassOne)).error, "");
  const std::string outsider = "a0000000-0000-4000-8000-0000000000ff",
                    portalClass = "c9000000-0000-4000-8000-00000000000f";
  ClassRoster one = readClassRoster(data / "3-1");
  // The register has no class with this id, so it has to survive among the teacher's ids.
  one.teacherClassIds.push_back(portalClass);
  // The last field marks a link as the teacher's. Without it the import would take this pupil for
  // one that the register has since removed.
  one.pupils.push_back({outsider, "鈴木", "鈴木 一郎", "すずき いちろう", true});  // not in the register
  ClassRoster two = readClassRoster(data / "3-2");
  // The register enrolls Hanako in 3-1, so this link in 3-2 must give way although her own class
  // is a different one.
  two.pupils.push_back({Hanako, "佐藤", "佐藤 花子", "", true});  // the register's pupil of 3-1
  std::string error;
  ASSERT_TRUE(writeClassRoster(data / "3-1", one, error) && writeClassRoster(data / "3-2", two, error));
  std::vector<RegisterPupil> list = readClassList(data / "3-1");
  // Matches the outsider's link by the learner field 鈴木, which is how the import finds the entry
  // to carry over.
  list.push_back({"9", "鈴木 一郎", "すずき いちろう", "鈴木"});
  ASSERT_TRUE(writeClassList(data / "3-1", list, error));

  const RosterImport done = import(bulkZip("山口", ClassOne));
  ASSERT_EQ(done.error, "");
  // 3-1 counts three: two from the register and the teacher's one. Taro stayed in the class, so
  // his new family name is told as a correction this time.
  EXPECT_EQ(done.lines, (std::vector<std::string>{
                            "3-1（3年1組）: 3 人",
                            "3-1: 名前が直った児童: 山田 太郎 → 山口 太郎",
                            "3-1: 先生がつないだ児童（名簿にないので、そのままにしました）: 鈴木 一郎",
                            "3-2（3年2組）: 1 人",
                            "3-2: 先生がつないだ児童のID（名簿にある児童なので、名簿のとおりにしました）: 佐藤 花子（" +
                                std::string(Hanako) + "）",
                        }));
  const ClassRoster after = readClassRoster(data / "3-1");
  ASSERT_TRUE(findPupil(after, outsider));
  EXPECT_TRUE(findPupil(after, outsider)->byTeacher);
  EXPECT_EQ(after.teacherClassIds, std::vector<std::string>{portalClass});
  // Linked pupils are added after the register's, so 鈴木 comes last. Taro keeps the learner field
  // made from his old name.
  EXPECT_EQ(learnersListed(data / "3-1"), (std::vector<std::string>{"佐藤花子", "山田太郎", "鈴木"}));
  // 3-2 has a register pupil of its own, so the link is dropped while that class is being rebuilt,
  // not in the last pass over folders left unwritten.
  EXPECT_FALSE(findPupil(readClassRoster(data / "3-2"), Hanako));
}

// A teacher's upload changes the teacher's class alone.
TEST_F(RosterImportTest, AnImportForOneClassChangesThatClassAlone) {
  ASSERT_EQ(import(bulkZip("山田", ClassOne)).error, "");
  // A class folder without a roster, used further down for a class that the register does not
  // know.
  fs::create_directories(data / "4b");
  // Kept as bytes, so that even a rewrite with other contents in the same roster would show.
  const std::string before = readFile(data / "3-1" / RosterFileName);
  std::string error;
  // Taro is enrolled in the second class here, so a whole import would have to change both
  // folders.
  std::ofstream(root / "register.zip", std::ios::binary) << bulkZip("山田", ClassTwo);
  const auto files = readBulkFiles((root / "register.zip").string(), error);
  const std::optional<OneRosterSet> moved = readOneRoster(*files, error);
  ASSERT_TRUE(moved) << error;

  const RosterImport done = importRoster(data, *moved, "3-2");
  ASSERT_EQ(done.error, "");
  // The move is told from the roster of 3-1, which is read but not written; it goes on naming him
  // until a later import covers that class.
  EXPECT_EQ(done.lines, (std::vector<std::string>{"3-2（3年2組）: 2 人",
                                                  "3-2: ほかのクラスから移った児童: 山田 太郎（3-1 から）"}));
  EXPECT_EQ(readFile(data / "3-1" / RosterFileName), before) << "3-1 is not the teacher's to change";

  // A class the register has no class of (by its ids, or its name as a class code) is told what to do.
  const RosterImport none = importRoster(data, *moved, "4b");
  // "4b" has no class ids and equals neither class code, so no class is brought in and the message
  // about setting the class id is returned.
  EXPECT_NE(none.error.find("クラスID"), std::string::npos) << none.error;
  EXPECT_FALSE(fs::exists(data / "4b" / RosterFileName));

  // A class folder made before the register came, named by its class code, takes its class.
  fs::remove_all(data / "3-2");
  // The old folder had to go together with its roster. While a roster names the class, the folder
  // is found by that id, and the match by class code would not be tried.
  fs::create_directories(data / "3-2");
  ASSERT_EQ(importRoster(data, *moved, "3-2").error, "");
  EXPECT_TRUE(holdsClass(readClassRoster(data / "3-2"), ClassTwo));
}

TEST_F(RosterImportTest, NoClassGoesIntoTheFolderOfThePortalsAddresses) {
  // A class code "LTI" names no folder "lti", which the server would not serve.
  ASSERT_EQ(import(bulkZip("山田", ClassOne, "bulk", "LTI")).error, "");
  // Lowered, the code is the reserved id, so the class falls back to a folder named from its
  // sourcedId.
  EXPECT_FALSE(fs::exists(data / "lti"));
  EXPECT_TRUE(holdsClass(readClassRoster(data / "class-c1000000"), ClassOne));

  // A folder "lti" made by hand that holds a class of the register: nothing is done until it is renamed.
  fs::rename(data / "3-2", data / "lti");
  const std::string before = readFile(data / "lti" / RosterFileName);
  // The renamed folder still has its roster, which names the second class; that is what makes the
  // import stop.
  const RosterImport done = import(bulkZip("山口", ClassTwo));
  EXPECT_NE(done.error.find("lti"), std::string::npos) << done.error;
  EXPECT_EQ(readFile(data / "lti" / RosterFileName), before);
  // The refusal comes before the loop over the classes, so no folder is made for any of them.
  EXPECT_FALSE(fs::exists(data / "3-2"));
  EXPECT_FALSE(fs::exists(data / "3-1"));
}

TEST_F(RosterImportTest, RefusesWhatIsNoBulkSetOfOneRoster) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"no manifest", {{"users.csv", users("山田")}}, "manifest.csv がありません"},
      {"version 1.1", {{"manifest.csv", "propertyName,value\noneroster.version,1.1\n"}}, "OneRoster 1.2"},
      {"a delta", {{"manifest.csv", manifest("delta")}, {"classes.csv", classes()}}, "差分"},
      {"no users file",
       {{"manifest.csv", manifest()}, {"classes.csv", classes()}, {"enrollments.csv", enrollments(ClassOne)}},
       "users.csv がありません"},
      {"no name column",
       {{"manifest.csv", manifest()},
        {"classes.csv", classes()},
        {"users.csv", "sourcedId,givenName\nx,y\n"},
        {"enrollments.csv", enrollments(ClassOne)}},
       "familyName"},
      {"a quote left open",
       {{"manifest.csv", manifest()},
        {"classes.csv", classes()},
        {"users.csv", "sourcedId,givenName,familyName\nu1,\"太郎,山田\nu2,花子,鈴木\n"},
        {"enrollments.csv", enrollments(ClassOne)}},
       "users.csv の 2行目"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so that an earlier message cannot satisfy a later check.
    std::string error;
    EXPECT_FALSE(readOneRoster(c.files, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  std::string error;
  std::ofstream(root / "not.zip") << "not a zip";
  // Refused one step earlier than the cases above: bytes that are no archive give no files to
  // parse.
  EXPECT_FALSE(readBulkFiles((root / "not.zip").string(), error));
}

}  // namespace
