// The teacher's routes as a browser meets them: sign-in, sessions bound to
// their class, cross-site requests, uploads, the class list and slowing after
// failed sign-ins. Each refusal leaves the class folder as it was.
#include "server/teacher_routes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "host/headless/scratch_directory.h"
#include "server/class_list.h"
#include "server/class_roster.h"
#include "server/removed_records.h"
#include "server/teacher_access.h"
#include "server/teacher_pages.h"
#include "test_support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// The password SetUp gives class 4b. Class 4c gets a different one, so a test can tell when one
// class's password or session is taken for the other's.
const std::string Password = "sakura-2024";

// Returns the first header whose name matches exactly, upper and lower case included. A missing
// header reads as "", the same as an empty one. When a response sets several cookies this gives
// the first Set-Cookie alone; cookieNamed looks through the rest.
std::string header(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers)
    if (key == name) return value;
  return "";
}

// Every file of the folder with its contents, to show that nothing was written.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  // A map sorts by file name, so two snapshots compare equal whatever order the directory is
  // walked in.
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] = readFile(entry.path());
  return contents;
}

// What the browser gets: the body, or the bytes of a streamed one.
std::string sentBody(const HttpResponse& response) {
  if (!response.stream) return response.body;
  // Sized to the length the response announces, then filled piece by piece, since one call of the
  // stream may return fewer bytes than asked for.
  std::string bytes(response.streamSize, '\0');
  uint64_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = response.stream(done, bytes.data() + done, bytes.size() - done);
    // Zero means no more bytes and a negative count a failure; going on after either could loop
    // for ever.
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
  }
  // Cut to what really came, so a stream that ends early compares as a shorter body and not as one
  // padded with zero bytes.
  bytes.resize(done);
  return bytes;
}

// Latin letters a teacher would read: the words of the message, without the file names it quotes.
bool holdsLatinWords(std::string text, const std::vector<std::string>& names) {
  // Erases every occurrence of each name from this function's own copy of the text. The names must
  // not be empty: an empty one is found at 0 after each erase, and the loop would not end.
  for (const std::string& name : names)
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.erase(at, name.size());
  return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Builds an application/x-www-form-urlencoded body: the fields in the map's order, joined by '&'.
// Values are escaped but names are not, so a name must be plain letters. "sakura-2024" under
// "password" becomes "password=sakura%2D2024", because the hyphen is not alphanumeric.
std::string formBody(const std::map<std::string, std::string>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += name + '=';
    for (const char c : value) {
      // Room for '%', two hex digits and the closing zero.
      char hex[4];
      // The cast keeps a byte above 0x7F from turning into a negative int, which would print as
      // eight hex digits: the byte 0xE3 must give %E3.
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      body += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : std::string(hex);
    }
  }
  return body;
}

// The value a response sets for the cookie `name`; empty when it sets none.
std::string cookieNamed(const HttpResponse& response, const std::string& name) {
  // Looks at all headers because a sign-in sets both the session's cookie and the browser's. For
  // "velkora-device=abc; Path=/" the name is 14 long and the ';' stands at 18, so 18 - 14 - 1 = 3
  // characters are taken from position 15.
  for (const auto& [key, value] : response.headers)
    if (key == "Set-Cookie" && value.rfind(name + "=", 0) == 0)
      return value.substr(name.size() + 1, value.find(';') - name.size() - 1);
  return "";
}

// Gives each test two classes with different passwords, one learner file in 4b and a clock that
// the test moves by hand. The helpers build requests as the school's own pages would send them; a
// test then spoils one part of a request and looks at the answer and at the folder.
class TeacherRoutes : public ::testing::Test {
 protected:
  // The sign-in state outlives a single test, so it is reset first: failures or sessions left by
  // an earlier test would otherwise change the statuses expected here.
  void SetUp() override {
    teacherAccess().reset();
    // The clock reads the member `now` through `this`, so waits and session ages depend on the
    // test's own steps and not on how fast the machine runs.
    teacherAccess().setClock([this] { return now; });
    fs::create_directory("4b");
    fs::create_directory("4c");
    std::string error;
    ASSERT_TRUE(setTeacherPassword("4b", Password, error)) << error;
    ASSERT_TRUE(setTeacherPassword("4c", "another-password", error)) << error;
    // The length 14 is given outright: ten bytes of date and four binary ones. Tests look for the
    // date to see whether contents leaked, and for the 14 bytes to see that a download is exact.
    std::ofstream("4b/HDATA12", std::ios::binary) << std::string("2024-05-30\xFC\x02\x87\x02", 14);
  }
  // The clock set in SetUp points into this fixture, which is about to be destroyed. It is
  // replaced by a static function that needs no object.
  void TearDown() override { teacherAccess().setClock(TeacherAccess::Clock(steadyClock)); }

  // Milliseconds, the unit of `now`, from a clock that is not moved by changes to the system's
  // time.
  static int64_t steadyClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // A request as the class's own page would send it. The path is the part below the class's
  // prefix, so "/teacher/" and not "/4b/teacher/", and header names are in lower case.
  HttpRequest request(const std::string& method, const std::string& path) const {
    HttpRequest r;
    r.method = method;
    r.path = path;
    r.peer = "192.0.2.7";
    r.headers["host"] = "server.school:8080";
    // A POST carries an Origin that agrees with the Host, port included, and the browser's
    // same-origin mark. The tests of refused posts start from this and change a single header, so
    // the refusal can be traced to that change.
    if (method == "POST") {
      r.headers["origin"] = "http://server.school:8080";
      r.headers["sec-fetch-site"] = "same-origin";
    }
    return r;
  }

  // Sends the form without a cookie or a token, as a browser new to the class does. The peer is a
  // parameter because failed tries are counted by address.
  HttpResponse signIn(const ServedClass& served, const std::string& password, const std::string& peer = "192.0.2.7") {
    HttpRequest r = request("POST", "/teacher/sign-in");
    r.peer = peer;
    r.headers["content-type"] = "application/x-www-form-urlencoded";
    r.body = formBody({{"password", password}});
    return teacherRoute(served, r);
  }

