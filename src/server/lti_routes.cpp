#include "server/lti_routes.h"

#include <chrono>
#include <iostream>

#include "server/class_roster.h"
#include "server/launch_sessions.h"
#include "server/teacher_routes.h"
#include "teacher/report_text.h"

namespace {

constexpr const char* BrowserCookie = "velkora-lti-browser";

HttpResponse page(int status, const std::string& title, const std::string& body, const std::string& scriptNonce = "") {
  HttpResponse response;
  response.status = status;
  response.headers = {
      {"Content-Type", "text/html; charset=utf-8"},
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy",
       "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'" +
           (scriptNonce.empty() ? std::string() : "; script-src 'nonce-" + scriptNonce + "'")},
  };
  response.body = "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>" + htmlEscaped(title) +
                  "</title><meta name=\"viewport\" content=\"width=device-width\"></head>\n"
                  "<body style=\"font-family: sans-serif; margin: 2em; line-height: 1.6\">\n" +
                  body + "\n</body></html>\n";
  return response;
}

// When the server started: pending logins are in its memory alone, so one
// begun before a restart is not known after it.
const std::chrono::steady_clock::time_point ServerStarted = std::chrono::steady_clock::now();

// The detail quotes claims and form fields as they came: a line break or an
// escape sequence in them must not make a line of its own in the server's log.
std::string oneLogLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      line += c;
      continue;
    }
    constexpr char Hex[] = "0123456789abcdef";
    line += {'\\', 'x', Hex[byte >> 4], Hex[byte & 0xf]};
  }
  return line;
}

// A refusal: the person reads what was wrong, the server's log keeps the detail.
HttpResponse refusedPage(const LtiRefusal& refusal, const HttpRequest& request) {
  std::string line =
      "velkora: lti: refused " + oneLogLine(request.path) + " from " + request.peer + ": " + oneLogLine(refusal.detail);
  if (refusal.startAgain && std::chrono::steady_clock::now() - ServerStarted < std::chrono::seconds(LtiLoginSeconds))
    line += " (the server started less than ten minutes ago: a login begun before it is not kept)";
  std::clog << line << std::endl;
  // Nothing was wrong but the time: the pupil is told what to do, and no one is alarmed.
  if (refusal.startAgain)
    return page(400, "もう一度ポータルから開いてください",
                "<h1>もう一度ポータルから開いてください</h1>\n<p>ログインの手続きが見つかりません。ログインを始めてから"
                "時間がたったか、そのあいだにサーバーが再起動したためです。</p>\n<p>学習eポータルにもどって、"
                "もう一度 Velkora を開いてください。</p>");
  return page(400, "起動できませんでした",
              "<h1>起動できませんでした</h1>\n<p>" + htmlEscaped(refusal.message) +
                  "</p>\n<p>くり返し起きるときは、学校の情報担当の先生にお知らせください。</p>");
}

LtiRefusal refusal(const std::string& why, const std::string& detail) {
  return {"学習eポータルからの起動を受け付けられませんでした。" + why, detail};
}

// The way on from the launch, opened by the page itself so that the browser
// counts it as this site's own. The drill and the teacher's pages let no other
// site frame them: a launch in the portal's frame goes on in a tab of its own,
// where the page's session needs no third-party cookie.
HttpResponse onwardPage(const std::string& address) {
  const std::string nonce = randomToken(16);
  return page(
      200, "Velkora",
      "<p><a id=\"onward\" href=\"" + htmlEscaped(address) + "\">Velkora を開く</a></p>\n<script nonce=\"" + nonce +
          "\">\nconst onward = document.getElementById('onward');\n"
          "if (window.top !== window.self) {\n  onward.target = '_blank';\n"
          "  onward.textContent = 'Velkora を新しいタブで開く';\n} else {\n  location.replace(onward.href);\n}\n"
          "</script>",
      nonce);
}

