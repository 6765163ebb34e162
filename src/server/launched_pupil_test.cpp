// A pupil launched from the school's portal: the ticket used once for the
// page's session, and that session may read and write the learner's own
// files alone, with nothing written when it asks for another's.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/headless/scratch_directory.h"
#include "server/class_roster.h"
#include "server/class_server.h"
#include "server/launch_sessions.h"
#include "test_support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// The explicit length 4 keeps the closing zero byte: without it the literal would end at that byte
// and the record would be 13 bytes instead of 10 + 4 = 14. The bytes 60 01 read low byte first
// give 0x0160 = 352, and 07 00 gives 7.
const std::string Record = std::string("2024-06-03") + std::string("\x60\x01\x07\x00", 4);  // 352 - 7

// A record for a wrong-answer file, a line for an answer log, as the drill writes them.
std::string syncOf(const std::string& name, uint64_t sequence, const std::string& device) {
  // Searching backwards from position 0 can match only at the start, so this is a plain prefix
  // test.
  const bool log = name.rfind("HLOG", 0) == 0;
  const std::string data = log ? "2024-06-03,10:20:30,key,test,,,1,764,647,100,ones,9,7,wrong,normal,,,,\n" : Record;
  // Both lengths count bytes, not characters, and name and data follow the header with nothing
  // between them. For HDATAヤマダ the name is 5 + 3 * 3 = 14 bytes and the record 14, so sequence 1
  // gives the line "1 records 14 14".
  return "velkora-sync 1 " + device + "\n" + std::to_string(sequence) + (log ? " lines " : " records ") +
         std::to_string(name.size()) + " " + std::to_string(data.size()) + "\n" + name + data;
}

class LaunchedPupilTest : public ::testing::Test {
 protected:
  LaunchedPupilTest() {
    fs::create_directories(root / "3a");
    fs::create_directories(root / "3b");
    server = std::make_unique<ClassServer>(root, nullptr);
  }

  // Looks like a request of the page itself over HTTPS. Header names are lower case, the form in
  // which the server looks them up; a test changes a single header or query field to make its
  // variant.
  HttpRequest request(const std::string& method, const std::string& path, const std::string& body = "") const {
    HttpRequest r;
    r.method = method;
    r.path = path;
    r.body = body;
    r.headers["host"] = "school:8443";
    r.headers["sec-fetch-site"] = "same-origin";
    r.secure = true;
    return r;
  }

  // The session a page holds once it brought its ticket.
  std::string sessionOf(const std::string& learner, const std::string& classId = "3a") {
    // Puts the ticket straight into the process-wide store that the server redeems from, so no
    // portal login is needed here.
    const std::string ticket = launchSessions().issueTicket(
        {false, {classId, root / classId}, learner, "6f1e2d3c-0000-4000-8000-000000000001", ""});
    const HttpResponse answer = server->handle(request("POST", "/" + classId + "/api/launch", ticket));
    // An ASSERT cannot be used in a function that returns a value, so a failed launch is reported
    // here and the caller gets an empty string to check.
    EXPECT_EQ(answer.status, 200) << answer.body;
    // The searched text is 11 characters long, so the session starts at at + 11; it is taken as 64
    // characters.
    const size_t at = answer.body.find("\"session\":\"");
    return at == std::string::npos ? "" : answer.body.substr(at + 11, 64);
  }

  // An empty session sends no launch header at all, which stands for a page that was not launched
  // from the portal.
  HttpResponse sync(const std::string& session, const std::string& name, uint64_t sequence,
                    const std::string& classId = "3a", const std::string& device = "0123456789abcdef") const {
    HttpRequest r = request("POST", "/" + classId + "/api/sync", syncOf(name, sequence, device));
    r.headers["content-type"] = "application/octet-stream";
    if (!session.empty()) r.headers["x-velkora-launch"] = session;
    return server->handle(r);
  }

  // The order of these members matters: root is taken from scratch, and the server, declared last,
  // is destroyed before the directory it works in.
  ScratchDirectory scratch;
  fs::path root = scratch.path();
  std::unique_ptr<ClassServer> server;
};