  // The cookie's value, and the page's form token read from the first page.
  struct Signed {
    // `cookie` is the whole "name=value" pair as it goes back in a Cookie header, without the
    // attributes. `token` stays empty when the page held none, so a test that depends on it checks
    // its size first.
    std::string cookie, token;
  };
  // Signs in, then opens the teacher's first page with the new cookie, because the form token is
  // given out there and not in the sign-in's answer. A test that needs a signed-in teacher calls
  // this before it takes its snapshot of the folder.
  Signed signedIn(const ServedClass& served, const std::string& password) {
    const HttpResponse response = signIn(served, password);
    // Takes the first Set-Cookie of the answer, so it relies on the session's cookie being set
    // ahead of the browser's lasting one.
    const std::string setCookie = header(response, "Set-Cookie");
    Signed result;
    result.cookie = setCookie.substr(0, setCookie.find(';'));
    HttpRequest home = request("GET", "/teacher/");
    home.headers["cookie"] = result.cookie;
    const std::string page = teacherRoute(served, home).body;
    const size_t at = page.find("data-token=\"");
    // Skips the 12 characters of data-token=" and takes the 64 of the token.
    if (at != std::string::npos) result.token = page.substr(at + 12, 64);
    return result;
  }

  HttpResponse passwordChange(const Signed& teacher, const std::string& current, const std::string& fresh) {
    HttpRequest r = request("POST", "/teacher/password");
    r.headers["cookie"] = teacher.cookie;
    r.headers["content-type"] = "application/x-www-form-urlencoded";
    r.body = formBody({{"current", current}, {"new", fresh}, {"again", fresh}, {"token", teacher.token}});
    return teacherRoute(classB, r);
  }

  // The body is the file's bytes alone, so the name goes in the query and the token in the header.
  // Other tests take this request and change its path to reach a different route with the same
  // session.
  HttpRequest upload(const Signed& teacher, const std::string& name, const std::string& bytes) const {
    HttpRequest r = request("POST", "/teacher/file");
    r.query["name"] = name;
    r.headers["cookie"] = teacher.cookie;
    r.headers["x-velkora-token"] = teacher.token;
    r.body = bytes;
    return r;
  }

  ScratchDirectory scratch;
  // Milliseconds. It moves only when a test adds to it, which lets a test stand one millisecond
  // before the end of a wait. Tests with threads leave it alone while the threads read it.
  int64_t now = 1000000;
  const ServedClass classB{"4b", "4b"};
  const ServedClass classC{"4c", "4c"};
};

// The answer is a redirect to a full path with the class's prefix, although the request came in
// without it.
TEST_F(TeacherRoutes, TheRightPasswordOpensASessionWithAGuardedCookie) {
  const HttpResponse response = signIn(classB, Password);
  EXPECT_EQ(response.status, 303);
  EXPECT_EQ(header(response, "Location"), "/4b/teacher/");
  const std::string cookie = header(response, "Set-Cookie");
  EXPECT_EQ(cookie.rfind("velkora-teacher=", 0), 0u) << cookie;
  // The path keeps the cookie away from the pupils' pages, HttpOnly keeps it from scripts, and
  // Strict keeps it off requests that start on another site.
  for (const char* attribute : {"; Path=/4b/teacher", "; HttpOnly", "; SameSite=Strict"})
    EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute;
  // Over plain HTTP the attribute has to be left out, since a browser would not send such a cookie
  // back on that connection.
  EXPECT_EQ(cookie.find("Secure"), std::string::npos);

  HttpRequest secure = request("POST", "/teacher/sign-in");
  // The scheme is part of an origin, so the Origin header changes to https together with this
  // flag; otherwise the two would disagree.
  secure.secure = true;
  secure.headers["origin"] = "https://server.school:8080";
  secure.body = formBody({{"password", Password}});
  EXPECT_NE(header(teacherRoute(classB, secure), "Set-Cookie").find("; Secure"), std::string::npos);
}

TEST_F(TeacherRoutes, TheHashIsKeptForTheServerAloneAndHoldsNoPassword) {
  struct stat status {};
  ASSERT_EQ(::stat(passwordFile("4b").c_str(), &status), 0);
  // Read and write for the owner, nothing for the group or others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::string kept = readFile(passwordFile("4b"));
  EXPECT_EQ(kept.rfind("$argon2id$", 0), 0u) << kept;
  EXPECT_EQ(kept.find(Password), std::string::npos);
}

TEST_F(TeacherRoutes, WithoutAValidSessionOfThisClassEveryPageLeadsToTheSignIn) {
  const Signed teacherOfC = signedIn(classC, "another-password");
  // An empty cookie here would make the case of another class the same as the case without a
  // cookie.
  ASSERT_FALSE(teacherOfC.cookie.empty());
  struct Case {
    const char* what;
    std::string cookie;
  };
  const Case cases[] = {
      {"no cookie", ""},
      {"a forged cookie", "velkora-teacher=" + std::string(64, 'a')},
      {"a cookie of another class", teacherOfC.cookie},
  };
  for (const Case& c : cases) {
    // The paths cover the list, a single file, the ZIP and the report, because each is a route of
    // its own and could miss the check by itself.
    for (const char* path : {"/teacher/files", "/teacher/file", "/teacher/files.zip", "/teacher/report"}) {
      HttpRequest r = request("GET", path);
      r.query["name"] = "HDATA12";
      r.headers["cookie"] = c.cookie;
      const HttpResponse response = teacherRoute(classB, r);
      EXPECT_EQ(response.status, 303) << c.what << " " << path;
      // The date stands in HDATA12, so finding it in the body would mean that a pupil's record
      // went out along with the redirect.
      EXPECT_EQ(response.body.find("2024-05-30"), std::string::npos) << c.what << " " << path;
    }
  }
  // The same cookie still works in its own class.
  HttpRequest own = request("GET", "/teacher/files");
  own.headers["cookie"] = teacherOfC.cookie;
  EXPECT_EQ(teacherRoute(classC, own).status, 200);
}

TEST_F(TeacherRoutes, AWrongPasswordIsRefusedAndGivesNoCookie) {
  for (const std::string& wrong :
       {std::string("wrong-password"), std::string(""), Password + " ", std::string(4096, 'x')}) {
    // The password is compared as typed: the one with a space at its end is wrong, and the empty
    // and the 4096-character ones get the same 403 as an ordinary mistake.
    const HttpResponse response = signIn(classB, wrong);
    EXPECT_EQ(response.status, 403) << wrong.size();
    EXPECT_EQ(header(response, "Set-Cookie"), "");
    // Forgets the failure before the next try. Four failures are free, so without this the sign-in
    // after the loop would be the fifth try and get 429 in place of 403.
    teacherAccess().reset();
  }
  // Another class's password is not this one's.
  EXPECT_EQ(signIn(classB, "another-password").status, 403);
}

