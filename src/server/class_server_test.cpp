// The class server's routes over real class folders: what a page may do to
// its own class's learner files, what it is refused (with nothing written),
// and the writes of a tablet applied once however often they are sent.
#include "server/class_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "files/answer_log_line.h"
#include "host/headless/scratch_directory.h"
#include "test_support/file_bytes.h"
#include "test_support/pupil_sync.h"

namespace fs = std::filesystem;

namespace {

// Stands for the one tablet that sends wherever a test names no other. A tablet's journal outlives
// each sync, so its write numbers must rise within a test for a write to count as new.
const std::string Device = "0123456789abcdef";

// Gives a record of 14 bytes, the unit in which the tests below count file sizes. Equal arguments
// must give equal bytes, as a drop finds its records by comparing them whole.
std::string record(const std::string& date, int minuend, int subtrahend) {
  return wrongAnswerRecord(date, minuend, subtrahend);
}

using Write = SyncWrite;

std::string syncBody(const std::vector<Write>& writes, const std::string& device = Device) {
  // The leading :: names the shared helper, not this function of the same name, and the device
  // goes first there.
  return ::syncBody(device, writes);
}

// Every file below the folder with its bytes (but the lock a class's store holds while it works).
std::map<std::string, std::string> contents(const fs::path& folder) {
  // Keyed by relative path, so two snapshots compare with one ==: a file added, removed or changed
  // makes them differ. Only regular files count, so a new empty folder is no difference.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() != ".server.lock")
      files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
  return files;
}

// Calls handle() directly, with no socket between. Each test starts with two empty classes, 4b and
// 4c, and a server that has routes but no pages.
class ClassServerTest : public ::testing::Test {
 protected:
  ClassServerTest() {
    fs::create_directories(root / "4b");
    fs::create_directories(root / "4c");
    server = std::make_unique<ClassServer>(root, nullptr);
  }

  // Sends what the route accepts from its own page: without this content type the answer is 415,
  // and an origin of another site gets 403. The refusal test builds its requests by hand for that
  // reason.
  HttpResponse sync(const std::string& classId, const std::string& body) const {
    HttpRequest request;
    request.method = "POST";
    request.path = "/" + classId + "/api/sync";
    request.headers["content-type"] = "application/octet-stream";
    request.headers["host"] = "school:8080";
    request.body = body;
    return server->handle(request);
  }

  HttpResponse records(const std::string& classId, const std::string& name) const {
    HttpRequest request;
    request.method = "GET";
    request.path = "/" + classId + "/api/records";
    request.query["name"] = name;
    return server->handle(request);
  }

  // The order matters: root is initialised from scratch, so scratch must be declared first.
  // Members go in reverse order, so the server is destroyed before the folder it works in.
  ScratchDirectory scratch;
  fs::path root = scratch.path();
  std::unique_ptr<ClassServer> server;
};

TEST_F(ClassServerTest, WritesAreAppliedOnceHoweverOftenTheyAreSent) {
  const std::string first = record("2024-06-03", 352, 7);
  const std::string second = record("2024-06-03", 545, 200);
  const std::string line = "2024-06-03,10:20:30,key,test,,,1,352,7,100,ones,9,5,wrong,normal,,,,\n";
  const std::string body = syncBody({{1, "records", "HDATA山田", first}, {2, "lines", "HLOG山田.csv", line}});
  // The first round moves the tablet's journal to number 2. In later rounds both writes are at or
  // below that number and are skipped, yet the answer is still "applied 2", since it tells the
  // journal's last number and not what this request wrote.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const HttpResponse response = sync("4b", body);
    EXPECT_EQ(response.status, 200) << response.body;
    EXPECT_EQ(response.body, "applied 2\n");
  }
  // A later write sent with the ones before it: only it is new.
  EXPECT_EQ(sync("4b", syncBody({{1, "records", "HDATA山田", first}, {3, "records", "HDATA山田", second}})).status,
            200);
  // Number 1 is not above the journal's 2 and is skipped, while 3 is new. The gap at 2 does no
  // harm: only the order of the numbers counts.
  EXPECT_EQ(readFile(root / "4b" / "HDATA山田"), first + second);
  // The header line comes from the server, put in front when the log is first made; the tablet
  // sent only its own line.
  EXPECT_EQ(readFile(root / "4b" / "HLOG山田.csv"), answerLogHeader() + "\n" + line);
  // Another tablet's write with the same number is its own.
  EXPECT_EQ(sync("4b", syncBody({{1, "records", "HDATA山田", first}}, "fedcba9876543210")).status, 200);
  // 42 bytes: first and second from one tablet, then first again from the other. Equal records are
  // not merged, because a write is known by tablet and number and never by its content alone.
  EXPECT_EQ(readFile(root / "4b" / "HDATA山田").size(), 3u * 14);
}

