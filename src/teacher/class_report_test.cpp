/*
 * Runs the listing, reading and rendering of a class folder against real files. Helpers build the
 * bytes of logs and wrong-answer records; the tests write them under relative names, read the
 * folder back, and check who appears, in what order, and what the HTML and JSON hold. The names
 * carry no folder, so the scratch directory has to be set up before the first write. Typed digits
 * are given ones first, so 225 is written 522.
 */
#include "teacher/class_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/class_register.h"
#include "host/headless/scratch_directory.h"
#include "teacher/report_html.h"
#include "teacher/report_json.h"

namespace {

const std::string Header =
    "date,time,event,kind,mode,interval,problem,minuend,subtrahend,ms,column,typed,expected,judged,answer_mode,"
    "score,problems,wrong_digits,tile_requests\n";

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

// Ten characters of date, then each number as two bytes, low byte first: 352 is 0x0160 and goes
// out as 60 01. Fourteen bytes make one record.
std::string record(const std::string& date, int m, int s) {
  std::string bytes = date;
  for (const int v : {m, s}) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
  }
  return bytes;
}

// A whole test of one problem answered with the given first digits, the right ones after.
std::string oneProblemTest(const std::string& date, int m, int s, const std::string& firstDigits, int score) {
  const Digits right = correctDigits({m, s});
  std::string log = date + ",09:00:00,start,test,,5,,,,,,,,,,,,,\n";
  const std::string problem = ",1," + std::to_string(m) + "," + std::to_string(s) + ",";
  log += date + ",09:00:01,problem,test,,," + problem.substr(1) + ",,,,,,,,,\n";
  int wrong = 0;
  // A wrong first digit gets a second key line with the right one. For 352 - 127 and "532" the
  // tens are typed 3, then 2, which gives four key lines and a wrong count of 1.
  for (size_t c = 0; c < 3; ++c) {
    const char* column = c == 0 ? "ones" : c == 1 ? "tens" : "hundreds";
    const std::string expected = std::to_string(right[c]);
    const std::string typed(1, firstDigits[c]);
    const auto line = [&](const std::string& digit) {
      return date + ",09:00:02,key,test,,," + problem.substr(1) + "100," + column + "," + digit + "," + expected + "," +
             (digit == expected ? "right" : "wrong") + ",normal,,,,\n";
    };
    log += line(typed);
    if (typed != expected) {
      log += line(expected);
      ++wrong;
    }
  }
  // The score is the caller's word, not derived from the digits, so it has to be chosen to suit
  // them.
  return log + date + ",09:00:09,end,test,,,,,,,,,,,," + std::to_string(score) + ",1," + std::to_string(wrong) + ",0\n";
}

std::vector<std::string> names(const ClassReport& report) {
  std::vector<std::string> list;
  for (const LearnerReport& l : report.learners) list.push_back(l.name);
  return list;
}

TEST(ClassFolder, LearnersComeFromTheirLogsAndWrongAnswerFiles) {
  ScratchDirectory folder;
  // 12: a log and the wrong-answer file of the full name, with a record from before the log.
  writeFile("HLOG12.csv", Header + oneProblemTest("2024-06-03", 352, 127, "532", 0));
  // The second record bears the log's own first day, so only the one of 2024-05-30 may come out as
  // an earlier record.
  writeFile("HDATA12", record("2024-05-30", 764, 647) + record("2024-06-03", 352, 127));
  // TARO: a log, and the wrong-answer file of the old disks' folded name.
  writeFile("HLOGTARO.csv", Header + oneProblemTest("2024-06-04", 604, 187, "714", 100));
  // Two equal records, which must both be kept, then four stray bytes, too few for a third.
  writeFile("HDATATAR.O", record("2024-05-01", 604, 187) + record("2024-05-01", 604, 187) + "2024");
  // 2: an old wrong-answer file only.
  writeFile("HDATA2", record("2024-04-10", 520, 136));
  // Nothing in them: an empty wrong-answer file, a log of its header only.
  writeFile("HDATA3", "");
  writeFile("HLOG4.csv", Header);
  writeFile("BAIKAI12", record("2024-06-03", 1, 1));  // a work file is no learner's
  writeFile("notes.txt", "x");
  // Links are not followed, nor listed: anyone may leave one in a class folder.
  std::filesystem::create_symlink("HDATA2", "HDATA9");
  std::filesystem::create_symlink("HLOG12.csv", "HLOG7.csv");

  const ClassFolderFiles listed = listClassFolder(".");
  EXPECT_EQ(listed.logs.count("7"), 0u);
  EXPECT_EQ(listed.wrongAnswers.count("9"), 0u);
  const ClassReport report = readClassFolder(".");
  // Numbers go by value: as text, 12 would come before 2.
  EXPECT_EQ(names(report), (std::vector<std::string>{"2", "12", "TARO"}));
  EXPECT_EQ(report.emptyLearners, (std::vector<std::string>{"3", "4"}));
  EXPECT_TRUE(report.unreadable.empty()) << report.unreadable.front();

  const LearnerReport& twelve = report.learners[1];
  EXPECT_EQ(twelve.tests, 1);
  ASSERT_EQ(twelve.sessions.size(), 1u);
  EXPECT_EQ(twelve.sessions[0].score, 0);
  EXPECT_EQ(twelve.problems, 1);
  EXPECT_EQ(twelve.rightFirstTime, 0);
  EXPECT_EQ(twelve.wrongByColumn, (std::array<int, 3>{0, 1, 0}));
  ASSERT_EQ(twelve.earlierRecords.size(), 1u);
  EXPECT_EQ(twelve.earlierRecords[0].date, "2024-05-30");

  const LearnerReport& taro = report.learners[2];
  // 604 - 187 is 417, typed 7, 1, 4: every column right at the first key.
  EXPECT_EQ(taro.rightFirstTime, 1);
  EXPECT_EQ(taro.earlierRecords.size(), 2u);  // the partial record is no record

  const LearnerReport& two = report.learners[0];
  EXPECT_TRUE(two.sessions.empty());
  ASSERT_EQ(two.earlierRecords.size(), 1u);
  EXPECT_EQ(two.earlierRecords[0].problem.minuend, 520);
}