TEST_F(TeacherRoutes, ForgedOrCrossSitePostsAreRefusedWithNothingWritten) {
  const Signed teacher = signedIn(classB, Password);
  const Signed teacherOfC = signedIn(classC, "another-password");
  // With an empty token all the cases below would be refused for want of a token, whatever they
  // change.
  ASSERT_EQ(teacher.token.size(), 64u);
  struct Case {
    const char* what;
    std::function<void(HttpRequest&)> change;
  };
  const Case cases[] = {
      {"no token", [](HttpRequest& r) { r.headers.erase("x-velkora-token"); }},
      {"a wrong token", [](HttpRequest& r) { r.headers["x-velkora-token"] = std::string(64, '0'); }},
      {"another class's token", [&](HttpRequest& r) { r.headers["x-velkora-token"] = teacherOfC.token; }},
      {"another class's session",
       [&](HttpRequest& r) {
         // Cookie and token belong together here, and the session is a live one. What is wrong is
         // the class it was opened for.
         r.headers["cookie"] = teacherOfC.cookie;
         r.headers["x-velkora-token"] = teacherOfC.token;
       }},
      {"from another site", [](HttpRequest& r) { r.headers["sec-fetch-site"] = "cross-site"; }},
      {"from a sibling site", [](HttpRequest& r) { r.headers["sec-fetch-site"] = "same-site"; }},
      {"another origin", [](HttpRequest& r) { r.headers["origin"] = "http://evil.example"; }},
      {"an opaque origin", [](HttpRequest& r) { r.headers["origin"] = "null"; }},
      {"the origin without its port", [](HttpRequest& r) { r.headers["origin"] = "http://server.school"; }},
  };
  const auto before = folderContents("4b");
  for (const Case& c : cases) {
    // Built anew for each case, so one case's change is not carried into the next.
    HttpRequest fileUpload = upload(teacher, "HDATA7", std::string(14, '1'));
    c.change(fileUpload);
    EXPECT_EQ(teacherRoute(classB, fileUpload).status, 403) << c.what;

    // The token is in the header, not among the form's fields, so the changes that erase or
    // replace the header reach this request too.
    HttpRequest listSave = upload(teacher, "", formBody({{"names", "やまだ\nすずき"}}));
    listSave.path = "/teacher/class-list";
    listSave.headers["content-type"] = "application/x-www-form-urlencoded";
    c.change(listSave);
    EXPECT_EQ(teacherRoute(classB, listSave).status, 403) << c.what;

    // Copied after the change was made, so it carries the same fault to a third route.
    HttpRequest password = listSave;
    password.path = "/teacher/password";
    EXPECT_EQ(teacherRoute(classB, password).status, 403) << c.what;
  }
  // One comparison after the loop covers the three posts of each case: a new file, a changed list
  // or a new password hash would show here.
  EXPECT_EQ(folderContents("4b"), before);
  // The same upload, genuine, goes through.
  EXPECT_EQ(teacherRoute(classB, upload(teacher, "HDATA7", std::string(14, '1'))).status, 200);
  EXPECT_EQ(readFile("4b/HDATA7"), std::string(14, '1'));
}

TEST_F(TeacherRoutes, ACrossSiteSignInIsRefused) {
  HttpRequest r = request("POST", "/teacher/sign-in");
  r.headers["origin"] = "http://evil.example";
  r.headers["sec-fetch-site"] = "cross-site";
  // The password is right. The sign-in form has no session token yet, so the two headers above are
  // what tells this request from a genuine one.
  r.body = formBody({{"password", Password}});
  const HttpResponse response = teacherRoute(classB, r);
  EXPECT_EQ(response.status, 403);
  EXPECT_EQ(header(response, "Set-Cookie"), "");
}

TEST_F(TeacherRoutes, UploadsTakeLearnerFilesOnlyWithinTheirBound) {
  const Signed teacher = signedIn(classB, Password);
  // Taken after the sign-in and before the first upload. It holds HDATA12 from SetUp, which the
  // 409 case must leave as it was.
  const auto before = folderContents("4b");
  struct Case {
    std::string name;
    int status;
  };
  // Names that leave the folder, are not a learner's file, or could not have come from the drill
  // are bad requests. HDATA12 is a good name, and is refused because it would overwrite a file
  // without being asked to.
  const Case refused[] = {
      {"../HDATA1", 400},
      {"sub/HDATA1", 400},
      {"/etc/passwd", 400},
      {"HDATA1/..", 400},
      {"hdata1", 400},
      {"HDATAtaro", 400},              // the drill writes a to z upper-cased
      {"HDATA1234567890123", 400},     // more than the learner field holds
      {"HDATAやまだたろうさん", 400},  // eight kana: 16 bytes
      {"HDATA1:2", 400},
      {"HDATA1\n", 400},
      {"HDATA1 ", 400},
      {"notes.txt", 400},
      {".teacher-password", 400},
      {"class-list.txt", 400},
      {"HLOG12.txt", 400},
      {"BAIKAI12", 400},
      {"", 400},
      {"HDATA12", 409},  // there already
  };
  for (const Case& c : refused)
    EXPECT_EQ(teacherRoute(classB, upload(teacher, c.name, std::string(14, '9'))).status, c.status) << c.name;
  // One byte over the bound, under a name that would be taken, so that the size alone decides.
  EXPECT_EQ(teacherRoute(classB, upload(teacher, "HDATA5", std::string(UploadLimit + 1, '9'))).status, 413);
  EXPECT_EQ(folderContents("4b"), before);

  // The learner's part may be empty, hold kana, contain a point, or belong to a log ending in
  // .csv. Three kana count as six bytes, two for each, which fits the field.
  const Case taken[] = {{"HDATA", 200}, {"HDATAやまだ", 200}, {"HLOGTARO.csv", 200}, {"HDATATAR.O", 200}};
  for (const Case& c : taken) EXPECT_EQ(teacherRoute(classB, upload(teacher, c.name, "x")).status, c.status) << c.name;
  EXPECT_EQ(readFile("4b/HDATAやまだ"), "x");

  HttpRequest replace = upload(teacher, "HDATA12", std::string(28, '3'));
  // The name that gave 409 above is taken with this. The file then holds the 28 new bytes alone,
  // so it was replaced and not appended to.
  replace.query["replace"] = "1";
  EXPECT_EQ(teacherRoute(classB, replace).status, 200);
  EXPECT_EQ(readFile("4b/HDATA12"), std::string(28, '3'));
}

