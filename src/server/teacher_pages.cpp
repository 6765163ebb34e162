/*
 * Builds the HTML of a class's teacher pages as strings, and the script those pages load. Pages
 * that are given a PageContext go through page(), which sets the menu above a ready-made body;
 * those without one go through plainPage, which has neither menu nor script. The report is the
 * exception: it arrives as finished HTML, and reportPage cuts the same menu, form token and script
 * into it. The token travels in two ways, as a hidden field in forms and as data-token on the body
 * element, from where the script sends it as a header. Bodies are joined in as they stand, so
 * whoever builds one escapes its text.
 */
#include "server/teacher_pages.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "machine/files.h"
#include "server/http_exchange.h"
#include "teacher/report_text.h"

using namespace machine;

namespace {

// The menu's look, also given to the report, which has a style of its own.
const char* const MenuStyle = R"(
.teacher-menu { background: #2d4a6e; color: #fff; padding: .5em 1.2em; display: flex; flex-wrap: wrap;
  gap: .3em 1.2em; align-items: center; font-family: "Hiragino Sans", "Noto Sans CJK JP", "Yu Gothic", sans-serif; }
.teacher-menu h1 { font-size: 1.15em; margin: 0 .6em 0 0; }
.teacher-menu nav { display: flex; flex-wrap: wrap; gap: .2em 1em; }
.teacher-menu a { color: #fff; }
.teacher-menu a[aria-current] { font-weight: bold; text-decoration: none; border-bottom: 3px solid #fff; }
.teacher-menu form { margin-left: auto; }
.teacher-menu button { font: inherit; padding: .2em .8em; }
@media print { .noprint { display: none !important; } }
)";

// Given by head() to the pages built here, but not to the report, so a rule the menu needs belongs
// in MenuStyle instead. The pre-line of .message matters to the script, which joins several
// answers with line breaks into one message.
const char* const Style = R"(
body { font-family: "Hiragino Sans", "Noto Sans CJK JP", "Yu Gothic", sans-serif; margin: 0; color: #222;
  background: #f6f6f2; line-height: 1.6; }
main { padding: 1em 1.5em; max-width: 60em; }
table { border-collapse: collapse; background: #fff; }
th, td { border: 1px solid #bbb; padding: .3em .6em; text-align: left; }
td.n { text-align: right; }
.counts { display: flex; flex-wrap: wrap; gap: 1em; }
.count { background: #fff; border: 1px solid #bbb; border-radius: 8px; padding: .6em 1.2em; min-width: 9em; }
.count b { display: block; font-size: 2em; }
.message { color: #8a3a00; white-space: pre-line; }
button, .button { font: inherit; padding: .4em 1em; border-radius: 6px; border: 1px solid #777; background: #fff;
  cursor: pointer; }
textarea { font: inherit; width: 100%; max-width: 24em; }
input { font: inherit; }
.qr { width: min(58vh, 90vw); height: auto; display: block; margin: .5em auto; }
.address { font-size: 1.8em; text-align: center; word-break: break-all; margin: .2em 0; }
.qr-view:fullscreen { background: #fff; display: flex; flex-direction: column; justify-content: center; }
.qr-view:fullscreen .qr { width: min(80vh, 90vw); }
.qr-view:fullscreen .address { font-size: 3em; }
tr.struggling td { background: #fdeedd; }
.tools p { margin: .4em 0; }
.import { background: #fff; border: 1px solid #bbb; border-radius: 8px; padding: 0 1em; margin-bottom: 1em; }
.import h3 { margin: .4em 0; font-size: 1em; }
form.inline { display: inline; }
.portal-pupils td:nth-child(-n+3) { white-space: nowrap; }
@media print { body { background: #fff; } main { max-width: none; } .qr { width: 60%; } }
)";

// Leaves the head element open, so that page() can add tags of its own; the caller must write the
// closing tag. The title is escaped here and has to come as plain text. The empty data: icon keeps
// browsers from asking the server for a favicon.
std::string head(const std::string& title) {
  return "<!doctype html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         htmlEscaped(title) + "</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>" + MenuStyle + Style +
         "</style>\n";
}

}  // namespace

// For forms the browser posts by itself. Requests made by teacher.js carry the same token in the
// X-Velkora-Token header instead.
std::string formTokenField(const PageContext& context) {
  return "<input type=\"hidden\" name=\"token\" value=\"" + htmlEscaped(context.formToken) + "\">";
}

namespace {

// The path does double duty: it is the end of the link and also the key that a page's `current` is
// compared with.
struct MenuItem {
  const char* path;  // below /teacher/
  const char* label;
};
// Shown in this order. The empty path is the first page, so a page that belongs to no item must
// not pass an empty `current`, or that first item would be marked.
constexpr MenuItem Menu[] = {
    {"", "いまのようす"},   {"report", "レポート"}, {"files", "記録ファイル"},  {"class-list", "名簿"},
    {"portal", "ポータル"}, {"qr", "QRコード"},     {"password", "パスワード"},
};

// Returns plain text; head() escapes it, and reportPage, which does not use head(), has to do so
// itself.
std::string pageTitle(const std::string& title, const std::string& className) { return title + " ― " + className; }

}  // namespace

// Used by page() and by reportPage alike, so it may rely only on MenuStyle, the one style both of
// them have.
std::string teacherMenu(const PageContext& context, const std::string& current) {
  const std::string base = context.prefix + "/teacher/";
  // The whole header is noprint, so neither the links nor the sign-out button reach the paper. The
  // prefix is joined into addresses as it stands and must come ready for that.
  std::string menu =
      "<header class=\"teacher-menu noprint\"><h1>" + htmlEscaped(context.className) + " 先生用のページ</h1>\n<nav>";
  for (const MenuItem& item : Menu)
    menu += std::string("<a href=\"") + base + item.path + "\"" +
            (current == item.path ? " aria-current=\"page\"" : "") + ">" + item.label + "</a> ";
  // Signing out is a posted form rather than a link, so that the form token goes with it.
  return menu + "</nav>\n<form method=\"post\" action=\"" + base + "sign-out\">" + formTokenField(context) +
         "<button>サインアウト</button></form></header>\n";
}

// The way for other sources to reach the menu's style, since MenuStyle itself is private to this
// one.
const char* teacherMenuStyle() { return MenuStyle; }

namespace {

// A signed-in teacher's page: the class's menu above what it shows.
std::string page(const PageContext& context, const std::string& current, const std::string& title,
                 const std::string& body, const std::string& headExtra = "") {
  const std::string base = context.prefix + "/teacher/";
  // The title is plain text and is escaped twice over, once inside head() for the title tag and
  // once here for the heading; `body` and `headExtra` are ready HTML. The script stands last
  // because it looks its elements up by id as soon as it runs, and they must exist by then.
  return head(pageTitle(title, context.className)) + headExtra + "</head>\n<body data-token=\"" +
         htmlEscaped(context.formToken) + "\">\n" + teacherMenu(context, current) + "<main>\n<h2>" +
         htmlEscaped(title) + "</h2>\n" + body + "</main>\n<script src=\"" + base +
         "teacher.js\"></script>\n</body>\n</html>\n";
}

// Without the script or data-token, so a body given to it must work with plain links and forms
// alone.
std::string plainPage(const std::string& title, const std::string& body) {
  return head(title) + "</head>\n<body>\n<main>\n<h2>" + htmlEscaped(title) + "</h2>\n" + body +
         "</main>\n</body>\n</html>\n";
}

// Takes plain text: markup given to it would be shown as letters. Line breaks in the text stay
// visible through the style of .message.
std::string message(const std::string& text) {
  return "<p class=\"message\" role=\"status\">" + htmlEscaped(text) + "</p>\n";
}

// The label is escaped but the unit is not, so the unit should be fixed text such as the callers
// here pass.
std::string countBox(const std::string& label, int value, const std::string& unit) {
  return "<div class=\"count\">" + htmlEscaped(label) + "<b>" + std::to_string(value) + "</b>" + unit + "</div>\n";
}

const char* kindLabel(LearnerFile::Kind kind) {
  switch (kind) {
    case LearnerFile::Kind::WrongAnswers: return "誤答ファイル";
    case LearnerFile::Kind::AnswerLog: return "解答の記録";
  }
  // Reached only by a value outside the cases above. With no default in the switch, a compiler
  // that warns about unhandled enum values can point out a new kind.
  return "";
}

// The class's name as a shell takes it: quoted when it holds more than letters and digits.
std::string shellWord(const std::string& text) {
  // Bytes from 0x80 up count as plain, so a Japanese name in UTF-8 is not quoted. The cast is
  // needed because std::isalnum is undefined for the negative values a signed char can give.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
  if (plain) return text;
  std::string quoted = "'";
  // Inside single quotes the shell takes everything literally except the single quote itself, so
  // each one closes the quoting, adds an escaped quote and opens it again: 5'A becomes '5'\''A'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string sizeText(unsigned long long bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " バイト";
  // Rounded up, so 1024 bytes give 1 and 1025 give 2; a file just under the next unit reads as
  // 1024.
  if (bytes < 1024 * 1024) return std::to_string((bytes + 1023) / 1024) + " キロバイト";
  // Rounded to the nearest by adding half a megabyte before the shift: 1572864 bytes, one and a
  // half, give 2, and one byte less gives 1.
  return std::to_string((bytes + (1 << 19)) >> 20) + " メガバイト";
}

// Where a pupil is, as the first page says it.
std::string placeText(const PupilActivity& pupil) {
  const std::string what = pupil.test ? "診断テスト" : "やり直し";
  switch (pupil.state) {
    // A pupil at work whose problem number is still 0 is shown at the first problem.
    case PupilActivity::State::Working: return what + "の " + std::to_string(std::max(pupil.problem, 1)) + " 問目";
    case PupilActivity::State::Stopped:
      return what + "の " + std::to_string(pupil.problem) + " 問目で止まっています（" +
             localClockText(pupil.lastWritten, "%H:%M") + " から）";
    case PupilActivity::State::Finished:
      // The score is added only for a test, and only when it is not negative; otherwise the
      // sentence ends without it.
      return what + "を終えました" +
             (pupil.test && pupil.score >= 0 ? "（" + std::to_string(pupil.score) + " 点）" : "");
  }
  return "";
}

// The rows of one state only, in the order of the list. An empty result means nobody is in that
// state, and homePage decides by it whether to show a table.
std::string pupilRows(const std::vector<PupilActivity>& pupils, PupilActivity::State state) {
  std::string rows;
  for (const PupilActivity& pupil : pupils) {
    if (pupil.state != state) continue;
    // A struggling pupil is marked twice, by the row's colour and by words in the last cell, so
    // the mark does not rest on colour alone. The four cells must match the table head in
    // homePage.
    rows += "<tr" + std::string(pupil.struggling ? " class=\"struggling\"" : "") + "><td>" +
            htmlEscaped(pupil.name.empty() ? "（名前なし）" : pupil.name) + "</td><td>" +
            htmlEscaped(placeText(pupil)) + "</td><td class=\"n\">" + std::to_string(pupil.wrongProblems) +
            " 問</td><td>" + (pupil.struggling ? "つまずいています" : "") + "</td></tr>\n";
  }
  return rows;
}

}  // namespace

// The form carries no token, as there is no session yet to take one from. An empty note leaves the
// message out.
std::string signInPage(const std::string& prefix, const std::string& className, const std::string& note) {
  return plainPage(className + " 先生用のページ",
                   (note.empty() ? "" : message(note)) + "<form method=\"post\" action=\"" + prefix +
                       "/teacher/sign-in\">\n<p><label>パスワード <input type=\"password\" name=\"password\" "
                       "autocomplete=\"current-password\" required autofocus></label></p>\n"
                       "<p><button>サインイン</button></p>\n</form>\n");
}

// The order of the two steps matters: shellWord quotes the name for the shell, then htmlEscaped
// makes that text fit for the page. The browser undoes the second, so what is copied is the
// shell's form: a class named 5 A appears as '5 A'.
std::string noPasswordPage(const std::string& className) {
  return plainPage(className + " 先生用のページ",
                   "<p>このクラスの先生用パスワードは、まだ決められていません。</p>\n"
                   "<p>サーバーの管理者に、サーバーで次のコマンドを実行してもらってください"
                   "（パスワードを2回たずねられます）。</p>\n<pre>sudo velkora-server password " +
                       htmlEscaped(shellWord(className)) + " --data /var/lib/velkora</pre>\n");
}

// Takes seconds, while TeacherAccess::Attempt gives its wait in milliseconds, so the caller
// converts.
std::string waitPage(const std::string& prefix, int seconds) {
  return plainPage("しばらくお待ちください",
                   "<p>パスワードのまちがいが続いたので、" + std::to_string(seconds) +
                       " 秒ほど待ってから、もう一度サインインしてください。</p>\n<p><a href=\"" + prefix +
                       "/teacher/\">サインインのページへ</a></p>\n");
}

std::string homePage(const PageContext& context, const ClassActivity& activity, const std::string& pupilsAddress) {
  std::string body = "<p>児童が開くアドレス: <b>" + htmlEscaped(pupilsAddress) + "</b></p>\n<div class=\"counts\">\n";
  body += countBox("いま取り組んでいる児童", activity.working(), "人");
  body += countBox("きょうの誤答の記録", activity.recordsToday, "件");
  body += countBox("きょう書かれたファイル", activity.filesChangedToday, "個");
  body += "</div>\n";
  // Hides the function head() within this function. Its columns are the cells pupilRows writes.
  const std::string head =
      "<table class=\"pupils\">\n<thead><tr><th>児童</th><th>いまのところ</th><th>まちがえた問題"
      "</th><th></th></tr></thead>\n<tbody>\n";
  // A null `none` means the group vanishes, heading and all, when it has no pupils; with a
  // sentence there, the heading stays and the sentence takes the table's place.
  const struct {
    PupilActivity::State state;
    const char* title;
    const char* none;
  } groups[] = {
      {PupilActivity::State::Working, "いま取り組んでいる児童", "いま取り組んでいる児童はいません。"},
      {PupilActivity::State::Stopped, "とちゅうで止まっている児童", nullptr},
      {PupilActivity::State::Finished, "きょう終えた児童", nullptr},
  };
  for (const auto& group : groups) {
    const std::string rows = pupilRows(activity.pupils, group.state);
    // Also guards the lines below: once past it, empty rows mean `none` is set, so no std::string
    // is made from a null pointer.
    if (rows.empty() && !group.none) continue;
    body += "<h3>" + std::string(group.title) + "</h3>\n";
    body += rows.empty() ? "<p>" + std::string(group.none) + "</p>\n" : head + rows + "</tbody>\n</table>\n";
  }
  // Whole minutes only: a WorkingSeconds of 330 would read as 5. The 30 seconds named in this
  // sentence must agree with the refresh tag below.
  body += "<p class=\"noprint\">この " + std::to_string(WorkingSeconds / 60) +
          " 分のうちに記録が書かれた児童を、取り組んでいるとみます。このページは30秒ごとに新しくなります。</p>\n";
  // The browser reloads by the refresh tag in the head, so this page keeps up even where scripts
  // do not run.
  return page(context, "", "いまのようす", body, "<meta http-equiv=\"refresh\" content=\"30\">\n");
}

// Takes the report by value because it is edited in place. The positions are found first, and the
// edits near the body tag then go from back to front, so that each leaves the positions still to
// be used unchanged.
std::string reportPage(const PageContext& context, std::string report) {
  // The report stands alone as `velkora report` writes it; here it gets the
  // menu and a print button, and follows the class as the first page does.
  const std::string base = context.prefix + "/teacher/";
  const std::string menu = teacherMenu(context, "report") +
                           "<p class=\"noprint teacher-tools\"><button type=\"button\" data-print>印刷する</button> "
                           "このページは1分ごとに新しくなります（印刷の前に開いていれば止まります）。</p>\n";
  const size_t body = report.find("<body");
  // Searches for "<body" without its end because the tag may have attributes; the first > after it
  // is taken as the tag's end, so no attribute value may hold one.
  const size_t bodyEnd = body == std::string::npos ? std::string::npos : report.find('>', body);
  const size_t headEnd = report.find("</head>");
  // A report without these tags, or with them in the wrong order, is handed back untouched,
  // without menu or script.
  if (bodyEnd == std::string::npos || headEnd == std::string::npos || headEnd > body) return report;
  report.insert(bodyEnd + 1, "\n" + menu);
  // The menu went in behind the tag, so the first > after "<body" is still the tag's own, and the
  // attributes land just before it. data-follow is what makes teacher.js fetch the report anew.
  report.insert(report.find('>', report.find("<body")),
                " data-token=\"" + htmlEscaped(context.formToken) + "\" data-follow=\"" + base + "report\"");
  // Still the right place, since both insertions so far were made further on in the text.
  report.insert(headEnd, "<style>" + std::string(MenuStyle) + ".teacher-tools { margin: .6em 1.2em; }</style>\n");
  const size_t title = report.find("<title>");
  const size_t titleEnd = report.find("</title>");
  // The 7 is the length of "<title>". With the tag at 100 and its closing tag at 112, the 5
  // characters from 107 are replaced. A report without a title is left so.
  if (title != std::string::npos && titleEnd != std::string::npos && title < titleEnd)
    report.replace(title + 7, titleEnd - title - 7, htmlEscaped(pageTitle("レポート", context.className)));
  // Searched from the end, so that the last closing tag is the one used. The script has to be a
  // direct child of body, because it inserts the fresh sections before the body's first script.
  const size_t end = report.rfind("</body>");
  if (end != std::string::npos) report.insert(end, "<script src=\"" + base + "teacher.js\"></script>\n");
  return report;
}

std::string filesPage(const PageContext& context, const std::vector<LearnerFile>& files, const std::string& more) {
  const std::string base = context.prefix + "/teacher/";
  // What the teacher does first, above the list, which may be long.
  std::string body = "<div class=\"noprint tools\">";
  if (!files.empty())
    body += "<p><a class=\"button\" href=\"" + base + "files.zip\" download>すべてダウンロード (ZIP)</a></p>\n";
  // The four upload ids are the ones teacher.js looks up, and data-action is the address to which
  // it adds the file's name and the replace choice. There is no form, so the token goes in the
  // header.
  body +=
      "<p>パソコン版やタブレットから持ってきた児童のファイル（HDATA…、HLOG….csv）を、このクラスに入れます"
      "（一つのファイルは " +
      std::to_string(UploadLimit >> 20) +
      " メガバイトまで）。<br><input type=\"file\" id=\"upload-files\" multiple> <label><input type=\"checkbox\" "
      "id=\"upload-replace\"> 同じ名前のファイルがあれば置きかえる</label> <button type=\"button\" id=\"upload\" "
      "data-action=\"" +
      base + "file\">入れる</button></p>\n<p class=\"message\" id=\"upload-message\" role=\"status\"></p></div>\n";
  if (files.empty()) {
    body += "<p>まだ記録ファイルはありません。</p>\n";
  } else {
    body +=
        "<table>\n<thead><tr><th>ファイル</th><th>児童</th><th>種類</th><th>記録の数</th><th>大きさ</th>"
        "<th>最後に書かれた日時</th></tr></thead>\n<tbody>\n";
    for (const LearnerFile& file : files) {
      // Worked out from the size alone, in whole numbers: a file two and a half records long
      // counts as 2. An answer log has the cell left blank.
      const std::string records =
          file.kind == LearnerFile::Kind::AnswerLog ? "" : std::to_string(file.size / RecordLength);
      // The name is encoded twice in different ways: percent encoding for the address, HTML
      // escaping for the text shown.
      body += "<tr><td><a href=\"" + base + "file?name=" + percentEncoded(file.name) + "\" download>" +
              htmlEscaped(file.name) + "</a></td><td>" +
              (file.learner.empty() ? "（名前なし）" : htmlEscaped(file.learner)) + "</td><td>" + kindLabel(file.kind) +
              "</td><td class=\"n\">" + records + "</td><td class=\"n\">" + sizeText(file.size) + "</td><td>" +
              localClockText(file.modified, "%Y-%m-%d %H:%M") + "</td></tr>\n";
    }
    body += "</tbody>\n</table>\n";
  }
  // Further sections of the page (what the files held before, ...) go below the list.
  body += more;
  return page(context, "files", "記録ファイル", body);
}

// `checked` holds both the accepted pupils and the refused lines; `typed` is text to put back into
// the field, so that what the teacher wrote is not lost.
std::string classListPage(const PageContext& context, const CheckedPupils& checked, const std::string& note,
                          const std::string& typed) {
  const std::string base = context.prefix + "/teacher/";
  std::string body;
  if (!note.empty()) body += message(note);
  if (!checked.refused.empty()) {
    body += "<p class=\"message\">次の児童は名簿に入れられませんでした:</p>\n<ul>\n";
    for (const std::string& line : checked.refused) body += "<li>" + htmlEscaped(line) + "</li>\n";
    body += "</ul>\n";
  }
  // The script puts the text from the server's answer into the names field below; it does not
  // submit the form, so the teacher can look it over before pressing the save button.
  body +=
      "<div class=\"noprint import\"><h3>校務システムの名簿 (CSV) から読みこむ</h3>\n<p><input type=\"file\" "
      "id=\"register-file\" accept=\".csv,.txt,text/csv\"> <button type=\"button\" id=\"import\" data-action=\"" +
      base +
      "class-list/import\">読みこむ</button> 出席番号・氏名・ふりがなの列を見つけて下の欄に入れます。</p>\n"
      "<p class=\"message\" id=\"import-message\" role=\"status\"></p></div>\n";
  // Typed text wins over the checked list. An empty `typed` cannot be told from none given, and
  // then the field is filled from the pupils.
  body += "<form method=\"post\" action=\"" + base + "class-list\" class=\"list-form\">" + formTokenField(context) +
          "\n<p>1行に1人ずつ「出席番号,氏名,ふりがな」と書きます（出席番号とふりがなは、なくてもかまいません）。"
          "タブレットの名前の入力で、この名簿の名前を選べるようになります。</p>\n"
          "<p><button>保存する</button></p>\n<p><textarea name=\"names\" id=\"names\" rows=\"12\">" +
          htmlEscaped(typed.empty() ? typedText(checked.pupils) : typed) + "</textarea></p>\n</form>\n";
  if (!checked.pupils.empty()) {
    body +=
        "<h3>ファイルの名前</h3>\n<p>児童の記録ファイルは、名前から空白を除いたものか（ファイルの名前には"
        "半角12文字・全角6文字まで入ります）、入らないときは出席番号で作ります。</p>\n";
    // Each line becomes a message of its own, above the table of file names it belongs with.
    for (const std::string& line : checked.byNumber) body += message(line);
    body +=
        "<table>\n<thead><tr><th>出席番号</th><th>氏名</th><th>ふりがな</th><th>ファイルの名前</th></tr></thead>\n"
        "<tbody>\n";
    for (const RegisterPupil& pupil : checked.pupils)
      body += "<tr><td class=\"n\">" + htmlEscaped(pupil.number) + "</td><td>" + htmlEscaped(pupil.name) + "</td><td>" +
              htmlEscaped(pupil.reading) + "</td><td>" + htmlEscaped(pupil.learner) + "</td></tr>\n";
    body += "</tbody>\n</table>\n";
  }
  return page(context, "class-list", "名簿", body);
}

std::string qrPage(const PageContext& context, const std::string& pupilsAddress, bool addressIsLocal) {
  std::string body =
      "<p class=\"noprint\"><button type=\"button\" data-print>印刷する</button> <button type=\"button\" "
      "data-full-screen=\"qr-view\">全画面で見せる</button></p>\n";
  // Only a warning: the code is shown all the same, and since the message is not noprint it is
  // printed as well.
  if (addressIsLocal)
    body += message(
        "このアドレスはこのコンピューターの中でしか開けません。タブレットからは、サーバーの"
        "ネットワーク上のアドレスで開いてください（管理者にたずねてください）。");
  // The id is the one the full-screen button names, and the class brings the larger full-screen
  // sizes. The picture is fetched separately from qr.svg, so the address encoded there has to be
  // the same as the one written here.
  body += "<div id=\"qr-view\" class=\"qr-view\">\n<p class=\"address\">" + htmlEscaped(pupilsAddress) +
          "</p>\n<img class=\"qr\" src=\"" + context.prefix + "/teacher/qr.svg\" alt=\"" + htmlEscaped(pupilsAddress) +
          " のQRコード\">\n</div>\n";
  body += "<p class=\"noprint\">タブレットのカメラでこのQRコードを読むと、このクラスのドリルが開きます。</p>\n";
  return page(context, "qr", "児童が開くアドレス", body);
}

std::string passwordPage(const PageContext& context, const std::string& note) {
  // Ends inside the open name attribute; each use below adds the name and closes both the
  // attribute and the tag.
  const std::string field = "<input type=\"password\" autocomplete=\"new-password\" required name=\"";
  // Nothing on the page compares the two entries of the new password, so that is left to whoever
  // receives the form.
  return page(context, "password", "パスワードを変える",
              (note.empty() ? "" : message(note)) + "<form method=\"post\" action=\"" + context.prefix +
                  "/teacher/password\">" + formTokenField(context) +
                  "\n<p><label>いまのパスワード <input type=\"password\" name=\"current\" "
                  "autocomplete=\"current-password\" required></label></p>\n<p><label>新しいパスワード " +
                  field + "new\"></label></p>\n<p><label>新しいパスワード（もう一度） " + field +
                  "again\"></label></p>\n<p><button>変える</button></p>\n</form>\n"
                  "<p>変えると、ほかのコンピューターでのサインインは終わります。</p>\n");
}

// Lets sources that build a body elsewhere use the common layout. `current` should be one of the
// menu's paths, and `body` must be ready HTML.
std::string teacherPage(const PageContext& context, const std::string& current, const std::string& title,
                        const std::string& body) {
  return page(context, current, title, body);
}

std::string menuMessagePage(const PageContext& context, const std::string& title, const std::string& text) {
  // The "-" matches no path, so no item is marked; an empty string would mark the first page.
  return page(context, "-", title, message(text));
}

std::string messagePage(const std::string& prefix, const std::string& title, const std::string& text,
                        const std::string& kept) {
  // Text to be given back goes into a read-only field, where it can be selected and copied;
  // without any, the field is left out.
  const std::string copy =
      kept.empty() ? "" : "<p><textarea readonly rows=\"12\">" + htmlEscaped(kept) + "</textarea></p>\n";
  return plainPage(title, message(text) + copy + "<p><a href=\"" + prefix + "/teacher/\">先生用のページへ</a></p>\n");
}

// One script serves every page, so each part first looks for its own element and does nothing
// where it is absent. The roster ids are in none of the bodies built here; a body given to
// teacherPage has to bring them.
const std::string& teacherScript() {
  // Built once, on the first call. A closing bracket directly followed by a double quote would end
  // the literal, so the script keeps to single quotes and backticks. Uploads are awaited one by
  // one, and the page reloads only if a file was chosen. Following the report replaces only
  // sections and styles directly under body, so the menu, a header and a paragraph, stays in
  // place.
  static const std::string script = R"((() => {
  'use strict';
  const token = document.body.dataset.token;
  const $ = (id) => document.getElementById(id);
  // What the server says, or in words when it answered with none of its own.
  const statusText = (status) => status === 413 ? 'ファイルが大きすぎます（)" +
                                    std::to_string(UploadLimit >> 20) + R"( メガバイトまで）。'
    : status === 403 ? '受けつけませんでした。ページを開きなおしてください。'
    : `サーバーが受けつけませんでした（${status}）。`;
  async function send(url, file) {
    try {
      const response = await fetch(url, {method: 'POST', body: file, credentials: 'same-origin',
        headers: {'Content-Type': 'application/octet-stream', 'X-Velkora-Token': token}});
      let answer = {};
      try { answer = await response.json(); } catch (error) {}
      return {ok: response.ok, message: answer.message || statusText(response.status), answer};
    } catch (error) {
      return {ok: false, message: 'サーバーにつながりませんでした。', answer: {}};
    }
  }
  const upload = $('upload');
  if (upload) upload.addEventListener('click', async () => {
    const lines = [];
    for (const file of $('upload-files').files) {
      const url = `${upload.dataset.action}?name=${encodeURIComponent(file.name)}` +
        ($('upload-replace').checked ? '&replace=1' : '');
      const result = await send(url, file);
      lines.push(`${file.name}: ${result.message}`);
    }
    $('upload-message').textContent = lines.join('\n') || 'ファイルを選んでください。';
    if (lines.length) setTimeout(() => location.reload(), 1500);
  });
  const importButton = $('import');
  if (importButton) importButton.addEventListener('click', async () => {
    const file = $('register-file').files[0];
    if (!file) {
      $('import-message').textContent = '名簿のファイルを選んでください。';
      return;
    }
    const result = await send(importButton.dataset.action, file);
    if (result.ok) $('names').value = result.answer.text;
    $('import-message').textContent = result.message;
  });
  const rosterButton = $('roster-upload');
  if (rosterButton) rosterButton.addEventListener('click', async () => {
    const file = $('roster-file').files[0];
    if (!file) {
      $('roster-message').textContent = '名簿の ZIP ファイルを選んでください。';
      return;
    }
    $('roster-message').textContent = '読みこんでいます…';
    const result = await send(rosterButton.dataset.action, file);
    $('roster-message').textContent = [result.message, ...(result.answer.lines || [])].join('\n');
    // The tables as the import left them, the message kept.
    try {
      const response = await fetch(rosterButton.dataset.page, {cache: 'no-store', credentials: 'same-origin'});
      const fresh = new DOMParser().parseFromString(await response.text(), 'text/html');
      const tables = fresh.getElementById('portal-tables');
      if (response.ok && tables) $('portal-tables').replaceWith(document.importNode(tables, true));
    } catch (error) {}
  });
  for (const button of document.querySelectorAll('[data-print]')) button.addEventListener('click', () => print());
  for (const button of document.querySelectorAll('[data-full-screen]'))
    button.addEventListener('click', () => $(button.dataset.fullScreen).requestFullscreen());
  // The report follows the class: its contents fetched anew each minute, the
  // place on the page and the print choices kept; not while printing.
  const follow = document.body.dataset.follow;
  if (follow) {
    let printing = false;
    addEventListener('beforeprint', () => { printing = true; });
    addEventListener('afterprint', () => { printing = false; });
    setInterval(async () => {
      if (printing || document.hidden) return;
      try {
        const response = await fetch(follow, {cache: 'no-store', credentials: 'same-origin'});
        if (!response.ok) return;
        const fresh = new DOMParser().parseFromString(await response.text(), 'text/html');
        const kept = [...document.querySelectorAll('input[type=checkbox][id]')].map((box) => [box.id, box.checked]);
        const x = scrollX, y = scrollY;
        for (const old of document.querySelectorAll('body > section, body > style')) old.remove();
        const script = document.querySelector('body > script');
        for (const part of fresh.querySelectorAll('body > section, body > style'))
          document.body.insertBefore(document.importNode(part, true), script);
        for (const [id, checked] of kept) if ($(id)) $(id).checked = checked;
        scrollTo(x, y);
      } catch (error) {}  // the server away a moment: the report as it was
    }, 60000);
  }
})();
)";
  // The reference stays good for the program's life, and C++ makes the first building of a local
  // static safe between threads.
  return script;
}