// The file's end cannot tell whether a write was made, since another tablet's record may stand
// there by now. The journal can: it keeps the last number with a digest of that write.
TEST_F(ClassServerTest, AWriteWhoseAnswerWasLostIsKnownByItsNumber) {
  const std::string mine = record("2024-06-03", 352, 7);
  // A tablet with no journal counts as being at 0, so its first number may be 5 as well as 1.
  ASSERT_EQ(sync("4b", syncBody({{5, "records", "HDATAA", mine}})).status, 200);
  // Meanwhile another tablet appended; the first one, never answered, sends again.
  ASSERT_EQ(
      sync("4b", syncBody({{1, "records", "HDATAA", record("2024-06-03", 745, 400)}}, "another-tablet-01")).status,
      200);
  // Number 5 comes with the same digest as in the journal, so it is taken as made. Other bytes
  // under that number would mark the sender as a second browser with the same id.
  ASSERT_EQ(sync("4b", syncBody({{5, "records", "HDATAA", mine}})).status, 200);
  EXPECT_EQ(readFile(root / "4b" / "HDATAA").size(), 2u * 14);
}

TEST_F(ClassServerTest, ALatePutBackTakesOnlyTheCompletedRecordsAndKeepsTheOthersWritten) {
  const std::string a = record("2024-05-20", 352, 7), b = record("2024-05-21", 545, 200),
                    c = record("2024-05-22", 745, 400), others = record("2024-06-03", 881, 36);
  // The temporary stream closes at the end of the statement, so all 42 bytes are in the file
  // before the next sync opens it.
  std::ofstream(root / "4b" / "HDATAB", std::ios::binary) << a << b << c;
  // Another tablet wrote a record while this one was offline...
  ASSERT_EQ(sync("4b", syncBody({{1, "records", "HDATAB", others}}, "another-tablet-01")).status, 200);
  // ...and this one's re-presentation completed a and c.
  ASSERT_EQ(sync("4b", syncBody({{1, "drop", "HDATAB", a + c}})).status, 200);
  // The drop walks the file a, b, c, others with one a and one c to take out, and keeps the rest
  // in its order. A record that came in meanwhile therefore survives, which writing back the
  // tablet's old copy would not allow.
  EXPECT_EQ(readFile(root / "4b" / "HDATAB"), b + others);
  // Sent again, it takes nothing more, nor does a put-back of records gone already.
  ASSERT_EQ(sync("4b", syncBody({{1, "drop", "HDATAB", a + c}})).status, 200);
  // A new tablet, so its number does not stop it: here the walk finds no a to remove, and the
  // write is entered as done with the file left untouched.
  ASSERT_EQ(sync("4b", syncBody({{1, "drop", "HDATAB", a}}, "third-tablet-0001")).status, 200);
  EXPECT_EQ(readFile(root / "4b" / "HDATAB"), b + others);
  // The last records completed: the file goes, as the desktop's put-back removes it.
  ASSERT_EQ(sync("4b", syncBody({{2, "drop", "HDATAB", b + others}})).status, 200);
  EXPECT_FALSE(fs::exists(root / "4b" / "HDATAB"));
}

TEST_F(ClassServerTest, APageReadsItsOwnClassesWrongAnswerFileAsTheDrillFindsIt) {
  const std::string a = record("2024-05-20", 352, 7);
  // 18 bytes, of which 18 / 14 = 1 whole record is sent; the last 4 are left out.
  std::ofstream(root / "4b" / "HDATA山田", std::ios::binary) << a << "torn";
  // A file of the old disks, found by its folded name when the full one is missing.
  std::ofstream(root / "4b" / "HDATAABC.DEF", std::ios::binary) << a;

  HttpResponse response = records("4b", "HDATA山田");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, a);  // whole records only
  // The folded name keeps eight characters, a dot and the next three: HDATAABCDEFGH becomes
  // HDATAABC.DEF, and GH is lost.
  response = records("4b", "HDATAABCDEFGH");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, a);
  // The header names the file really read, which is not the one asked for.
  EXPECT_NE(std::find(response.headers.begin(), response.headers.end(),
                      std::pair<std::string, std::string>("X-Velkora-File", "HDATAABC.DEF")),
            response.headers.end());
  // A well-formed name without a file gives 404; a name the drill could not form gives 400, as the
  // next test shows.
  EXPECT_EQ(records("4b", "HDATANOBODY").status, 404);
  EXPECT_EQ(records("4c", "HDATA山田").status, 404);  // another class's pupil
}