TEST_F(TeacherRoutes, AnUploadNeverWritesThroughALink) {
  const Signed teacher = signedIn(classB, Password);
  std::ofstream("outside", std::ios::binary) << "kept";
  // A link's target is read from the folder the link is in, so "../outside" is the file written on
  // the line before, next to 4b.
  fs::create_symlink("../outside", "4b/HDATA8");
  HttpRequest replace = upload(teacher, "HDATA8", "new");
  // Asks for replacing, so that the link is not refused merely because the name is already there.
  replace.query["replace"] = "1";
  const HttpResponse refused = teacherRoute(classB, replace);
  // The exact status is left open; what counts is that the upload is not reported as done and the
  // file behind the link keeps its contents.
  EXPECT_NE(refused.status, 200);
  EXPECT_EQ(readFile("outside"), "kept");
  // Said in Japanese; the system's own words only in the server's log.
  EXPECT_FALSE(holdsLatinWords(refused.body, {"message"})) << refused.body;
}

// A form longer than its route takes is refused whole: it once read as an empty
// form, and an empty class list was saved over the class's.
TEST_F(TeacherRoutes, AFormOverItsBoundIsRefusedWithNothingWritten) {
  const Signed teacher = signedIn(classB, Password);
  std::string error;
  // A saved list has to be there first, or the loss of it could not be seen in the snapshot.
  ASSERT_TRUE(writeClassList("4b", checkPupils({{"1", "山田", "", ""}}).pupils, error)) << error;
  const auto before = folderContents("4b");
  HttpRequest save = request("POST", "/teacher/class-list");
  save.headers["cookie"] = teacher.cookie;
  save.headers["content-type"] = "application/x-www-form-urlencoded";
  // The genuine token stands at the front and the names run to 307200 bytes, so session and token
  // are in order and the size is what gets refused.
  save.body = "token=" + teacher.token + "&names=" + std::string(300 * 1024, 'a');
  const HttpResponse answer = teacherRoute(classB, save);
  EXPECT_EQ(answer.status, 413);
  EXPECT_NE(answer.body.find("大きすぎます"), std::string::npos);
  EXPECT_EQ(folderContents("4b"), before);
}

// The portal page's forms change the class's roster from its own signed-in
// page alone, and a malformed id is told on the page.
TEST_F(TeacherRoutes, ThePortalFormsTakeEffectOnlyFromTheClasssOwnPage) {
  std::string error;
  // The form links a learner by name, so that name must already be on the class list.
  ASSERT_TRUE(writeClassList("4b", checkPupils({{"1", "山田", "", ""}}).pupils, error)) << error;
  const Signed teacher = signedIn(classB, Password);
  const Signed other = signedIn(classC, "another-password");
  const std::string id = "a0000000-0000-4000-8000-000000000001";
  // Posts to class 4b whoever is signed in, with cookie and token chosen apart. That way the first
  // refusal lacks just the token, and the second has a matching pair from the other class.
  const auto link = [&](const Signed& who, const std::string& token, const std::string& sourcedId) {
    HttpRequest r = request("POST", "/teacher/portal/pupil");
    r.headers["cookie"] = who.cookie;
    r.headers["content-type"] = "application/x-www-form-urlencoded";
    r.body = formBody({{"token", token}, {"action", "link"}, {"learner", "山田"}, {"id", sourcedId}});
    return teacherRoute(classB, r);
  };
  const auto before = folderContents("4b");
  EXPECT_EQ(link(teacher, "", id).status, 403) << "no token";
  EXPECT_EQ(link(other, other.token, id).status, 403) << "another class's teacher";
  const HttpResponse malformed = link(teacher, teacher.token, "12345");
  EXPECT_EQ(malformed.status, 400);
  EXPECT_NE(malformed.body.find("形がちがいます"), std::string::npos);
  // Checked before the genuine request is sent, since that one does change the folder.
  EXPECT_EQ(folderContents("4b"), before);

  const HttpResponse linked = link(teacher, teacher.token, id);
  EXPECT_EQ(linked.status, 200);
  EXPECT_NE(linked.body.find("つなぎました"), std::string::npos);
  // The result is dereferenced on the next line, so a missing pupil has to end the test here.
  ASSERT_TRUE(findPupil(readClassRoster("4b"), id));
  // The link is marked as made by the teacher's hand.
  EXPECT_TRUE(findPupil(readClassRoster("4b"), id)->byTeacher);
}

// A file of any size is listed, downloaded alone and in the class's ZIP.
TEST_F(TeacherRoutes, EveryFileOfTheClassGoesOutWhateverItsSize) {
  const Signed teacher = signedIn(classB, Password);
  // 9 MiB, which is 9437184 bytes.
  std::string large(9 << 20, '\0');
  // The digits 0 to 9 in turn, so a piece that is shifted, lost or sent twice shows up, unless the
  // shift is a multiple of ten.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('0' + i % 10);
  std::ofstream("4b/HLOGやまだ.csv", std::ios::binary) << large;
  auto get = [&](const std::string& path, const std::string& name = "") {
    HttpRequest r = request("GET", path);
    r.headers["cookie"] = teacher.cookie;
    if (!name.empty()) r.query["name"] = name;
    return teacherRoute(classB, r);
  };
  EXPECT_NE(get("/teacher/files").body.find("HLOGやまだ.csv"), std::string::npos);
  const HttpResponse one = get("/teacher/file", "HLOGやまだ.csv");
  EXPECT_EQ(one.status, 200);
  // Compared inside EXPECT_TRUE so that a failure does not print two texts of nine million
  // characters.
  EXPECT_TRUE(sentBody(one) == large);
  // Written beside the class folder and not into it.
  std::ofstream("class.zip", std::ios::binary) << sentBody(get("/teacher/files.zip"));
  // An independent reader opens the archive: Python's zipfile checks each entry's checksum while
  // reading it. The test needs python3 on the path, and prints "name:size" for the sorted entries
  // on one line.
  FILE* pipe = popen(
      "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(\"class.zip\"); "
      "print(*sorted(f\"{i.filename}:{len(z.read(i))}\" for i in z.infolist()))'",
      "r");
  char listing[256] = {};
  ASSERT_NE(pipe, nullptr);
  // Read to the end before pclose, and one byte less than the buffer so that a zero remains at its
  // end.
  const size_t got = fread(listing, 1, sizeof listing - 1, pipe);
  pclose(pipe);
  // The whole line is compared, so it also shows that no further file, such as the one with the
  // password's hash, got into the ZIP.
  EXPECT_EQ(std::string(listing, got), "HDATA12:14 HLOGやまだ.csv:" + std::to_string(large.size()) + "\n");
}

