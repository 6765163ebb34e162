/*
 * Builds the HTML of the teacher's portal page as strings. portalPage joins an optional message,
 * the upload block, the class and pupil tables and a note on precedence, then passes them to
 * teacherPage. Both tables show who set an ID, and only those set by the teacher get a remove
 * button. Changes are posted by small forms that carry the form token and name the operation in a
 * hidden field; the roster itself is only read here.
 */
#include "server/portal_page.h"

#include <algorithm>

#include "teacher/report_text.h"

namespace {

// The action is the last part of the address, so "class" posts to prefix/teacher/portal/class.
// Whether to add, remove, link or unlink is told by the hidden field of the same name inside the
// form.
std::string form(const PageContext& context, const std::string& action, const std::string& fields,
                 const std::string& button) {
  return "<form method=\"post\" action=\"" + context.prefix + "/teacher/portal/" + action + "\" class=\"inline\">" +
         formTokenField(context) + fields + "<button>" + button + "</button></form>";
}

// Only the value is escaped, since it may come from the roster; the names passed in are literals.
std::string hidden(const std::string& name, const std::string& value) {
  return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + htmlEscaped(value) + "\">";
}

std::string idField(const std::string& name, const std::string& label) {
  return "<input name=\"" + name + "\" aria-label=\"" + label +
         "\" size=\"38\" autocomplete=\"off\" spellcheck=\"false\" "
         "placeholder=\"00000000-0000-0000-0000-000000000000\"> ";
}

// Both tables use these two labels, so a source is named alike in each.
const char* const ByRegister = "校務システムの名簿";
const char* const ByTeacher = "先生";

// Register IDs come first with an empty last cell, then the teacher's with a form to remove them.
// The form for adding stands outside the table, so it is there even while no ID is set.
std::string classSection(const PageContext& context, const ClassRoster& roster) {
  std::string body =
      "<h3>このクラスの、学習eポータルのクラスID</h3>\n<p>学習eポータルから開くと、このIDでクラスが決まります。"
      "</p>\n";
  if (roster.classIds.empty() && roster.teacherClassIds.empty()) {
    body += "<p>まだありません。学習eポータルから開けるように、クラスIDを設定してください。</p>\n";
  } else {
    body +=
        "<table class=\"portal-classes\">\n<thead><tr><th>クラスID</th><th>設定したもの</th><th></th></tr></thead>\n"
        "<tbody>\n";
    for (const std::string& id : roster.classIds)
      body += "<tr><td><code>" + htmlEscaped(id) + "</code></td><td>" + ByRegister + "</td><td></td></tr>\n";
    for (const std::string& id : roster.teacherClassIds)
      body += "<tr><td><code>" + htmlEscaped(id) + "</code></td><td>" + ByTeacher + "</td><td>" +
              form(context, "class", hidden("action", "remove") + hidden("id", id), "外す") + "</td></tr>\n";
    body += "</tbody>\n</table>\n";
  }
  body += "<p>" + form(context, "class", hidden("action", "add") + idField("id", "クラスID"), "設定する") + "</p>\n";
  return body;
}

// One pupil can have several IDs, each in its own div with its source. Without links the cell says
// so instead of staying blank.
std::string idsCell(const PageContext& context, const std::vector<const RosterPupil*>& links) {
  std::string cell;
  for (const RosterPupil* link : links) {
    cell +=
        "<div><code>" + htmlEscaped(link->sourcedId) + "</code>（" + (link->byTeacher ? ByTeacher : ByRegister) + "）";
    if (link->byTeacher)
      cell += " " + form(context, "pupil", hidden("action", "unlink") + hidden("id", link->sourcedId), "外す");
    cell += "</div>";
  }
  return cell.empty() ? "（なし）" : cell;
}

// The rows come from two passes: first the class list, each pupil joined to the roster by learner,
// then roster entries whose learner is not in the list. An entry of the second pass gets its own
// row, so two IDs of one missing learner make two rows, and those rows offer no form for linking.
std::string pupilSection(const PageContext& context, const ClassRoster& roster,
                         const std::vector<RegisterPupil>& list) {
  std::string body =
      "<h3>児童の、学習eポータルのID</h3>\n<p>学習eポータルから開いた児童は、このIDで名前が決まり、"
      "その名前の記録ファイルに書きます。</p>\n";
  // Both must be empty to stop here. With an empty class list but a filled roster the table is
  // still drawn, so that the teacher's old links can be seen and removed.
  if (list.empty() && roster.pupils.empty())
    return body + "<p>名簿に児童がいません。先に「名簿」のページで名簿を作ってください。</p>\n";
  body +=
      "<table class=\"portal-pupils\">\n<thead><tr><th>出席番号</th><th>氏名</th><th>ファイルの名前</th>"
      "<th>学習eポータルのID</th><th>IDをつなぐ</th></tr></thead>\n<tbody>\n";
  // The pointers refer to entries of the roster, which outlives them because the cell is built at
  // once. Each call scans the whole roster.
  const auto linksOf = [&](const std::string& learner) {
    std::vector<const RosterPupil*> links;
    for (const RosterPupil& pupil : roster.pupils)
      if (pupil.learner == learner) links.push_back(&pupil);
    return links;
  };
  for (const RegisterPupil& pupil : list)
    body += "<tr><td class=\"n\">" + htmlEscaped(pupil.number) + "</td><td>" + htmlEscaped(pupil.name) + "</td><td>" +
            htmlEscaped(pupil.learner) + "</td><td>" + idsCell(context, linksOf(pupil.learner)) + "</td><td>" +
            form(context, "pupil",
                 hidden("action", "link") + hidden("learner", pupil.learner) +
                     idField("id", pupil.name + " さんの学習eポータルのID"),
                 "つなぐ") +
            "</td></tr>\n";
  // Who the roster has but the class list does not (the list typed anew since).
  for (const RosterPupil& pupil : roster.pupils)
    if (std::none_of(list.begin(), list.end(), [&](const RegisterPupil& p) { return p.learner == pupil.learner; }))
      body += "<tr><td></td><td>" + htmlEscaped(pupil.name) + "（名簿にいません）</td><td>" +
              htmlEscaped(pupil.learner) + "</td><td>" + idsCell(context, {&pupil}) + "</td><td></td></tr>\n";
  return body + "</tbody>\n</table>\n";
}

}  // namespace