// The class register gives the order (出席番号, else the reading) and the names printed.
TEST(ClassFolder, LearnersComeInTheRegistersOrderUnderItsNames) {
  ScratchDirectory folder;
  for (const char* learner : {"大野", "渡辺", "青木", "12", "ZED"})
    writeFile(std::string("HDATA") + learner, record("2024-05-30", 764, 647));
  // The rows are not in the expected order: 渡辺 and 青木 have no number and must be sorted by
  // reading, あおき before わたなべ, after the numbered 3 and 12. ZED has no row and comes last.
  writeFile(
      ClassRegisterFileName,
      "出席番号,氏名,ふりがな,ファイルの名前\r\n,渡辺,わたなべ,渡辺\r\n,青木,あおき,青木\r\n3,大野,おおの,大野\r\n"
      "12,長谷川　さくら子,はせがわ さくらこ,12\r\n");
  const ClassReport report = readClassFolder(".");
  EXPECT_EQ(names(report), (std::vector<std::string>{"大野", "12", "青木", "渡辺", "ZED"}));
  EXPECT_EQ(report.learners[1].registerName, "長谷川　さくら子");
  const std::string page = reportHtml(report, "2024-06-05");
  EXPECT_NE(page.find("長谷川　さくら子"), std::string::npos);
}

// Names and texts from files reach the page and the JSON escaped.
TEST(ClassFolder, NamesAndTextsFromFilesAreEscaped) {
  ScratchDirectory folder;
  // Markup characters, a control byte, and 0xFF, which is never valid in UTF-8. A closing tag
  // could not be added, as a file name cannot hold a slash.
  const std::string name = "<b>&\"'x\x01\xFF";
  writeFile("HLOG" + name + ".csv", Header + oneProblemTest("<i>2024", 352, 127, "522", 100));
  writeFile("HDATA" + name, record("<i>2024-05", 764, 647));
  const ClassReport report = readClassFolder(".");
  ASSERT_EQ(report.learners.size(), 1u);

  const std::string html = reportHtml(report, "2024-06-05");
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  // The control byte passes into the page as it is, while 0xFF becomes EF BF BD, the UTF-8 form of
  // the replacement character U+FFFD.
  EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;&#39;x\x01\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);

  const std::string json = reportJson(report, "2024-06-05", {});
  // The raw literals keep their backslashes, so the escape of the control byte is looked for as
  // six characters; the ordinary literal between them supplies the three real bytes of U+FFFD.
  EXPECT_NE(json.find(R"("name":"<b>&\"'x\u0001)"
                      "\xEF\xBF\xBD"
                      R"(")"),
            std::string::npos);
}

