/*
 * Answers the requests of a class's teacher: signing in and out, the pages, pupils' files, the
 * class list, portal ids and the password. teacherRoute builds a Visit, finds the session from the
 * cookies and the route in the Routes table, then checks sign-in, body length and form token in
 * that order before it calls the handler. Handlers work from the Visit and return a page, JSON for
 * the pages' script, or a stream. Requests share the sessions and sign-in attempts behind
 * teacherAccess(), and the pupils' address base under its mutex. teacherSignedInByPortal and
 * classListRoute are entries of their own beside the table.
 */
#include "server/teacher_routes.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <optional>

#include "server/class_activity.h"
#include "server/class_files.h"
#include "server/class_list.h"
#include "server/folder_access.h"
#include "server/folder_file.h"
#include "server/portal_page.h"
#include "server/qr_code.h"
#include "server/removed_records_page.h"
#include "server/roster_import.h"
#include "server/teacher_access.h"
#include "server/teacher_pages.h"
#include "server/teacher_roster.h"
#include "server/zip_archive.h"
#include "teacher/class_report.h"
#include "teacher/report_html.h"
#include "teacher/report_text.h"

namespace {

constexpr const char* CookieName = "velkora-teacher";
// A browser's standing for the sign-in, kept 400 days (the longest a browser keeps a cookie).
constexpr const char* DeviceCookieName = "velkora-device";
// 1 << 20 is 1,048,576 bytes, the bound for a register sent to the class list's import.
constexpr size_t LongestRegister = 1 << 20;
// The same constant the files page has, so that page and route agree on the bound.
constexpr size_t LongestLearnerFile = UploadLimit;

// Guards PupilsAddressBase, which setPupilsAddressBase writes and requests read.
std::mutex AddressMutex;
std::string PupilsAddressBase;

// --- answers ---------------------------------------------------------------------

HttpResponse answer(int status, std::string contentType, std::string body) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  // The policy starts from 'none', so a kind of content not named here is blocked. Scripts load
  // from the own server alone: an inline script in a page would not run and belongs in
  // teacherScript(). Inline styles are allowed. With no-store, pages with pupils' names are not
  // kept in a cache.
  response.headers = {
      {"Content-Type", std::move(contentType)},
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "same-origin"},
      {"X-Frame-Options", "DENY"},
      {"Content-Security-Policy",
       "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; script-src 'self'; "
       "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
  };
  return response;
}

HttpResponse html(int status, std::string body) { return answer(status, "text/html; charset=utf-8", std::move(body)); }

HttpResponse json(int status, std::string body) {
  return answer(status, "application/json; charset=utf-8", std::move(body));
}

HttpResponse jsonMessage(int status, const std::string& text) {
  return json(status, "{\"message\":" + jsonString(text) + "}");
}

// 303 makes the browser fetch the new address with GET even after a POST, so reloading the page
// that follows does not send the form again.
HttpResponse redirect(const std::string& location) {
  HttpResponse response = answer(303, "text/plain; charset=utf-8", "");
  response.headers.emplace_back("Location", location);
  return response;
}

// A file to keep, sent as it is made. The name in UTF-8 as RFC 6266 has it.
HttpResponse download(const std::string& name, std::string contentType, uint64_t size,
                      std::function<ssize_t(uint64_t, char*, size_t)> bytes) {
  HttpResponse response = answer(200, std::move(contentType), "");
  // The body stays empty; the bytes come from this function, called with an offset, a buffer and a
  // length, and streamSize gives the total beforehand.
  response.stream = std::move(bytes);
  response.streamSize = size;
  // Browsers that know filename* take the real name, percent-encoded so that Japanese fits into a
  // header; others fall back to "download".
  response.headers.emplace_back("Content-Disposition",
                                "attachment; filename=\"download\"; filename*=UTF-8''" + percentEncoded(name));
  return response;
}

// --- what the request says ---------------------------------------------------------

std::string queryValue(const HttpRequest& request, const std::string& name) {
  // A missing parameter reads as empty, the same as one sent without a value.
  const auto it = request.query.find(name);
  return it == request.query.end() ? "" : it->second;
}