TEST_F(ClassServerTest, WhatTheDrillWouldNeverDoIsRefusedWithNothingWritten) {
  // A real file where "../secret" would lead from 4b, so that a path followed out of the class
  // would find something and not pass for a missing file.
  std::ofstream(root / "secret", std::ios::binary) << "outside the classes";
  std::ofstream(root / "4c" / "HDATAC", std::ios::binary) << record("2024-05-20", 352, 7);
  const auto before = contents(root);
  // A valid record, so that in the table of names only the name can be the cause of the refusal.
  const std::string ok = record("2024-06-03", 352, 7);
  const std::string line = "2024-06-03,10:20:30,key\n";

  const struct {
    const char* what;
    std::string name;
  } names[] = {
      {"a path up", "../secret"},
      {"a path into another class", "HDATA/../../4c/HDATAC"},
      {"a slash", "HDATAA/B"},
      {"a backslash", "HDATAA\\B"},
      {"a control character", "HDATAA\x01"},
      {"a character Shift-JIS cannot hold", "HDATAJosé"},
      {"a sign the name entry refuses", "HDATAA*B"},
      {"lower case the drill never forms", "HDATAtaro"},
      {"a trailing blank", "HDATAA "},
      {"longer than the learner field", "HDATAABCDEFGHIJKLM"},
      {"the work file", "BAIKAIA"},
      {"another file of the folder", ".velkora-devices"},
      {"not valid UTF-8", "HDATA\xff"},
  };
  // Reading and writing must refuse the same names, so each is tried on both routes.
  for (const auto& name : names) {
    EXPECT_EQ(records("4b", name.name).status, 400) << name.what;
    EXPECT_EQ(sync("4b", syncBody({{1, "records", name.name, ok}})).status, 400) << name.what;
  }

  // Each body breaks one rule of the sync format or of what the drill writes. In the last one,
  // write 1 is valid by itself, but the body is refused as a whole and write 1 must not be applied
  // either.
  const struct {
    const char* what;
    std::string body;
  } bodies[] = {
      {"a part of a record", syncBody({{1, "records", "HDATAA", ok.substr(0, 13)}})},
      {"a record that is no date", syncBody({{1, "records", "HDATAA", std::string(14, '\0')}})},
      {"records into an answer log", syncBody({{1, "records", "HLOGA.csv", ok}})},
      {"lines into a wrong-answer file", syncBody({{1, "lines", "HDATAA", line}})},
      {"a line without its end", syncBody({{1, "lines", "HLOGA.csv", "2024-06-03,10:20:30,key"}})},
      {"a control character in a line",
       syncBody({{1, "lines", "HLOGA.csv", "2024-06-03,10:20:30,start,test,\x1b[2J,5,,,,,,,,,,,,,\n"}})},
      {"the header line", syncBody({{1, "lines", "HLOGA.csv", answerLogHeader() + "\n"}})},
      {"a day no calendar has", syncBody({{1, "records", "HDATAA", record("9999-99-99", 352, 7)}})},
      {"the 30th of February", syncBody({{1, "records", "HDATAA", record("2024-02-30", 352, 7)}})},
      {"a date of another shape", syncBody({{1, "records", "HDATAA", record("03.06.2024", 352, 7)}})},
      {"a minuend of four digits", syncBody({{1, "records", "HDATAA", record("2024-06-03", 1352, 7)}})},
      {"a negative difference", syncBody({{1, "records", "HDATAA", record("2024-06-03", 352, 700)}})},
      {"a formula where the drill writes digits",
       syncBody({{1, "lines", "HLOGA.csv",
                  "2024-06-03,10:20:30,key,test,,,1,352,7,100,ones,=cmd|' /C calc'!A0,5,"
                  "wrong,normal,,,,\n"}})},
      {"a column the event never fills",
       syncBody({{1, "lines", "HLOGA.csv", "2024-06-03,10:20:30,start,test,,5,,,,,,,,,,99,,,\n"}})},
      {"a column too many", syncBody({{1, "lines", "HLOGA.csv", "2024-06-03,10:20:30,start,test,,5,,,,,,,,,,,,,,\n"}})},
      {"an event the drill has not",
       syncBody({{1, "lines", "HLOGA.csv", "2024-06-03,10:20:30,note,test,,,,,,,,,,,,,,,\n"}})},
      {"a time past midnight",
       syncBody({{1, "lines", "HLOGA.csv", "2024-06-03,24:00:00,start,test,,5,,,,,,,,,,,,,\n"}})},
      {"an unknown kind", syncBody({{1, "replace", "HDATAA", ok}})},
      {"numbers out of order", syncBody({{2, "records", "HDATAA", ok}, {2, "records", "HDATAA", ok}})},
      {"a length past the end", syncBody({{1, "records", "HDATAA", ok}}).substr(0, 40)},
      {"no tablet", syncBody({{1, "records", "HDATAA", ok}}, "short")},
      {"a later write refused with an earlier one",
       syncBody({{1, "records", "HDATAA", ok}, {2, "records", "../x", ok}})},
  };
  for (const auto& body : bodies) EXPECT_EQ(sync("4b", body.body).status, 400) << body.what;

  HttpRequest crossSite;
  crossSite.method = "POST";
  crossSite.path = "/4b/api/sync";
  crossSite.headers = {
      {"content-type", "application/octet-stream"}, {"host", "school:8080"}, {"origin", "http://evil"}};
  // The body is valid, so the refusals below come from the headers alone: an origin that is not
  // the host, then the browser's own cross-site mark without an origin, then the wrong content
  // type.
  crossSite.body = syncBody({{1, "records", "HDATAA", ok}});
  EXPECT_EQ(server->handle(crossSite).status, 403);
  crossSite.headers = {{"content-type", "application/octet-stream"}, {"sec-fetch-site", "cross-site"}};
  EXPECT_EQ(server->handle(crossSite).status, 403);
  crossSite.headers = {{"content-type", "text/plain"}};  // a form another site can post
  EXPECT_EQ(server->handle(crossSite).status, 415);

  // Only /4b, a class without its closing slash, is redirected; the other addresses have no answer
  // here.
  const struct {
    const char* path;
    int status;
  } paths[] = {{"/", 404},   {"/4d/", 404},       {"/../4b/api/records", 404}, {"/4b/api/", 404}, {"/4b/api/list", 404},
               {"/4b", 301}, {"/4b/HDATAC", 404}, {"/4b/index.html", 404}};
  for (const auto& path : paths) {
    HttpRequest request;
    request.method = "GET";
    request.path = path.path;
    EXPECT_EQ(server->handle(request).status, path.status) << path.path;
  }
  auto after = contents(root);
  // This covers the journal folder's files too: a refused sync must not leave an entry for its
  // tablet, or its number would count as used.
  EXPECT_EQ(after, before);
}