std::string browserCookie(const std::string& value) {
  // Partitioned: kept where the portal frames the tool and third-party cookies are refused.
  return std::string(BrowserCookie) + "=" + value +
         "; Path=/lti/; Max-Age=600; HttpOnly; Secure; SameSite=None; Partitioned";
}

std::string firstCookie(const HttpRequest& request, const char* name) {
  const std::vector<std::string> values = cookies(request, name);
  return values.empty() ? "" : values.front();
}

HttpResponse login(LtiTool& tool, const HttpRequest& request) {
  std::map<std::string, std::string> fields = request.query;
  if (request.method == "POST") fields = formFields(request.body);
  const LtiLoginAnswer answer =
      tool.login(fields, ownOrigin(request) + "/lti/launch", firstCookie(request, BrowserCookie));
  if (answer.redirect.empty()) return refusedPage(answer.refusal, request);
  HttpResponse response;
  response.status = 302;
  response.headers = {{"Location", answer.redirect},
                      {"Cache-Control", "no-store"},
                      {"Set-Cookie", browserCookie(answer.browser)},
                      {"Content-Type", "text/plain; charset=utf-8"}};
  return response;
}

HttpResponse launch(LtiTool& tool, const std::vector<ServedClass>& classes, const HttpRequest& request) {
  const std::map<std::string, std::string> fields = formFields(request.body);
  const auto field = [&](const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  };
  const LtiLaunchAnswer answer = tool.launch(field("id_token"), field("state"), firstCookie(request, BrowserCookie));
  if (!answer.launch) return refusedPage(answer.refusal, request);
  const LtiLaunch& who = *answer.launch;
  for (const ServedClass& served : classes) {
    const ClassRoster roster = readClassRoster(served.folder);
    if (!holdsClass(roster, who.contextId)) continue;
    Launched launched{who.role == LtiRole::Instructor, served, "", who.subject, who.issuer, ownOrigin(request)};
    if (!launched.teacher) {
      const RosterPupil* pupil = findPupil(roster, who.subject);
      if (!pupil)
        return refusedPage(
            refusal("このクラスの名簿にない児童です。", "sub " + who.subject + " is not on the roster of " + served.id),
            request);
      launched.learner = pupil->learner;
    }
    std::clog << "velkora: lti: " << (launched.teacher ? "teacher " : "pupil ") << who.subject
              << (who.grade.empty() ? "" : " of grade " + who.grade) << " launched into " << served.id << std::endl;
    const std::string ticket = launchSessions().issueTicket(launched);
    const std::string prefix = "/" + served.id;
    return onwardPage(launched.teacher ? "/lti/teacher?ticket=" + ticket : prefix + "/?launch=" + ticket);
  }
  return refusedPage(
      refusal("このクラスは Velkora に登録されていません。", "no class folder holds context " + who.contextId),
      request);
}

HttpResponse teacherEntry(const HttpRequest& request) {
  const auto ticket = request.query.find("ticket");
  const std::optional<Launched> launched = ticket == request.query.end() || !fromOwnSite(request, false)
                                               ? std::nullopt
                                               : launchSessions().redeemTicket(ticket->second);
  if (!launched || !launched->teacher)
    return refusedPage(refusal("この起動は使用済みか、期限が切れています。もう一度ポータルから開いてください。",
                               "no such teacher's ticket, or not from this site"),
                       request);
  return teacherSignedInByPortal(launched->served, request);
}

}  // namespace

bool isLtiPath(const std::string& path) { return path.rfind("/lti/", 0) == 0; }

HttpResponse ltiRoute(LtiTool& tool, const std::vector<ServedClass>& classes, const HttpRequest& request) {
  if (!request.secure) return refusedPage(refusal("HTTPS でつないでください。", "a launch over plain HTTP"), request);
  if (request.path == "/lti/login" && (request.method == "GET" || request.method == "POST"))
    return login(tool, request);
  if (request.path == "/lti/launch" && request.method == "POST") return launch(tool, classes, request);
  if (request.path == "/lti/teacher" && request.method == "GET") return teacherEntry(request);
  return page(404, "ありません", "<p>このページはありません。</p>");
}