// Compares in a time that does not depend on where the texts differ. The sizes are compared first
// because sodium_memcmp reads the same length from both. Two empty texts are equal, so a caller
// must know that there is a token to compare with.
bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A host name and port as a Host header may carry them, nothing that could break a page or an address.
bool isPlainHost(const std::string& host) {
  if (host.empty() || host.size() > 255) return false;
  // Brackets and colons let an IPv6 host with its port through. Quotes, slashes, angle brackets
  // and spaces are refused, since the host ends up in a page and in the QR code.
  for (const char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
      return false;
  return true;
}

std::string today() { return localDate(std::time(nullptr)); }

// A class without an id is served at the root and has no prefix; others get theirs escaped, as
// "/4%E5%B9%B42%E7%B5%84" for 4年2組.
std::string prefixOf(const ServedClass& served) { return served.id.empty() ? "" : "/" + pathSegment(served.id); }

// The address pupils open: escaped as browsers send it (for links and the QR
// code), or as people read and type it.
std::string pupilsAddress(const ServedClass& served, const HttpRequest& request, bool shown = false) {
  std::string base;
  {
    // Held just for the copy, so a request works on with its own string if the base is changed
    // meanwhile.
    const std::lock_guard<std::mutex> lock(AddressMutex);
    base = PupilsAddressBase;
  }
  // The base that was set wins; the request's Host is the fallback, and it has to be plain. With
  // neither, the address is a bare path.
  if (base.empty() && isPlainHost(headerValue(request, "host"))) base = ownOrigin(request);
  // Shown to people with the class's name as typed, where only its own letters were escaped.
  const bool asTyped = shown && std::all_of(served.id.begin(), served.id.end(), [](char c) {
                         // Bytes from 0x80 up are parts of letters outside ASCII. An ASCII
                         // character passes if pathSegment leaves it a single character. So 4年2組
                         // is shown as typed, while an id with one ASCII character that needs
                         // escaping is shown escaped throughout.
                         return static_cast<unsigned char>(c) >= 0x80 || pathSegment(std::string(1, c)).size() == 1;
                       });
  return base + (asTyped ? "/" + served.id : prefixOf(served)) + "/";
}

// The "://" ties the match to the start of the host, so a class named localhost does not make an
// address local.
bool isLocalAddress(const std::string& address) {
  for (const char* local : {"://localhost", "://127.", "://[::1]"})
    if (address.find(local) != std::string::npos) return true;
  return false;
}

// --- a visit of a teacher's page ---------------------------------------------------

struct Visit {
  // References, so a Visit must not outlive the request it was made for; handlers that return a
  // stream must not capture it.
  const ServedClass& served;
  const HttpRequest& request;
  std::string prefix;
  std::string cookie;     // the session's, when signed in
  PageContext context{};  // with the form token when signed in
  bool signedIn = false;
};

// POSTs of a signed-in teacher carry the session's token and come from its pages.
bool isForm(const HttpRequest& request) {
  // Compares the beginning, as a charset may follow the type.
  return headerValue(request, "content-type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

bool postIsGenuine(const Visit& visit) {
  // signedIn is asked first: without a session formToken is empty, and a request without a token
  // would match it.
  if (!visit.signedIn || !fromOwnSite(visit.request, true)) return false;
  // The pages' script sends the token in a header because its body is the file itself; a form has
  // it as a hidden field. The body is parsed only if the header is missing and the request is a
  // form.
  std::string token = headerValue(visit.request, "x-velkora-token");
  if (token.empty() && isForm(visit.request)) token = formFields(visit.request.body)["token"];
  return sameText(token, visit.context.formToken);
}

// Sets the session's cookie and also ends it. A browser replaces a cookie only under the same name
// and path, so both cases have to be built alike. The path, "/4b/teacher" for instance, keeps
// sessions of several classes in one browser apart.
std::string sessionCookie(const Visit& visit, const std::string& value, bool ending) {
  std::string cookie =
      std::string(CookieName) + "=" + value + "; Path=" + visit.prefix + "/teacher; HttpOnly; SameSite=Strict";
  // Added on a secure connection only, since a browser may drop a Secure cookie that comes over
  // plain HTTP.
  if (visit.request.secure) cookie += "; Secure";
  if (ending) cookie += "; Max-Age=0";
  return cookie;
}

// A form of the pages is answered with a page, the pages' script with JSON.
// The class list typed into a form is shown again, so that a session that
// ended meanwhile does not lose it.
HttpResponse refused(const Visit& visit) {
  const std::string text =
      visit.signedIn ? "このページからの操作ではないので、受けつけませんでした。ページを開きなおしてください。"
                     : "サインインが切れたので、受けつけませんでした。もう一度サインインしてください。";
  if (!isForm(visit.request)) return jsonMessage(403, text);
  std::string body = messagePage(visit.prefix, "受けつけませんでした", text);
  // Other forms have no such field, and the lookup then gives an empty text. The typed names are
  // put on the page only for the class list's own path and a request from the own site.
  const std::string names = formFields(visit.request.body)["names"];
  if (!names.empty() && visit.request.path == "/teacher/class-list" && fromOwnSite(visit.request, true))
    body = messagePage(visit.prefix, "受けつけませんでした",
                       text + "\n名簿は保存されていません。次の名前を写しておいてください。", names);
  return html(403, body);
}

// A short message, under the class's menu when the teacher is signed in.
std::string shortMessage(const Visit& visit, const std::string& title, const std::string& text) {
  return visit.signedIn ? menuMessagePage(visit.context, title, text) : messagePage(visit.prefix, title, text);
}

// Looks at the content type alone, so the oversized body is not parsed.
HttpResponse tooLarge(const Visit& visit) {
  if (!isForm(visit.request)) return jsonMessage(413, "ファイルが大きすぎます。");
  return html(413, shortMessage(visit, "受けつけませんでした", "送られた内容が大きすぎます。"));
}

// The class's password as the teacher typed it, checked the one way for every
// form that asks for it: slowed by the failures of this browser (its device
// cookie) or else of its address, then hashed in the queue, where a known
// browser or a signed-in teacher goes ahead of the guests.
struct TypedPassword {
  // Stays Wrong when the browser has to wait, so callers must look at waitSeconds before check.
  SignInCheck check = SignInCheck::Wrong;
  int waitSeconds = 0;  // > 0: too soon after failures, nothing checked
  std::string device;   // the known browser's id; empty for a guest
};

TypedPassword checkTyped(const Visit& visit, const std::string& password) {
  TeacherAccess& access = teacherAccess();
  TypedPassword typed;
  // A browser may send several cookies of this name; the first one that knownDevice recognises
  // counts.
  for (const std::string& cookie : cookies(visit.request, DeviceCookieName))
    if (typed.device.empty()) typed.device = knownDevice(visit.served, cookie);
  // Must come before the password check: it says whether this browser or address has to wait, and
  // its attempt is what finishSignIn takes below.
  const TeacherAccess::Attempt attempt = access.beginSignIn(visit.served, visit.request.peer, typed.device);
  if (attempt.waitMs > 0) {
    // Rounded up: 1 ms gives 1 second and 1500 ms gives 2. Rounded down, a wait under a second
    // would become 0, which means no wait at all.
    typed.waitSeconds = static_cast<int>((attempt.waitMs + 999) / 1000);
    return typed;
  }
  typed.check = checkSignInPassword(visit.served.folder, password, !typed.device.empty() || visit.signedIn);
  // An attempt that was let through is closed with its result, Busy included, so that failures can
  // be counted. A new return between the check and this line would leave the attempt open.
  access.finishSignIn(attempt, typed.check);
  return typed;
}

void retryAfter(HttpResponse& response, int seconds) {
  // Tells the client in seconds when trying again makes sense, matching the wait shown on the
  // page.
  response.headers.emplace_back("Retry-After", std::to_string(seconds));
}

// Goes from what needs no password to what does: origin, a usable folder, a password being set,
// and then the typed password. An earlier refusal therefore never counts as a failed attempt.
HttpResponse signIn(Visit& visit) {
  if (!fromOwnSite(visit.request, true))
    return html(403,
                messagePage(visit.prefix, "受けつけませんでした", "ほかのサイトからのサインインは受けつけません。"));
  if (!reportClassFolderProblem(visit.served).empty())
    return html(503, signInPage(visit.prefix, visit.served.id, TeacherFolderNote));
  if (!passwordIsSet(visit.served.folder)) return html(403, noPasswordPage(visit.served.id));
  const TypedPassword typed = checkTyped(visit, formFields(visit.request.body)["password"]);
  // Asked before the result, which still reads Wrong when nothing was checked.
  if (typed.waitSeconds > 0) {
    HttpResponse response = html(429, waitPage(visit.prefix, typed.waitSeconds));
    retryAfter(response, typed.waitSeconds);
    return response;
  }
  if (typed.check == SignInCheck::Busy) {
    HttpResponse response =
        html(503, messagePage(visit.prefix, "混みあっています",
                              "サインインが混みあっています。少し待ってから、もう一度サインインしてください。"));
    retryAfter(response, 2);
    return response;
  }
  // What is left after this line opens a session, so a further SignInCheck value that means
  // refusal needs its own branch above.
  if (typed.check == SignInCheck::Wrong)
    return html(403, signInPage(visit.prefix, visit.served.id, "パスワードがちがいます。"));
  TeacherAccess& access = teacherAccess();
  // Up to two cookies go with the redirect, each in a header of its own. The session's has no
  // Max-Age and so ends with the browser's session; the device's lasts 34560000 seconds, 400 days
  // of 86400.
  HttpResponse response = redirect(visit.prefix + "/teacher/");
  response.headers.emplace_back("Set-Cookie", sessionCookie(visit, access.openSession(visit.served), false));
  // This browser is known from now on: guessers' failures never slow its sign-in.
  if (const std::string known = deviceCookie(visit.served, typed.device); !known.empty())
    response.headers.emplace_back("Set-Cookie", std::string(DeviceCookieName) + "=" + known + "; Path=" + visit.prefix +
                                                    "/teacher; HttpOnly; SameSite=Strict; Max-Age=34560000" +
                                                    (visit.request.secure ? "; Secure" : ""));
  return response;
}

HttpResponse signOut(Visit& visit) {
  // Closed on the server too, so the old cookie value is of no use even if a browser keeps it.
  teacherAccess().closeSession(visit.cookie);
  HttpResponse response = redirect(visit.prefix + "/teacher/");
  response.headers.emplace_back("Set-Cookie", sessionCookie(visit, "", true));
  return response;
}

HttpResponse fileDownload(Visit& visit) {
  LearnerFile file;
  // The name must be that of a pupil's file, and the path is built from the checked file.name.
  // Other files of the folder, such as the class list, cannot be asked for here.
  if (!isLearnerFileName(queryValue(visit.request, "name"), file))
    return html(404, shortMessage(visit, "ありません", "そのファイルはありません。"));
  std::optional<FileToSend> sent = fileToSend(visit.served.folder / file.name);
  // The same answer as for a name that is no pupil's file: there is nothing to fetch either way.
  if (!sent) return html(404, shortMessage(visit, "ありません", "そのファイルはありません。"));
  const bool log = file.kind == LearnerFile::Kind::AnswerLog;
  // Size and reader come from the same FileToSend, so the announced length belongs to the file
  // that is read.
  return download(file.name, log ? "text/csv; charset=utf-8" : "application/octet-stream", sent->size,
                  std::move(sent->read));
}

// Every pupil's file of the class, whatever their sizes, one file read at a time.
HttpResponse filesArchive(Visit& visit) {
  std::vector<ZipEntry> entries;
  for (const LearnerFile& file : learnerFilesOf(visit.served.folder)) {
    std::optional<FileToSend> sent = fileToSend(visit.served.folder / file.name);
    if (!sent) continue;  // gone since the listing
    // The reader is moved into the entry and called later, while the archive is being sent; no
    // file's contents are gathered in memory here.
    entries.push_back({file.name, sent->size, sent->modified, std::move(sent->read)});
  }
  // Shared, because the stream function must be copyable and outlives this handler; the lambda
  // below keeps the archive alive until the sending is over.
  auto archive = std::make_shared<ZipStream>(std::move(entries));
  // Known before the first byte is made, so the whole length can be announced.
  const uint64_t size = archive->size();
  return download(
      "velkora-" + visit.served.id + "-" + today() + ".zip", "application/zip", size,
      [archive](uint64_t offset, char* buffer, size_t length) { return archive->read(offset, buffer, length); });
}

// The reason a file could not be written, for the server's log; the teacher reads what to do.
void logProblem(const Visit& visit, const std::string& what, const std::string& problem) {
  std::cerr << "velkora: class " << visit.served.id << ": " << what << ": " << problem << "\n";
}

// Picks the advice by how the problem text ends, since the system's reason stands last. The
// strerror texts come from the same process and so match. The two English phrases must agree word
// for word with the code that reports them; if they drift apart, the teacher gets the general
// advice at the end.
std::string diskAdvice(const std::string& problem) {
  const auto endsWith = [&](const char* text) {
    const std::string end = text;
    return problem.size() >= end.size() && problem.compare(problem.size() - end.size(), end.size(), end) == 0;
  };
  if (endsWith(std::strerror(ENOSPC)) || endsWith(std::strerror(EDQUOT)))
    return "サーバーのディスクがいっぱいです。サーバーの管理者に知らせてください。";
  if (endsWith("held by another program"))
    return "ほかのプログラムがそのファイルを使っています。しばらくしてから、もう一度ためしてください。";
  if (endsWith(std::strerror(EACCES)) || endsWith(std::strerror(EPERM)) || endsWith(std::strerror(EROFS)))
    return "サーバーがこのクラスのフォルダーに書けません。サーバーの管理者に知らせてください。";
  if (endsWith(std::strerror(ELOOP)) || endsWith("not a regular file"))
    return "その名前で、ファイルでないもの（リンクなど）がフォルダーにあります。サーバーの管理者に知らせてください。";
  return "サーバーのディスクに書けませんでした。サーバーの管理者に知らせてください。";
}

HttpResponse fileUpload(Visit& visit) {
  LearnerFile file;
  if (!isLearnerFileName(queryValue(visit.request, "name"), file))
    return jsonMessage(400,
                       "児童のファイルの名前ではありません（HDATA、BAIKAI か HLOG "
                       "で始まり、名前は半角12文字・全角6文字まで、英字は大文字）。");
  std::error_code error;
  // symlink_status does not follow links, so a link to nowhere counts as existing. If the status
  // cannot be read, the type is not not_found either, and the teacher is asked before anything is
  // replaced.
  const bool exists = std::filesystem::symlink_status(visit.served.folder / file.name, error).type() !=
                      std::filesystem::file_type::not_found;
  // 409 without writing; the same upload sent again with replace=1 goes through.
  if (exists && queryValue(visit.request, "replace") != "1")
    return jsonMessage(409, "同じ名前のファイルがあるので、入れませんでした。置きかえるときは、そう選んでください。");
  std::string problem;
  // The body is written as it came: the name has been checked above, the contents are not looked
  // at.
  if (!replaceFile(visit.served.folder, file.name, visit.request.body, 0666, problem)) {
    logProblem(visit, file.name, problem);
    return jsonMessage(500, "入れられませんでした。" + diskAdvice(problem));
  }
  return jsonMessage(200, exists ? "置きかえました。" : "入れました。");
}

// Reads the typed text into pupils, checks them against the stored list and saves what passed.
// Nothing is written if the text cannot be read.
HttpResponse classListSave(Visit& visit) {
  const std::string typed = formFields(visit.request.body)["names"];
  std::string problem;
  const std::vector<RegisterPupil> pupils = typedPupils(typed, problem);
  // The typed text goes back with an empty list, so the teacher can mend it instead of typing it
  // again.
  if (!problem.empty()) return html(400, classListPage(visit.context, {}, "保存しませんでした。" + problem, typed));
  // Checked against the list as it is stored now, so this must come before the write that replaces
  // it.
  const CheckedPupils checked = checkPupils(pupils, readClassList(visit.served.folder));
  if (!writeClassList(visit.served.folder, checked.pupils, problem)) {
    logProblem(visit, ClassListFileName, problem);
    return html(500, classListPage(visit.context, checked, "保存できませんでした。" + diskAdvice(problem)));
  }
  // Counts the pupils that were saved, not the lines typed; the page gets the whole check result
  // and can show the refused names as well.
  return html(
      200, classListPage(visit.context, checked, "保存しました（" + std::to_string(checked.pupils.size()) + " 人）。"));
}

std::string pupilsJson(const std::vector<RegisterPupil>& pupils) {
  std::string out;
  for (const RegisterPupil& p : pupils)
    out += std::string(out.empty() ? "" : ",") + "{\"number\":" + jsonString(p.number) +
           ",\"name\":" + jsonString(p.name) + ",\"reading\":" + jsonString(p.reading) +
           ",\"learner\":" + jsonString(p.learner) + "}";
  return "[" + out + "]";
}

std::string stringsJson(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : ",") + jsonString(text);
  return "[" + out + "]";
}

// Reads names out of a register file and saves nothing. The answer has the names as text, to be
// checked and then sent through classListSave.
HttpResponse classListImport(Visit& visit) {
  const RegisterNames found = registerNames(visit.request.body);
  if (!found.problem.empty()) return jsonMessage(400, "読みこめませんでした。" + found.problem);
  const CheckedPupils checked = checkPupils(found.pupils, readClassList(visit.served.folder));
  std::string text = (found.column.empty() ? "" : "「" + found.column + "」の列から ") +
                     std::to_string(checked.pupils.size()) +
                     " 人を読みこみました。確かめて「保存する」を押してください。";
  // One line for each pupil known by number and each refused name, below the summary, so the
  // teacher sees them before saving.
  for (const std::string& line : checked.byNumber) text += "\n" + line;
  for (const std::string& line : checked.refused) text += "\n入れられない名前 " + line;
  // The same pupils go out twice: once as the text a teacher would type, once field by field.
  return json(200, "{\"text\":" + jsonString(typedText(checked.pupils)) + ",\"pupils\":" + pupilsJson(checked.pupils) +
                       ",\"refused\":" + stringsJson(checked.refused) + ",\"column\":" + jsonString(found.column) +
                       ",\"message\":" + jsonString(text) + "}");
}

// --- the school's portal ----------------------------------------------------------------

HttpResponse portalAnswer(Visit& visit, const RosterChange& change) {
  // Unwritten is the case left over and gives 500, a failure of the server; the other refusals are
  // in the 400s.
  const int status = change.outcome == RosterChange::Outcome::Done        ? 200
                     : change.outcome == RosterChange::Outcome::Malformed ? 400
                     : change.outcome == RosterChange::Outcome::Taken     ? 409
                                                                          : 500;
  // Roster and class list are read again after the change, so the page shows what is stored,
  // whether or not the change went through.
  return html(status, portalPage(visit.context, readClassRoster(visit.served.folder),
                                 readClassList(visit.served.folder), change.message));
}

// An empty RosterChange is Done with no message, so the plain page is the same answer with status
// 200 and nothing to say.
HttpResponse portal(Visit& visit) { return portalAnswer(visit, {}); }

HttpResponse portalClass(Visit& visit) {
  // Not const, because [] adds an empty value for a missing field. A missing id thus reaches the
  // change as empty text and is refused there.
  std::map<std::string, std::string> fields = formFields(visit.request.body);
  const std::string id = typedPortalId(fields["id"]);
  // Any action other than "remove" adds the id.
  return portalAnswer(
      visit, fields["action"] == "remove" ? removePortalClass(visit.served, id) : addPortalClass(visit.served, id));
}

HttpResponse portalPupil(Visit& visit) {
  std::map<std::string, std::string> fields = formFields(visit.request.body);
  const std::string id = typedPortalId(fields["id"]);
  // The learner is passed on as sent, since linkPupil looks for exactly that text on the class
  // list; the id alone is folded and trimmed.
  return portalAnswer(visit, fields["action"] == "unlink" ? unlinkPupil(visit.served, id)
                                                          : linkPupil(visit.served, fields["learner"], id));
}

// The register's OneRoster ZIP, for this class alone: a teacher's pages have
// no say over the other classes (the school's IT person imports the whole
// register with velkora-server roster import).
HttpResponse rosterUpload(Visit& visit) {
  // Hides the file's answer() within this handler: each reply here is JSON with a message and a
  // list of lines, which may be empty.
  const auto answer = [](int status, const std::string& message, const std::vector<std::string>& lines) {
    return json(status, "{\"message\":" + jsonString(message) + ",\"lines\":" + stringsJson(lines) + "}");
  };
  // The import works on a class folder inside the data folder. A class without a data folder, or
  // one that is the data folder itself, has no such place.
  if (visit.served.data.empty() || visit.served.folder == visit.served.data)
    return answer(409, "このクラスには名簿を読みこめません。サーバーの管理者に知らせてください。", {});
  std::string problem;
  const auto files = readBulkZip(visit.request.body, problem);
  if (!files) {
    logProblem(visit, "register upload", problem);
    // The technical reason is logged and the teacher reads which file to choose. A problem found
    // by readOneRoster below is shown as it is.
    return answer(400,
                  "ZIP ファイルとして読めませんでした。校務システムから書き出した OneRoster の一括ファイル (ZIP) "
                  "を選んでください。",
                  {});
  }
  const std::optional<OneRosterSet> set = readOneRoster(*files, problem);
  if (!set) return answer(400, problem, {});
  // The third argument names the one class the import is for.
  const RosterImport done = importRoster(visit.served.data, *set, visit.served.id);
  if (!done.error.empty()) {
    logProblem(visit, "register upload", done.error);
    // An error that comes with lines is answered as the server's failure, one without them as a
    // conflict; the lines are passed on in both cases.
    return answer(done.lines.empty() ? 409 : 500, done.error, done.lines);
  }
  std::clog << "velkora: class " << visit.served.id << ": the register read in from the teacher's page\n";
  return answer(200, "名簿を読みこみました。", done.lines);
}

// Asks for the current password again, through the same check as the sign-in, and looks at the new
// one only once that is right. The order of the first three refusals matters as in signIn: wait,
// Busy, Wrong.
HttpResponse passwordChange(Visit& visit) {
  std::map<std::string, std::string> fields = formFields(visit.request.body);
  // A session left open on a shared computer is no way round the sign-in's slowing.
  const TypedPassword typed = checkTyped(visit, fields["current"]);
  if (typed.waitSeconds > 0) {
    HttpResponse response =
        html(429, passwordPage(visit.context, "パスワードのまちがいが続いたので、" + std::to_string(typed.waitSeconds) +
                                                  " 秒ほど待ってから、もう一度ためしてください。"));
    retryAfter(response, typed.waitSeconds);
    return response;
  }
  if (typed.check == SignInCheck::Busy) {
    HttpResponse response =
        html(503, passwordPage(visit.context, "混みあっています。少し待ってから、もう一度ためしてください。"));
    retryAfter(response, 2);
    return response;
  }
  if (typed.check == SignInCheck::Wrong)
    return html(403, passwordPage(visit.context, "いまのパスワードがちがいます。"));
  // Compared before passwordProblem, so a slip between the two fields is named first.
  if (fields["new"] != fields["again"])
    return html(400, passwordPage(visit.context, "新しいパスワードが2回とも同じではありません。"));
  if (const std::string problem = passwordProblem(fields["new"]); !problem.empty())
    return html(400, passwordPage(visit.context, problem));
  std::string problem;
  if (!setTeacherPassword(visit.served.folder, fields["new"], problem)) {
    logProblem(visit, "password", problem);
    return html(500, passwordPage(visit.context, "変えられませんでした。" + diskAdvice(problem)));
  }
  TeacherAccess& access = teacherAccess();
  // Done after the password is saved, so a failed write leaves the teacher signed in. It ends this
  // session too, which is why the answer is a page without the menu and clears the cookie.
  access.closeSessionsOf(visit.served);
  HttpResponse response = html(
      200, messagePage(visit.prefix, "パスワードを変えました", "新しいパスワードで、もう一度サインインしてください。"));
  response.headers.emplace_back("Set-Cookie", sessionCookie(visit, "", true));
  return response;
}

HttpResponse restoreRoute(Visit& visit) {
  bool restored = false;
  // restoreRemoved gives the text to show in both cases and tells through restored which one it
  // was.
  const std::string text = restoreRemoved(visit.served.folder, formFields(visit.request.body)["id"], restored);
  return html(restored ? 200 : 409, shortMessage(visit, restored ? "もどしました" : "もどせませんでした", text));
}

HttpResponse notFound(const Visit& visit) {
  return html(404, shortMessage(visit, "ありません", "そのページはありません。"));
}

HttpResponse home(Visit& visit) {
  // The address is shown to people here, hence the readable form.
  return html(200, homePage(visit.context, classActivity(visit.served, today(), std::time(nullptr)),
                            pupilsAddress(visit.served, visit.request, true)));
}

HttpResponse report(Visit& visit) {
  // The report is made anew from the class folder for each request, with today's date.
  return html(200, reportPage(visit.context, reportHtml(readClassFolder(visit.served.folder.string()), today())));
}

HttpResponse files(Visit& visit) {
  // The second part has forms of its own, so it gets the class's prefix and the session's token.
  return html(200, filesPage(visit.context, learnerFilesOf(visit.served.folder),
                             removedRecordsSection(visit.served.folder, visit.prefix, visit.context.formToken)));
}

HttpResponse classList(Visit& visit) {
  std::vector<RegisterPupil> list = readClassList(visit.served.folder);
  // Worked out before the list is moved into the page's argument below; afterwards it would be
  // empty.
  std::vector<std::string> byNumber = pupilsByNumber(list);
  return html(200, classListPage(visit.context, {std::move(list), {}, std::move(byNumber)}, ""));
}

HttpResponse qr(Visit& visit) {
  // The page shows the readable address, while qrSvg encodes the escaped one. For a local address
  // the page is told so, since such an address leads other devices to themselves.
  const std::string address = pupilsAddress(visit.served, visit.request, true);
  return html(200, qrPage(visit.context, address, isLocalAddress(address)));
}

HttpResponse qrSvg(Visit& visit) {
  return answer(200, "image/svg+xml", qrCodeSvg(pupilsAddress(visit.served, visit.request)));
}

HttpResponse password(Visit& visit) { return html(200, passwordPage(visit.context, "")); }

// The visit is unused, but the parameter is needed to fit the table's handler type.
HttpResponse script(Visit&) { return answer(200, "text/javascript; charset=utf-8", teacherScript()); }

// What a route asks of a request before its handler sees it.
enum class Needs {
  Nothing,     // open to anyone: the pages' script, the sign-in (which checks its own origin)
  SignIn,      // a signed-in teacher of the class
  SignedForm,  // and a form of the class's own pages with the session's token
};

struct Route {
  const char* method;  // "GET" answers HEAD too
  const char* path;    // below the class's prefix
  Needs needs;
  size_t bodyLimit;  // the longest body the handler takes
  // A plain function pointer, which lets the whole table be constexpr; a handler cannot be a
  // lambda that captures.
  HttpResponse (*handler)(Visit&);
};

// Everything the teacher's side answers.
constexpr Route Routes[] = {
    {"GET", "/teacher/teacher.js", Needs::Nothing, 0, script},
    {"POST", "/teacher/sign-in", Needs::Nothing, LongestFormBody, signIn},
    {"GET", "/teacher/", Needs::SignIn, 0, home},
    {"GET", "/teacher", Needs::SignIn, 0, home},
    {"GET", "/teacher/report", Needs::SignIn, 0, report},
    {"GET", "/teacher/files", Needs::SignIn, 0, files},
    {"GET", "/teacher/files.zip", Needs::SignIn, 0, filesArchive},
    {"POST", "/teacher/removed", Needs::SignedForm, LongestFormBody, restoreRoute},
    {"GET", "/teacher/file", Needs::SignIn, 0, fileDownload},
    {"POST", "/teacher/file", Needs::SignedForm, LongestLearnerFile, fileUpload},
    {"GET", "/teacher/class-list", Needs::SignIn, 0, classList},
    {"POST", "/teacher/class-list", Needs::SignedForm, LongestFormBody, classListSave},
    {"POST", "/teacher/class-list/import", Needs::SignedForm, LongestRegister, classListImport},
    {"GET", "/teacher/portal", Needs::SignIn, 0, portal},
    {"POST", "/teacher/portal/class", Needs::SignedForm, LongestFormBody, portalClass},
    {"POST", "/teacher/portal/pupil", Needs::SignedForm, LongestFormBody, portalPupil},
    {"POST", "/teacher/portal/register", Needs::SignedForm, RosterZipLimit, rosterUpload},
    {"GET", "/teacher/qr", Needs::SignIn, 0, qr},
    {"GET", "/teacher/qr.svg", Needs::SignIn, 0, qrSvg},
    {"GET", "/teacher/password", Needs::SignIn, 0, password},
    {"POST", "/teacher/password", Needs::SignedForm, LongestFormBody, passwordChange},
    {"POST", "/teacher/sign-out", Needs::SignedForm, LongestFormBody, signOut},
};

// HEAD is looked up as GET. A known path with a method it does not have gives nullptr, just like
// an unknown path.
const Route* routeOf(const HttpRequest& request) {
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  for (const Route& route : Routes)
    if (method == route.method && request.path == route.path) return &route;
  return nullptr;
}

}  // namespace

HttpResponse teacherRoute(const ServedClass& served, const HttpRequest& request) {
  // Starts out signed in to nothing, with no cookie and no token; the loop below fills these in
  // together.
  Visit visit{served, request, prefixOf(served), "", {}, false};
  visit.context.prefix = visit.prefix;
  visit.context.className = served.id;
  // A browser may send several cookies of this name, stale ones among them; the first that still
  // has a session for this class is taken.
  for (const std::string& cookie : cookies(request, CookieName)) {
    if (const std::optional<std::string> token = teacherAccess().formToken(served, cookie)) {
      visit.cookie = cookie;
      visit.context.formToken = *token;
      visit.signedIn = true;
      break;
    }
  }
  const bool get = request.method == "GET" || request.method == "HEAD";
  const Route* route = routeOf(request);
  // An unknown path is treated like a page that needs a sign-in, so a visitor who is not signed in
  // does not learn which pages exist.
  if (!visit.signedIn && (!route || route->needs != Needs::Nothing)) {
    // A POST is refused rather than redirected, because the redirect would silently drop what was
    // sent.
    if (!get) return refused(visit);
    // The sign-in page is shown at these two paths and other pages lead there; without the
    // exception the redirect would go round in circles.
    if (request.path != "/teacher" && request.path != "/teacher/") return redirect(visit.prefix + "/teacher/");
    // A class the server cannot use says so before a teacher types a password in vain.
    if (!reportClassFolderProblem(served).empty())
      return html(503, signInPage(visit.prefix, served.id, TeacherFolderNote));
    if (!passwordIsSet(served.folder)) return html(200, noPasswordPage(served.id));
    return html(200, signInPage(visit.prefix, served.id, ""));
  }
  if (!route) return notFound(visit);
  // The bound first: a form's token is not even looked for in a body past it.
  if (request.body.size() > route->bodyLimit) return tooLarge(visit);
  // Needs::SignIn has no check here: a visitor without a session has already been answered above.
  if (route->needs == Needs::SignedForm && !postIsGenuine(visit)) return refused(visit);
  return route->handler(visit);
}

// Gives the bound by path alone, so the largest of its routes counts: "/teacher/file" has 0 for
// GET and 8 MiB for POST, which gives 8 MiB. An unknown path gives 0. teacherRoute then applies
// the exact route's own bound.
size_t teacherBodyLimit(const std::string& path) {
  size_t limit = 0;
  for (const Route& route : Routes)
    if (path == route.path) limit = std::max(limit, route.bodyLimit);
  return limit;
}

// Opens a session without asking for a password and checks nothing itself, so it may be called
// only after the portal has vouched for the teacher of this class. No device cookie is set, as no
// password was typed in this browser.
HttpResponse teacherSignedInByPortal(const ServedClass& served, const HttpRequest& request) {
  const Visit visit{served, request, prefixOf(served), "", {}, false};
  HttpResponse response = redirect(visit.prefix + "/teacher/");
  response.headers.emplace_back("Set-Cookie", sessionCookie(visit, teacherAccess().openSession(served), false));
  return response;
}

// Gives the class list as JSON. It is reached without teacherRoute and asks for no session.
HttpResponse classListRoute(const ServedClass& served, const HttpRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") {
    HttpResponse response = jsonMessage(405, wrongMethodText("GET, HEAD"));
    // A 405 answer has to name the methods that are allowed.
    response.headers.emplace_back("Allow", "GET, HEAD");
    return response;
  }
  // "names" as older pages of the drill read it: the learner fields.
  const std::vector<RegisterPupil> pupils = readClassList(served.folder);
  std::vector<std::string> names;
  for (const RegisterPupil& pupil : pupils) names.push_back(pupil.learner);
  // Both fields come from the one list read above, so names and pupils are in the same order.
  return json(200, "{\"names\":" + stringsJson(names) + ",\"pupils\":" + pupilsJson(pupils) + "}");
}

void setPupilsAddressBase(const std::string& base) {
  // Held until the trailing slashes are gone, so a request cannot copy a half-trimmed base. They
  // are dropped because pupilsAddress puts its own slash after the base.
  const std::lock_guard<std::mutex> lock(AddressMutex);
  PupilsAddressBase = base;
  while (!PupilsAddressBase.empty() && PupilsAddressBase.back() == '/') PupilsAddressBase.pop_back();
}