TEST_F(ClassServerTest, AClassFolderIsServedFromWhenItIsMadeUntilItIsRemoved) {
  const std::string first = record("2024-06-03", 352, 7), second = record("2024-06-04", 545, 200);
  const fs::path outside = root / "4c" / "elsewhere";
  // Lies one level too deep to be a class itself, and serves as the target of the 5b link.
  fs::create_directories(outside);
  // Made while the server runs: only a plain folder directly in the data folder, named as a class, is a class.
  fs::create_directories(root / "5a");
  fs::create_directory_symlink(outside, root / "5b");
  // Points at a real class: were the link followed, the write would land in 4b, which is checked
  // below.
  fs::create_directory_symlink(root / "4b", root / "5c");
  std::ofstream(root / "5d") << "not a folder";
  // Named as a school names its classes; a hidden folder or one too long is no class.
  const std::string tooLong(65, 'a');
  // The folders that must not be served are really made, even a\b, whose backslash is an ordinary
  // character in a POSIX file name. A 404 for them thus comes from the name and not from a missing
  // folder.
  for (const std::string& folder :
       std::vector<std::string>{"5E", ".5f", "-5g", "5a.old", "4年2組", "...", "a\\b", tooLong, "lti"})
    fs::create_directories(root / folder);

  // The same tablet and number 1 go to every class. Journals belong to a class folder, so the
  // write is new in each.
  const std::string body = syncBody({{1, "records", "HDATAA", first}});
  // The path reaches the server decoded, so the %2F in one of these ids is three plain characters
  // and no slash.
  const struct {
    const char* id;
    int status;
  } classes[] = {{"5a", 200},
                 {"5b", 404},
                 {"5c", 404},
                 {"5d", 404},
                 {"5E", 200},
                 {".5f", 404},
                 {"-5g", 200},
                 {"5a.old", 200},
                 {"4年2組", 200},
                 {"...", 404},
                 {"a\\b", 404},
                 {"..", 404},
                 {tooLong.c_str(), 404},
                 {"5a%2F..", 404},
                 {"lti", 404}};  // the portal's addresses are below /lti/
  for (const auto& served : classes) EXPECT_EQ(sync(served.id, body).status, served.status) << served.id;
  EXPECT_EQ(readFile(root / "5a" / "HDATAA"), first);
  // Not even a journal folder was made behind the link.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(root / "4b" / "HDATAA"));
  std::vector<std::string> ids;
  for (const ServedClass& served : server->classes()) ids.push_back(served.id);
  // The order is by bytes: "-" before digits, 4c before 4年2組 as the kanji begins with a byte above
  // ASCII, 5E before 5a, and 5a before the longer 5a.old.
  EXPECT_EQ(ids, (std::vector<std::string>{"-5g", "4b", "4c", "4年2組", "5E", "5a", "5a.old"}));
  // A folder listed through a copied descriptor shares its read position, so a listing that did
  // not rewind would come back empty the second time.
  EXPECT_EQ(server->classes().size(), ids.size()) << "a second listing finds the same classes";

  // Removed, it is no longer served; made anew, its writes go into the new folder, not the one removed.
  fs::remove_all(root / "5a");
  EXPECT_EQ(sync("5a", body).status, 404);
  EXPECT_EQ(records("5a", "HDATAA").status, 404);
  fs::create_directories(root / "5a");
  // Number 1 again, now with other bytes. The removed folder's journal would take this for a
  // cloned tablet, so success shows that a new store was opened; the store tells the folders apart
  // by device, inode and link count, not by name.
  EXPECT_EQ(sync("5a", syncBody({{1, "records", "HDATAA", second}})).status, 200);
  EXPECT_EQ(readFile(root / "5a" / "HDATAA"), second);
  EXPECT_EQ(records("5a", "HDATAA").body, second);
}