std::string portalPage(const PageContext& context, const ClassRoster& roster, const std::vector<RegisterPupil>& list,
                       const std::string& message) {
  const std::string base = context.prefix + "/teacher/";
  std::string body;
  if (!message.empty()) body += "<p class=\"message\" role=\"status\">" + htmlEscaped(message) + "</p>\n";
  // The button is outside any form and submits nothing by itself, so the addresses to use are
  // given in its data attributes. The size shown follows RosterZipLimit: 8 << 20 bytes shifted
  // back by 20 prints 8, and a limit that is not a whole megabyte would be rounded down.
  body +=
      "<div class=\"noprint import\"><h3>校務システムの名簿 (OneRoster の ZIP) を読みこむ</h3>\n"
      "<p><input type=\"file\" id=\"roster-file\" accept=\".zip,application/zip\"> <button type=\"button\" "
      "id=\"roster-upload\" data-action=\"" +
      base + "portal/register\" data-page=\"" + base +
      "portal\">読みこむ</button></p>\n<p>学校全体の ZIP を選んでも、読みこむのはこのクラスの分だけです"
      "（ほかのクラスは変わりません）。児童の記録ファイルは変わりません（" +
      std::to_string(RosterZipLimit >> 20) +
      " メガバイトまで）。</p>\n<p class=\"message\" id=\"roster-message\" role=\"status\"></p></div>\n";
  body +=
      "<div id=\"portal-tables\">\n" + classSection(context, roster) + pupilSection(context, roster, list) + "</div>\n";
  // These are rules of how a register is merged, which building the page does not enforce; the
  // wording has to change along with that merging.
  body +=
      "<h3>どちらが優先されるか</h3>\n<p>ここで先生が設定したものは、あとで校務システムの名簿を読みこんでも残ります。"
      "ただし、名簿にその児童がいるとき（このクラスでも、ほかのクラスでも）は名簿のとおりになり、先生がつないだIDは"
      "外れます。先生が設定したクラスIDのクラスが名簿にあれば、そのクラスの児童がこのクラスに読みこまれ、"
      "そのIDは名簿のものになります。学校の正式な記録は校務システムの名簿で、学習eポータルもそれに従っているから"
      "です。名簿のまちがいは、校務システムで直してください。</p>\n";
  return teacherPage(context, "portal", "学習eポータル", body);
}