// A class list that cannot be saved says why in the teacher's words, and shows what was typed.
TEST_F(TeacherRoutes, AClassListThatCannotBeSavedSaysSoInJapanese) {
  const Signed teacher = signedIn(classB, Password);
  // Saving writes both files, so each is blocked in turn: a failure at either one must reach the
  // teacher.
  for (const char* blocked : {"class-register.csv", "class-list.txt"}) {
    // Clears what the round before left. remove_all is needed because the blocked name is then a
    // folder with something in it.
    fs::remove_all("4b/class-register.csv");
    fs::remove_all("4b/class-list.txt");
    fs::create_directory(std::string("4b/") + blocked);  // no file can take its place
    // With an entry inside, the folder cannot be taken away by a plain remove either.
    fs::create_directory(std::string("4b/") + blocked + "/inside");
    HttpRequest save = request("POST", "/teacher/class-list");
    save.headers["cookie"] = teacher.cookie;
    save.headers["content-type"] = "application/x-www-form-urlencoded";
    save.body = formBody({{"names", "1,山田\u3000花子,やまだ はなこ"}, {"token", teacher.token}});
    const HttpResponse answer = teacherRoute(classB, save);
    EXPECT_EQ(answer.status, 500) << blocked;
    EXPECT_NE(answer.body.find("保存できませんでした"), std::string::npos) << blocked;
    // The typed line comes back with its wide space unchanged, so the teacher can send it again
    // without retyping.
    EXPECT_NE(answer.body.find("1,山田\u3000花子,やまだ はなこ"), std::string::npos) << blocked;
    // Looks for a word of the system's own error text, which does not belong on the page.
    EXPECT_EQ(answer.body.find("directory"), std::string::npos) << blocked;
  }
}

TEST_F(TeacherRoutes, FailedSignInsFromOneAddressDoubleItsWait) {
  // The fourth failure is still answered 403, but it starts the first wait, of one second.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(signIn(classB, "guess").status, 403) << i;
  // Four are free; then each failure doubles the wait, and a try within it is not even checked.
  for (const int seconds : {1, 2, 4, 8, 16, 32}) {
    // Even the right password gets 429 within the wait. Such a try is not counted as a failure:
    // the wait keeps its length and ends at the time first given.
    const HttpResponse waiting = signIn(classB, Password);
    EXPECT_EQ(waiting.status, 429) << seconds;
    EXPECT_EQ(header(waiting, "Set-Cookie"), "") << seconds;
    EXPECT_EQ(header(waiting, "Retry-After"), std::to_string(seconds));
    // Steps to the last millisecond of the wait and, after one more refusal, over its end. The
    // guess then made is checked, fails and doubles the wait for the next round: 1 second, then 2,
    // up to 32.
    now += seconds * 1000 - 1;
    EXPECT_EQ(signIn(classB, Password).status, 429) << seconds;
    now += 1;
    EXPECT_EQ(signIn(classB, "guess").status, 403) << seconds;
  }
  for (int i = 0; i < 3; ++i) {
    // Five minutes outlast whatever wait is running. The last guess of the loop above left 64
    // seconds; these three failures would make it 128, 256 and 512, and the last is held at 300.
    now += 300 * 1000;
    EXPECT_EQ(signIn(classB, "guess").status, 403) << i;
  }
  EXPECT_EQ(header(signIn(classB, Password), "Retry-After"), "300");  // five minutes at the longest
  // Another address is not held up by this one's failures, nor another class.
  EXPECT_EQ(signIn(classB, Password, "192.0.2.8").status, 303);
  EXPECT_EQ(signIn(classC, "another-password").status, 303);
  // The refused try above did not prolong the wait, so exactly 300 seconds are enough.
  now += 300 * 1000;
  EXPECT_EQ(signIn(classB, Password).status, 303);
  // A right password forgets the failures.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(signIn(classB, "guess").status, 403) << i;
}

TEST_F(TeacherRoutes, WrongPasswordsSentAtOnceAreCheckedOnlyAsOftenAsOneAfterTheOther) {
  const Signed teacher = signedIn(classB, Password);
  // The sign-in, and the password form of a session left open: each of the two asks for the password.
  const std::vector<std::function<int()>> forms = {
      [&] { return signIn(classB, "guess", "192.0.2.9").status; },
      [&] { return passwordChange(teacher, "guess", "new-password-1").status; },
  };
  for (size_t form = 0; form < forms.size(); ++form) {
    std::vector<std::thread> guessers;
    std::atomic<int> checked{0}, waiting{0};
    // The clock stands still during all sixteen tries, so no wait can run out between them. A try
    // has to be counted before its password is hashed; counted afterwards, many could start while
    // the number of failures was still below four.
    for (int i = 0; i < 16; ++i)
      guessers.emplace_back([&] {
        // A status other than 403 or 429 adds nothing to either counter, so the sums of 4 and 12
        // would fall short and show it.
        const int status = forms[form]();
        (status == 403 ? checked : waiting) += status == 403 || status == 429 ? 1 : 0;
      });
    // Joined before the counters are read and before the variables the threads refer to go out of
    // scope.
    for (std::thread& guesser : guessers) guesser.join();
    EXPECT_EQ(checked, 4) << form;
    EXPECT_EQ(waiting, 12) << form;
  }
}