TEST(ClassServerOwnFolder, ADataFolderHoldingLearnerFilesIsAClassNamedAfterIt) {
  ScratchDirectory scratch;
  // A folder below the scratch one, so that the class's name is known to the test.
  const fs::path data = fs::path(scratch.path()) / "Class-4B";
  fs::create_directories(data / "5a");
  // Must be written before the server is made: whether the data folder is itself a class is
  // settled as the server starts.
  std::ofstream(data / "HDATAA", std::ios::binary) << record("2024-06-03", 352, 7);
  const ClassServer server(data, nullptr);
  std::vector<std::string> ids;
  for (const ServedClass& served : server.classes()) ids.push_back(served.id);
  // The data folder's own class leads the list; sorted by bytes, 5a would stand before it.
  EXPECT_EQ(ids, (std::vector<std::string>{"Class-4B", "5a"}));
  HttpRequest request;
  request.method = "GET";
  request.path = "/Class-4B/api/records";
  request.query["name"] = "HDATAA";
  EXPECT_EQ(server.handle(request).body, record("2024-06-03", 352, 7));
}

TEST_F(ClassServerTest, AnAddressOfNoClassIsToldInJapanese) {
  for (const char* path : {"/5z/", "/4b/nothing-here"}) {
    HttpRequest request;
    request.method = "GET";
    request.path = path;
    const HttpResponse response = server->handle(request);
    EXPECT_EQ(response.status, 404) << path;
    // No ASCII letter at all, so the text can hold neither an English phrase nor the requested
    // path. The cast is needed because isalpha is undefined for negative values, which the bytes
    // of Japanese text are where char is signed.
    EXPECT_TRUE(std::none_of(response.body.begin(), response.body.end(),
                             [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        << path << ": " << response.body;
  }
}

// The limit is static and follows from the path alone: no server or folder exists here, so a class
// need not exist to have one. The teacher's routes match whole, as file takes a body and files
// does not.
TEST(ClassServerLimits, OnlyTheRoutesThatTakeABodyTakeOne) {
  EXPECT_EQ(ClassServer::bodyLimit("/4b/api/sync"), PupilSyncLimit);
  EXPECT_EQ(ClassServer::bodyLimit("/4b/api/records"), 0u);
  EXPECT_EQ(ClassServer::bodyLimit("/4b/"), 0u);
  EXPECT_EQ(ClassServer::bodyLimit("/../api/sync"), 0u);
  EXPECT_GT(ClassServer::bodyLimit("/4b/teacher/file"), 0u);
  EXPECT_GT(ClassServer::bodyLimit("/4年2組/teacher/sign-in"), 0u);
  EXPECT_EQ(ClassServer::bodyLimit("/4b/teacher/files"), 0u);
}

}  // namespace
