#include "server/teacher_pages.h"

#include <ctime>

#include "machine/files.h"
#include "server/http_exchange.h"
#include "teacher/report_text.h"

using namespace machine;

namespace {

const char* const Style = R"(
body { font-family: "Hiragino Sans", "Noto Sans CJK JP", "Yu Gothic", sans-serif; margin: 0; color: #222;
  background: #f6f6f2; line-height: 1.6; }
header { background: #2d4a6e; color: #fff; padding: .6em 1.2em; display: flex; flex-wrap: wrap; gap: .4em 1.2em;
  align-items: center; }
header h1 { font-size: 1.2em; margin: 0 1em 0 0; }
header a { color: #fff; }
header form { margin-left: auto; }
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
.qr { width: min(80vh, 90vw); height: auto; display: block; margin: 1em auto; }
.address { font-size: 2em; text-align: center; word-break: break-all; }
@media print { header, .noprint { display: none; } body { background: #fff; } main { max-width: none; } }
)";

std::string head(const std::string& title) {
  return "<!doctype html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         htmlEscaped(title) + "</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>" + Style + "</style>\n";
}

std::string tokenField(const PageContext& context) {
  return "<input type=\"hidden\" name=\"token\" value=\"" + htmlEscaped(context.formToken) + "\">";
}

// A signed-in teacher's page: the class's menu above what it shows.
std::string page(const PageContext& context, const std::string& title, const std::string& body,
                 const std::string& headExtra = "") {
  const std::string base = context.prefix + "/teacher/";
  return head(title + " ― " + context.classId) + headExtra + "</head>\n<body data-token=\"" +
         htmlEscaped(context.formToken) + "\">\n<header><h1>" + htmlEscaped(context.classId) +
         " 先生用のページ</h1>\n<a href=\"" + base + "\">いまのようす</a> <a href=\"" + base +
         "report\">記録の診断</a> <a href=\"" + base + "files\">記録ファイル</a> <a href=\"" + base +
         "class-list\">名簿</a> <a href=\"" + base + "qr\">QRコード</a> <a href=\"" + base +
         "password\">パスワード</a>\n<form method=\"post\" action=\"" + base + "sign-out\">" + tokenField(context) +
         "<button>サインアウト</button></form></header>\n<main>\n<h2>" + htmlEscaped(title) + "</h2>\n" + body +
         "</main>\n<script src=\"" + base + "teacher.js\"></script>\n</body>\n</html>\n";
}

std::string plainPage(const std::string& title, const std::string& body) {
  return head(title) + "</head>\n<body>\n<main>\n<h2>" + htmlEscaped(title) + "</h2>\n" + body +
         "</main>\n</body>\n</html>\n";
}

std::string message(const std::string& text) {
  return "<p class=\"message\" role=\"status\">" + htmlEscaped(text) + "</p>\n";
}

std::string countBox(const std::string& label, int value, const std::string& unit) {
  return "<div class=\"count\">" + htmlEscaped(label) + "<b>" + std::to_string(value) + "</b>" + unit + "</div>\n";
}

const char* kindLabel(LearnerFile::Kind kind) {
  switch (kind) {
    case LearnerFile::Kind::WrongAnswers: return "誤答ファイル";
    case LearnerFile::Kind::AnswerLog: return "解答の記録";
  }
  return "";
}

}  // namespace

std::string signInPage(const std::string& prefix, const std::string& classId, const std::string& note) {
  return plainPage(classId + " 先生用のページ",
                   (note.empty() ? "" : message(note)) + "<form method=\"post\" action=\"" + prefix +
                       "/teacher/sign-in\">\n<p><label>パスワード <input type=\"password\" name=\"password\" "
                       "autocomplete=\"current-password\" required autofocus></label></p>\n"
                       "<p><button>サインイン</button></p>\n</form>\n");
}

std::string noPasswordPage(const std::string& classId) {
  return plainPage(classId + " 先生用のページ",
                   "<p>このクラスの先生用パスワードは、まだ決められていません。</p>\n"
                   "<p>サーバーの管理者に、サーバーで次のコマンドを実行してもらってください"
                   "（パスワードを2回たずねられます）。</p>\n<pre>sudo velkora-server password " +
                       htmlEscaped(classId) + " --data /var/lib/velkora</pre>\n");
}

std::string waitPage(const std::string& prefix, int seconds) {
  return plainPage("しばらくお待ちください",
                   "<p>パスワードのまちがいが続いたので、" + std::to_string(seconds) +
                       " 秒ほど待ってから、もう一度サインインしてください。</p>\n<p><a href=\"" + prefix +
                       "/teacher/\">サインインのページへ</a></p>\n");
}

std::string homePage(const PageContext& context, const ClassActivity& activity, const std::string& pupilsAddress) {
  std::string body = "<p>児童が開くアドレス: <b>" + htmlEscaped(pupilsAddress) + "</b></p>\n<div class=\"counts\">\n";
  body += countBox("いま取り組んでいる児童", activity.pupilsWorking, "人");
  body += countBox("きょうの誤答の記録", activity.recordsToday, "件");
  body += countBox("きょう書かれたファイル", activity.filesChangedToday, "個");
  body += "</div>\n<p class=\"noprint\">このページは30秒ごとに新しくなります。</p>\n";
  return page(context, "いまのようす", body, "<meta http-equiv=\"refresh\" content=\"30\">\n");
}

std::string filesPage(const PageContext& context, const std::vector<LearnerFile>& files) {
  const std::string base = context.prefix + "/teacher/";
  std::string body;
  if (files.empty()) {
    body += "<p>まだ記録ファイルはありません。</p>\n";
  } else {
    body += "<p><a class=\"button\" href=\"" + base +
            "files.zip\" download>すべてダウンロード (ZIP)</a></p>\n<table>\n<thead><tr><th>ファイル</th><th>学習者"
            "</th><th>種類</th><th>記録の数</th><th>大きさ</th><th>最後に書かれた日時</th></tr></thead>\n<tbody>\n";
    for (const LearnerFile& file : files) {
      const std::string records =
          file.kind == LearnerFile::Kind::AnswerLog ? "" : std::to_string(file.size / RecordLength);
      body += "<tr><td><a href=\"" + base + "file?name=" + percentEncoded(file.name) + "\" download>" +
              htmlEscaped(file.name) + "</a></td><td>" +
              (file.learner.empty() ? "（名前なし）" : htmlEscaped(file.learner)) + "</td><td>" + kindLabel(file.kind) +
              "</td><td class=\"n\">" + records + "</td><td class=\"n\">" + std::to_string(file.size) +
              " バイト</td><td>" + localClockText(file.modified, "%Y-%m-%d %H:%M") + "</td></tr>\n";
    }
    body += "</tbody>\n</table>\n";
  }
  body +=
      "<h3 class=\"noprint\">ファイルを入れる</h3>\n<div class=\"noprint\"><p>パソコン版やタブレットから持ってきた"
      "学習者のファイル（HDATA…、HLOG….csv）を、このクラスに入れます。</p>\n"
      "<p><input type=\"file\" id=\"upload-files\" multiple> <label><input type=\"checkbox\" id=\"upload-replace\">"
      " 同じ名前のファイルがあれば置きかえる</label></p>\n<p><button type=\"button\" id=\"upload\" data-action=\"" +
      base + "file\">入れる</button></p>\n<p class=\"message\" id=\"upload-message\" role=\"status\"></p></div>\n";
  return page(context, "記録ファイル", body);
}

std::string classListPage(const PageContext& context, const std::vector<std::string>& names,
                          const std::vector<std::string>& refused, const std::string& note) {
  const std::string base = context.prefix + "/teacher/";
  std::string text;
  for (const std::string& name : names) text += htmlEscaped(name) + "\n";
  std::string body =
      "<p>児童の名前か出席番号を、1行に1人ずつ書きます。タブレットの名前の入力で、この名簿の名前を"
      "選べるようになります（名簿にない名前を入れると、始める前に確かめます）。名前は半角12文字、"
      "全角6文字までです。</p>\n";
  if (!note.empty()) body += message(note);
  if (!refused.empty()) {
    body += "<p class=\"message\">次の名前は名簿に入れられませんでした:</p>\n<ul>\n";
    for (const std::string& line : refused) body += "<li>" + htmlEscaped(line) + "</li>\n";
    body += "</ul>\n";
  }
  body += "<form method=\"post\" action=\"" + base + "class-list\">" + tokenField(context) +
          "\n<p><textarea name=\"names\" id=\"names\" rows=\"20\">" + text +
          "</textarea></p>\n<p><button>保存する</button></p>\n</form>\n"
          "<h3 class=\"noprint\">校務システムの名簿 (CSV) から読みこむ</h3>\n<div class=\"noprint\"><p>氏名の列を"
          "見つけて上の欄に入れます。確かめてから「保存する」を押してください。</p>\n<p><input type=\"file\" "
          "id=\"register-file\" accept=\".csv,.txt,text/csv\"> <button type=\"button\" id=\"import\" "
          "data-action=\"" +
          base +
          "class-list/import\">読みこむ</button></p>\n<p class=\"message\" id=\"import-message\" "
          "role=\"status\"></p></div>\n";
  return page(context, "名簿", body);
}

std::string qrPage(const PageContext& context, const std::string& pupilsAddress, bool addressIsLocal) {
  std::string body = "<img class=\"qr\" src=\"" + context.prefix + "/teacher/qr.svg\" alt=\"" +
                     htmlEscaped(pupilsAddress) + " のQRコード\">\n<p class=\"address\">" + htmlEscaped(pupilsAddress) +
                     "</p>\n";
  if (addressIsLocal)
    body += message(
        "このアドレスはこのコンピューターの中でしか開けません。タブレットからは、サーバーの"
        "ネットワーク上のアドレスで開いてください（管理者にたずねてください）。");
  body += "<p class=\"noprint\">タブレットのカメラでこのQRコードを読むと、このクラスのドリルが開きます。</p>\n";
  return page(context, "児童が開くアドレス", body);
}

std::string passwordPage(const PageContext& context, const std::string& note) {
  const std::string field = "<input type=\"password\" autocomplete=\"new-password\" required name=\"";
  return page(context, "パスワードを変える",
              (note.empty() ? "" : message(note)) + "<form method=\"post\" action=\"" + context.prefix +
                  "/teacher/password\">" + tokenField(context) +
                  "\n<p><label>いまのパスワード <input type=\"password\" name=\"current\" "
                  "autocomplete=\"current-password\" required></label></p>\n<p><label>新しいパスワード " +
                  field + "new\"></label></p>\n<p><label>新しいパスワード（もう一度） " + field +
                  "again\"></label></p>\n<p><button>変える</button></p>\n</form>\n"
                  "<p>変えると、ほかのコンピューターでのサインインは終わります。</p>\n");
}

std::string messagePage(const std::string& prefix, const std::string& title, const std::string& text,
                        const std::string& kept) {
  const std::string copy =
      kept.empty() ? "" : "<p><textarea readonly rows=\"12\">" + htmlEscaped(kept) + "</textarea></p>\n";
  return plainPage(title, message(text) + copy + "<p><a href=\"" + prefix + "/teacher/\">先生用のページへ</a></p>\n");
}

const std::string& teacherScript() {
  static const std::string script = R"((() => {
  'use strict';
  const token = document.body.dataset.token;
  const $ = (id) => document.getElementById(id);
  async function send(url, file) {
    const response = await fetch(url, {method: 'POST', body: file, credentials: 'same-origin',
      headers: {'Content-Type': 'application/octet-stream', 'X-Velkora-Token': token}});
    let answer = {};
    try { answer = await response.json(); } catch (error) {}
    return {ok: response.ok, message: answer.message || `${response.status}`, answer};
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
    if (!file) return;
    const result = await send(importButton.dataset.action, file);
    if (result.ok) $('names').value = result.answer.names.join('\n');
    $('import-message').textContent = result.message;
  });
})();
)";
  return script;
}