TEST_F(TeacherRoutes, WrongCurrentPasswordsSlowThePasswordFormAsTheySlowTheSignIn) {
  const Signed teacher = signedIn(classB, Password);
  // Uses up the four free failures of this address; the last of them starts a wait of one second.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(passwordChange(teacher, "guess", "new-password-1").status, 403) << i;
  for (const int seconds : {1, 2, 4}) {
    // Within the wait even the right password changes nothing.
    const HttpResponse waiting = passwordChange(teacher, Password, "new-password-1");
    EXPECT_EQ(waiting.status, 429) << seconds;
    EXPECT_EQ(header(waiting, "Retry-After"), std::to_string(seconds));
    EXPECT_NE(waiting.body.find(std::to_string(seconds) + " 秒ほど待って"), std::string::npos) << waiting.body;
    // Asks for the stored password directly. It is still the old one, so the refused form wrote
    // nothing although the current password in it was right.
    EXPECT_TRUE(checkSignInPassword("4b", Password, true) == SignInCheck::Right);
    now += seconds * 1000;
    EXPECT_EQ(passwordChange(teacher, "guess", "new-password-1").status, 403) << seconds;
  }
  // They are the failures of this address: its sign-in waits too, another address's does not.
  EXPECT_EQ(signIn(classB, Password).status, 429);
  EXPECT_EQ(signIn(classB, Password, "192.0.2.8").status, 303);
  // The guesses after the waits of 1, 2 and 4 seconds failed, which leaves a wait of 8.
  now += 8 * 1000;
  EXPECT_EQ(passwordChange(teacher, Password, "new-password-1").status, 200);
  EXPECT_TRUE(checkSignInPassword("4b", "new-password-1", true) == SignInCheck::Right);
}

TEST_F(TeacherRoutes, GuessersOnManyAddressesNeverKeepTheTeachersBrowserOut) {
  // The teacher signed in on this browser before, from the school's one address.
  const std::string device = cookieNamed(signIn(classB, Password, "198.51.100.1"), "velkora-device");
  ASSERT_FALSE(device.empty());
  // Fifty addresses guess, each as often as its wait allows.
  for (int round = 0; round < 6; ++round) {
    if (round > 0) now += 60 * 1000;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(signIn(classB, "guess", "198.51.100." + std::to_string(i)).status, 403);
  }
  // Sends the browser's cookie without a session, from the address that is waiting. What lets it
  // through can then be nothing but the cookie.
  const auto teacher = [&](const std::string& cookie, const std::string& password) {
    HttpRequest r = request("POST", "/teacher/sign-in");
    r.peer = "198.51.100.1";
    r.headers["content-type"] = "application/x-www-form-urlencoded";
    r.headers["cookie"] = "velkora-device=" + cookie;
    r.body = formBody({{"password", password}});
    return teacherRoute(classB, r);
  };
  EXPECT_EQ(signIn(classB, Password, "198.51.100.1").status, 429);  // the address itself waits
  EXPECT_EQ(teacher(device, Password).status, 303);                 // the teacher's browser does not
  EXPECT_EQ(signIn(classB, Password, "203.0.113.9").status, 303);   // nor a new address
  // The browser's standing is its own: its own failures slow it, a forged or
  // another class's cookie is a guest's, and a new password ends it.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(teacher(device, "typo").status, 403) << i;
  EXPECT_EQ(teacher(device, Password).status, 429);
  // One second ends the browser's own first wait. The address still has three of its four seconds
  // to go, and the refusals below depend on that.
  now += 1000;
  EXPECT_EQ(teacher(device, Password).status, 303);
  std::string forged = device;
  // Changes the last character and nothing else, so the forged value keeps the length of a genuine
  // one.
  forged.back() = forged.back() == '0' ? '1' : '0';
  const std::string otherClass = cookieNamed(signIn(classC, "another-password", "203.0.113.9"), "velkora-device");
  for (const std::string& cookie : {forged, otherClass}) EXPECT_EQ(teacher(cookie, Password).status, 429) << cookie;
  std::string error;
  ASSERT_TRUE(setTeacherPassword("4b", "momiji-2025", error)) << error;
  // The password is the new, right one. The cookie no longer counts, so the request is treated as
  // any other from the waiting address.
  EXPECT_EQ(teacher(device, "momiji-2025").status, 429);
}

TEST_F(TeacherRoutes, AFloodOfGuestsWaitsForTheHashingOrIsTurnedAwayButTheKnownBrowserNever) {
  // Fetched before the flood starts, so this sign-in has no guests to compete with.
  const std::string device = cookieNamed(signIn(classB, Password, "198.51.100.1"), "velkora-device");
  ASSERT_FALSE(device.empty());
  std::vector<std::thread> guests;
  std::atomic<int> checked{0}, turnedAway{0}, other{0};
  std::atomic<bool> go{false};
  // Each guest has an address of its own and makes one guess, so no guest is held up by the wait
  // of its address.
  for (int i = 0; i < 48; ++i)
    guests.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      const int status = signIn(classB, "guess", "203.0.113." + std::to_string(i)).status;
      ++(status == 403 ? checked : status == 503 ? turnedAway : other);
    });
  // Built before the guests are let go, and sent from an address other than the one that got the
  // cookie: the browser is known by its cookie, not by where it connects from.
  HttpRequest teacher = request("POST", "/teacher/sign-in");
  teacher.headers["content-type"] = "application/x-www-form-urlencoded";
  teacher.headers["cookie"] = "velkora-device=" + device;
  teacher.body = formBody({{"password", Password}});
  go = true;
  EXPECT_EQ(teacherRoute(classB, teacher).status, 303);
  for (std::thread& guest : guests) guest.join();
  // How many guests are checked and how many turned away with 503 depends on the machine, so the
  // test asks only that each got one of these two answers.
  EXPECT_EQ(other, 0);
  EXPECT_EQ(checked + turnedAway, 48);
}