TEST_F(LaunchedPupilTest, TheTicketGivesTheLearnerOnce) {
  const std::string ticket = launchSessions().issueTicket({false, {"3a", root / "3a"}, "ヤマダ", "s", ""});
  const HttpResponse first = server->handle(request("POST", "/3a/api/launch", ticket));
  EXPECT_EQ(first.status, 200);
  EXPECT_NE(first.body.find("\"learner\":\"ヤマダ\""), std::string::npos) << first.body;
  // The same ticket again: the first redemption used it up.
  EXPECT_EQ(server->handle(request("POST", "/3a/api/launch", ticket)).status, 403);

  // Another class's ticket, a teacher's, one from another site: refused.
  const std::string other = launchSessions().issueTicket({false, {"3b", root / "3b"}, "ヤマダ", "s", ""});
  EXPECT_EQ(server->handle(request("POST", "/3a/api/launch", other)).status, 403);
  const std::string teachers = launchSessions().issueTicket({true, {"3a", root / "3a"}, "", "s", ""});
  EXPECT_EQ(server->handle(request("POST", "/3a/api/launch", teachers)).status, 403);
  // This ticket is fresh and fits the class, so the refusal can only come from the header changed
  // below.
  HttpRequest crossSite =
      request("POST", "/3a/api/launch", launchSessions().issueTicket({false, {"3a", root / "3a"}, "ヤマダ", "s", ""}));
  crossSite.headers["sec-fetch-site"] = "cross-site";
  EXPECT_EQ(server->handle(crossSite).status, 403);
}

TEST_F(LaunchedPupilTest, ASessionWritesAndReadsOnlyItsLearnersFiles) {
  const std::string session = sessionOf("ヤマダ");
  ASSERT_FALSE(session.empty());
  EXPECT_EQ(sync(session, "HDATAヤマダ", 1).status, 200);
  EXPECT_EQ(readFile(root / "3a" / "HDATAヤマダ"), Record);

  // Every case departs from the accepted sync above in its file name, its class or its session, so
  // each refusal has one cause.
  struct Case {
    const char* what;
    std::string session;
    std::string name;
    std::string classId;
  };
  for (const Case& c : std::vector<Case>{{"a classmate's file", session, "HDATAサトウ", "3a"},
                                         {"a classmate's answer log", session, "HLOGサトウ.csv", "3a"},
                                         {"the same name in another class", session, "HDATAヤマダ", "3b"},
                                         {"a session never opened", std::string(64, 'f'), "HDATAヤマダ", "3a"}}) {
    // Sequence 2 follows the accepted 1, so no case is merely a repeat of that request.
    const HttpResponse answer = sync(c.session, c.name, 2, c.classId);
    EXPECT_EQ(answer.status, 403) << c.what;
  }
  // A 403 alone would not show that nothing was written, so the folders are checked too; the
  // learner's own file must still hold exactly the one record.
  EXPECT_FALSE(fs::exists(root / "3a" / "HDATAサトウ"));
  EXPECT_FALSE(fs::exists(root / "3b" / "HDATAヤマダ"));
  EXPECT_EQ(readFile(root / "3a" / "HDATAヤマダ"), Record);

  HttpRequest own = request("GET", "/3a/api/records");
  own.query["name"] = "HDATAヤマダ";
  own.headers["x-velkora-launch"] = session;
  EXPECT_EQ(server->handle(own).status, 200);
  // Only the name changes between the two reads; session and class stay the same.
  own.query["name"] = "HDATAサトウ";
  EXPECT_EQ(server->handle(own).status, 403);
  // A page that was not launched, on another tablet, goes on as before.
  EXPECT_EQ(sync("", "HDATAサトウ", 1, "3a", "fedcba9876543210").status, 200);
}

// Of the three pupil lines one survives: the second has a learner field of 13 characters, the
// third lacks its fields. Neither spoils the lines around it.
TEST(ClassRoster, KeepsWhatTheLaunchNeedsAndLeavesOutWhatTheDrillCannotName) {
  const ClassRoster roster = parseClassRoster(
      "velkora-roster 1\nclass\tc0ffee00-0000-4000-8000-000000000003\n"
      "pupil\t6f1e2d3c-0000-4000-8000-000000000001\tヤマダ\t山田 太郎\tやまだ たろう\n"
      "pupil\t6f1e2d3c-0000-4000-8000-000000000002\tあまりにもながいなまえのこ\t長い\tながい\n"
      "pupil\tbroken line\n");
  EXPECT_TRUE(holdsClass(roster, "c0ffee00-0000-4000-8000-000000000003"));
  ASSERT_EQ(roster.pupils.size(), 1u);
  const RosterPupil* pupil = findPupil(roster, "6f1e2d3c-0000-4000-8000-000000000001");
  ASSERT_TRUE(pupil);
  EXPECT_EQ(pupil->learner, "ヤマダ");
  EXPECT_EQ(pupil->reading, "やまだ たろう");
  // What is written out must parse again to the same single pupil.
  EXPECT_EQ(parseClassRoster(classRosterText(roster)).pupils.size(), 1u);
  // Without the heading line even a class line in the right form is ignored.
  EXPECT_TRUE(parseClassRoster("class\tno heading\n").classIds.empty());
}

}  // namespace