TEST(ClassFolder, ThePageAndTheJsonCarryTheFindings) {
  ScratchDirectory folder;
  std::string log = Header;
  const CatalogueEntry& entry = *catalogueEntry("smaller-from-larger");
  // Each problem has a column whose top digit is smaller than the bottom one, seven such columns
  // in all, as 2 over 7 in 352 - 127.
  const Subtraction problems[] = {{352, 127}, {541, 263}, {723, 158}, {832, 476}};
  for (const Subtraction& p : problems) {
    const Digits d = entry.predict(p);
    // Adding to '0' gives a digit only for 0 to 9, so the entry must predict a plain digit in
    // every column of these problems.
    log += oneProblemTest("2024-06-03", p.minuend, p.subtrahend,
                          {static_cast<char>('0' + d[0]), static_cast<char>('0' + d[1]), static_cast<char>('0' + d[2])},
                          0);
  }
  writeFile("HLOG7.csv", log);
  const ClassReport report = readClassFolder(".");
  ASSERT_EQ(report.learners.size(), 1u);
  ASSERT_FALSE(report.learners[0].diagnosis.findings.empty());

  const std::string html = reportHtml(report, "2024-06-05");
  EXPECT_NE(html.find(entry.label), std::string::npos);
  EXPECT_NE(html.find(entry.practice), std::string::npos);
  EXPECT_NE(html.find("id=\"learner-1\""), std::string::npos);
  EXPECT_NE(html.find("<svg"), std::string::npos);
  const std::string json = reportJson(report, "2024-06-05", {});
  // Each piece is searched for separately, so their order is not checked. Hits and opportunities
  // are asked for without values, which would tie the test to the thresholds.
  for (const char* member :
       {R"("name":"7")", R"("tests":[{"date":"2024-06-03")", R"("score":0)", R"("problems":1)", R"("wrong_digits":)",
        R"("errors":[{"id":"smaller-from-larger")", R"("hits":)", R"("opportunities":)", R"("examples":[{)"})
    EXPECT_NE(json.find(member), std::string::npos) << member;
}

// Files swapped after the listing, for a pipe nobody writes to and a link to a
// device that never ends: the report names them, leaves their learner out
// rather than showing the pupil as holding nothing, and reads the others.
TEST(ClassFolder, FilesSwappedAfterTheListingAreNamedAndLeftOut) {
  ScratchDirectory folder;
  writeFile("HLOG1.csv", Header + oneProblemTest("2024-06-03", 352, 127, "532", 0));
  writeFile("HLOG2.csv", Header + oneProblemTest("2024-06-03", 352, 127, "225", 100));
  writeFile("HDATA2", record("2024-05-30", 764, 647));
  writeFile("HLOG3.csv", Header + oneProblemTest("2024-06-03", 352, 127, "225", 100));
  const ClassFolderFiles listed = listClassFolder(".");
  EXPECT_EQ(listed.problem, "");
  ASSERT_EQ(listed.logs.size(), 3u);

  std::filesystem::remove("HLOG1.csv");
  // Opening a pipe for reading waits for a writer, so a reader that opened it plainly would hang
  // here instead of failing.
  ASSERT_EQ(::mkfifo("HLOG1.csv", 0644), 0);
  std::filesystem::remove("HDATA2");
  // The log of 2 is still good, but with its wrong-answer file refused the whole learner is left
  // out.
  std::filesystem::create_symlink("/dev/zero", "HDATA2");
  const ClassReport report = readClassFolder(listed);
  EXPECT_EQ(names(report), (std::vector<std::string>{"3"}));
  EXPECT_TRUE(report.emptyLearners.empty());
  ASSERT_EQ(report.unreadable.size(), 2u);
  // The logs are walked in key order, so the note for 1 comes before the one for 2.
  EXPECT_NE(report.unreadable[0].find("HLOG1.csv"), std::string::npos) << report.unreadable[0];
  EXPECT_NE(report.unreadable[0].find("not a regular file"), std::string::npos) << report.unreadable[0];
  EXPECT_NE(report.unreadable[1].find("HDATA2"), std::string::npos) << report.unreadable[1];
  EXPECT_NE(report.unreadable[1].find("symbolic link"), std::string::npos) << report.unreadable[1];
}

TEST(ClassFolder, AFolderThatCannotBeListedSaysWhy) {
  ScratchDirectory folder;
  writeFile("not-a-folder", "");
  // One path does not exist and the other is a regular file; neither can be opened as a directory.
  for (const char* path : {"missing", "not-a-folder"}) {
    const ClassReport report = readClassFolder(path);
    EXPECT_NE(report.folderProblem, "") << path;
    EXPECT_TRUE(report.learners.empty() && report.emptyLearners.empty()) << path;
  }
}

}  // namespace