TEST_F(TeacherRoutes, ASessionEndsWhenSignedOutAndAfterTheSchoolDay) {
  const Signed teacher = signedIn(classB, Password);
  HttpRequest files = request("GET", "/teacher/files");
  files.headers["cookie"] = teacher.cookie;
  EXPECT_EQ(teacherRoute(classB, files).status, 200);
  // 39600000 milliseconds on the test's clock.
  now += 11 * 3600 * 1000;  // used now and then, but begun eleven hours ago
  EXPECT_EQ(teacherRoute(classB, files).status, 303);

  const Signed again = signedIn(classB, Password);
  files.headers["cookie"] = again.cookie;
  // Signing out is a POST with the session's token, like the other forms.
  HttpRequest out = request("POST", "/teacher/sign-out");
  out.headers["cookie"] = again.cookie;
  out.headers["x-velkora-token"] = again.token;
  EXPECT_EQ(teacherRoute(classB, out).status, 303);
  // The request still sends the old cookie, so the session must have ended on the server and not
  // merely in the browser.
  EXPECT_EQ(teacherRoute(classB, files).status, 303);
}

TEST_F(TeacherRoutes, AClassListSentAfterTheSessionEndedIsShownAgainNotSaved) {
  const Signed teacher = signedIn(classB, Password);
  now += 3 * 3600 * 1000;  // left unused longer than a session waits
  HttpRequest save = request("POST", "/teacher/class-list");
  save.headers["cookie"] = teacher.cookie;
  save.headers["content-type"] = "application/x-www-form-urlencoded";
  // The second name holds markup, to see how the page gives typed text back.
  save.body = formBody({{"names", "やまだ\n<b>すずき</b>"}, {"token", teacher.token}});
  const HttpResponse answer = teacherRoute(classB, save);
  EXPECT_EQ(answer.status, 403);
  // The text is escaped on its way into the page, so the browser shows the tags as letters and
  // does not act on them.
  EXPECT_NE(answer.body.find("やまだ\n&lt;b&gt;すずき&lt;/b&gt;"), std::string::npos) << answer.body;
  EXPECT_FALSE(fs::exists("4b/class-list.txt"));
  // From another site's page nothing is shown again.
  save.headers["sec-fetch-site"] = "cross-site";
  // The session is just as dead as before; the header alone now keeps the typed names out of the
  // answer.
  EXPECT_EQ(teacherRoute(classB, save).body.find("やまだ"), std::string::npos);
}

TEST_F(TeacherRoutes, ANewPasswordEndsTheClassSessionsAndReplacesTheOldOne) {
  const Signed teacher = signedIn(classB, Password);
  HttpRequest change = request("POST", "/teacher/password");
  change.headers["cookie"] = teacher.cookie;
  change.headers["content-type"] = "application/x-www-form-urlencoded";
  // Takes the two entries of the new password apart, which passwordChange does not, and reuses the
  // same session for all the tries.
  auto send = [&](const std::string& current, const std::string& fresh, const std::string& again) {
    change.body = formBody({{"current", current}, {"new", fresh}, {"again", again}, {"token", teacher.token}});
    return teacherRoute(classB, change).status;
  };
  // A single wrong current password stays within the four free failures, so the tries that follow
  // are answered at once.
  EXPECT_EQ(send("wrong-password", "new-password-1", "new-password-1"), 403);
  EXPECT_EQ(send(Password, "new-password-1", "new-password-2"), 400);
  EXPECT_EQ(send(Password, "short", "short"), 400);
  // After a wrong current password, two entries that differ and one that is too short, the old
  // password must still hold.
  EXPECT_TRUE(checkSignInPassword("4b", Password, true) == SignInCheck::Right);
  EXPECT_EQ(send(Password, "new-password-1", "new-password-1"), 200);
  EXPECT_EQ(signIn(classB, Password).status, 403);
  HttpRequest files = request("GET", "/teacher/files");
  files.headers["cookie"] = teacher.cookie;
  // The session that changed the password ends as well, so the teacher has to sign in again with
  // the new one.
  EXPECT_EQ(teacherRoute(classB, files).status, 303);
  EXPECT_EQ(signIn(classB, "new-password-1").status, 303);
}

TEST_F(TeacherRoutes, APasswordSetOnTheServerEndsTheSessionsOpenedBefore) {
  const Signed teacher = signedIn(classB, Password);
  HttpRequest files = request("GET", "/teacher/files");
  files.headers["cookie"] = teacher.cookie;
  EXPECT_EQ(teacherRoute(classB, files).status, 200);
  std::string error;
  // Sets the password without going through the teacher's form, so ending the sessions cannot be
  // left to that form's route.
  ASSERT_TRUE(setTeacherPassword("4b", "reset-by-the-school", error)) << error;
  EXPECT_EQ(teacherRoute(classB, files).status, 303);
}

TEST_F(TeacherRoutes, WithoutAPasswordThePageTellsHowToSetOneAndNoSignInWorks) {
  // A class folder in which no password has been set.
  fs::create_directory("5a");
  const ServedClass classA{"5a", "5a"};
  const HttpResponse page = teacherRoute(classA, request("GET", "/teacher/"));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("velkora-server password 5a"), std::string::npos);
  // An empty entry must not count as equal to a password that does not exist.
  EXPECT_EQ(signIn(classA, "").status, 403);
  EXPECT_EQ(signIn(classA, Password).status, 403);
}

TEST_F(TeacherRoutes, TheSignedInTeacherSeesFilesReportClassListAndQrCode) {
  const Signed teacher = signedIn(classB, Password);
  auto get = [&](const std::string& path, const std::string& name = "") {
    HttpRequest r = request("GET", path);
    r.headers["cookie"] = teacher.cookie;
    if (!name.empty()) r.query["name"] = name;
    return teacherRoute(classB, r);
  };
  const HttpResponse files = get("/teacher/files");
  EXPECT_NE(files.body.find("HDATA12"), std::string::npos);
  // The file with the hash lies in the same folder as the pupils' files and has to be left out of
  // the list; asked for by name, it gives 404 like a file that is not there.
  EXPECT_EQ(files.body.find(".teacher-password"), std::string::npos);
  const HttpResponse one = get("/teacher/file", "HDATA12");
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(sentBody(one), std::string("2024-05-30\xFC\x02\x87\x02", 14));
  EXPECT_NE(header(one, "Content-Disposition").find("filename*=UTF-8''HDATA12"), std::string::npos);
  EXPECT_EQ(get("/teacher/file", ".teacher-password").status, 404);
  // The path points at a file that exists, so the 404 comes from refusing the name.
  EXPECT_EQ(get("/teacher/file", "../4c/.teacher-password").status, 404);
  EXPECT_EQ(get("/teacher/report").status, 200);
  const HttpResponse qr = get("/teacher/qr.svg");
  EXPECT_EQ(header(qr, "Content-Type"), "image/svg+xml");
  EXPECT_EQ(qr.body.rfind("<svg", 0), 0u);
  // No address has been set for the pupils here, so it is made from the request's Host header and
  // the class's prefix.
  EXPECT_NE(get("/teacher/qr").body.find("http://server.school:8080/4b/"), std::string::npos);
  const HttpResponse none = get("/teacher/nothing");
  EXPECT_EQ(none.status, 404);
  EXPECT_NE(none.body.find("class=\"teacher-menu"), std::string::npos);  // the way on, from any page
  for (const auto& [name, value] : files.headers)
    if (name == "Content-Security-Policy") EXPECT_NE(value.find("default-src 'none'"), std::string::npos);
}

TEST_F(TeacherRoutes, TheClassListIsSavedCheckedAndGivenToThePupilsPage) {
  const Signed teacher = signedIn(classB, Password);
  HttpRequest save = request("POST", "/teacher/class-list");
  save.headers["cookie"] = teacher.cookie;
  save.headers["content-type"] = "application/x-www-form-urlencoded";
  // Of the seven lines three are kept. The line end's \r and the outer spaces are cut, the blank
  // line and the second やまだ are dropped, the name with a colon is refused, and so is the last one:
  // ten kana, or 20 bytes, are more than the learner field holds.
  save.body = formBody(
      {{"names", "やまだ\r\n  すずき \n\nやまだ\nたなか:はなこ\n12\nたかはしさくらこさん"}, {"token", teacher.token}});
  const HttpResponse saved = teacherRoute(classB, save);
  EXPECT_EQ(saved.status, 200);
  EXPECT_NE(saved.body.find("たなか:はなこ"), std::string::npos);  // told as refused
  EXPECT_EQ(readFile("4b/class-list.txt"), "やまだ\nすずき\n12\n");

  // Sent without a cookie, because pupils do not sign in.
  const HttpResponse list = classListRoute(classB, request("GET", "/api/class-list"));
  EXPECT_EQ(list.status, 200);
  // Only the start of the body is compared, so further fields of a pupil can follow the name.
  EXPECT_EQ(
      list.body.rfind("{\"names\":[\"やまだ\",\"すずき\",\"12\"],\"pupils\":[{\"number\":\"\",\"name\":\"やまだ\"", 0),
      0u)
      << list.body;
  // A class without a list gets empty arrays and not an error, so the pupils' page can read both
  // answers the same way.
  EXPECT_EQ(classListRoute(classC, request("GET", "/api/class-list")).body, "{\"names\":[],\"pupils\":[]}");
  EXPECT_EQ(classListRoute(classB, request("POST", "/api/class-list")).status, 405);
}

TEST_F(TeacherRoutes, ARegisterIsReadIntoTheFormWithoutBeingSaved) {
  const Signed teacher = signedIn(classB, Password);
  // The register starts with a UTF-8 byte order mark and a first line that holds no pupil, and its
  // lines end in \r\n.
  HttpRequest import =
      upload(teacher, "", "\xEF\xBB\xBF\xE7\x95\xAA\xE5\x8F\xB7,\xE6\xB0\x8F\xE5\x90\x8D\r\n1,やまだ\r\n");
  import.path = "/teacher/class-list/import";
  const HttpResponse found = teacherRoute(classB, import);
  EXPECT_EQ(found.status, 200);
  EXPECT_NE(found.body.find("\"text\":\"1,やまだ\\u000a\""), std::string::npos) << found.body;
  EXPECT_FALSE(fs::exists("4b/class-list.txt"));
}

// What a tablet's put-back took out: listed on the files page, put back by
// the teacher once, and by nobody without the teacher's session and token.
TEST_F(TeacherRoutes, ARecordAPutBackRemovedIsShownAndPutBackOnce) {
  // As long as the record SetUp wrote, ten bytes of date and four more. Those four are two
  // numbers, low byte first: FC 02 is 764 and 87 02 is 647, the sum that the files page has to
  // show.
  const std::string record("2024-05-31\xFC\x02\x87\x02", 14);
  const int folder = ::open("4b", O_RDONLY | O_DIRECTORY);
  // The record is first kept under the tablet's name and the learner's file, and that result is
  // then settled. HDATA12 itself is not touched here and holds just the record from SetUp.
  settleRemovedRecords(folder, keepRemovedRecords(folder, "tablet-0123456789abcdef", "HDATA12", {record}), true);
  ::close(folder);
  const Signed teacher = signedIn(classB, Password);
  HttpRequest files = request("GET", "/teacher/files");
  files.headers["cookie"] = teacher.cookie;
  const std::string page = teacherRoute(classB, files).body;
  // The sum, the date, the start of the tablet's name and the number the form sends back, which is
  // 1 for the first record kept.
  for (const char* shown : {"764 − 647", "2024-05-31", "tablet-0", "name=\"id\" value=\"1\""})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;

  auto restore = [&](const std::string& cookie, const std::string& token) {
    HttpRequest r = request("POST", "/teacher/removed");
    r.headers["cookie"] = cookie;
    r.headers["content-type"] = "application/x-www-form-urlencoded";
    r.body = formBody({{"token", token}, {"id", "1"}});
    return teacherRoute(classB, r).status;
  };
  const std::string before = readFile("4b/HDATA12");
  // The token is genuine but comes without a session, and the next try has the session with a
  // wrong token: neither is enough by itself.
  EXPECT_EQ(restore("", teacher.token), 403);
  EXPECT_EQ(restore(teacher.cookie, "forged"), 403);
  EXPECT_EQ(readFile("4b/HDATA12"), before);
  EXPECT_EQ(restore(teacher.cookie, teacher.token), 200);
  // The record is added at the end, and what the file held before stays in place.
  EXPECT_EQ(readFile("4b/HDATA12"), before + record);
  // The second try finds the record already put back and answers 409. The file must not hold the
  // record twice, as the pupil's work would then count double.
  EXPECT_EQ(restore(teacher.cookie, teacher.token), 409);
  EXPECT_EQ(readFile("4b/HDATA12"), before + record);
}

}  // namespace
