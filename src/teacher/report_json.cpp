/*
 * Writes the class report as one line of JSON. A small builder keeps track of the commas, and the
 * functions below each append one piece to it, from a session or finding up to a whole learner.
 * The builder does not check nesting, so every open needs its matching close in the same order,
 * and inside an object a key must come before each value. Lists with nothing in them are written
 * as empty arrays and missing single values as null, so a reader finds the same keys for each
 * learner.
 */
#include "teacher/report_json.h"

#include <cstdio>

#include "files/answer_log_format.h"
#include "teacher/report_text.h"

namespace {

// Builds one JSON value, its members separated as they are added.
class Json {
 public:
  // A fresh bracket has no members yet, so the next one is written without a comma. Clearing the
  // flag again in close means that whatever follows the closed value gets one, even if the value
  // was empty. A single flag is therefore enough, without a stack: {"a":[],"b":1} comes out right.
  Json& open(char bracket) {
    separate();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  Json& close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  Json& key(const char* name) {
    separate();
    out_ += jsonString(name) + ":";
    first_ = true;  // the value follows without a comma
    return *this;
  }
  Json& value(const std::string& text) { return raw(jsonString(text)); }
  Json& value(const char* text) { return raw(jsonString(text)); }
  Json& value(int n) { return raw(std::to_string(n)); }
  // Kept apart from value because a double passed there would become an int, and a share of 0.6
  // would be written as 0. Four significant digits are kept.
  Json& number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", x);
    return raw(text);
  }
  Json& null() { return raw("null"); }
  Json& raw(const std::string& text) {
    separate();
    out_ += text;
    return *this;
  }
  template <typename T>
  Json& field(const char* name, const T& v) {
    key(name);
    return value(v);
  }
  // Adds the final newline but closes nothing; all brackets must be closed by then.
  std::string text() const { return out_ + "\n"; }

 private:
  void separate() {
    if (!first_) out_ += ",";
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

// Readers of the JSON depend on these words. With no default, a compiler that checks switches can
// report an ending added later.
const char* endingName(Session::Ending ending) {
  switch (ending) {
    case Session::Ending::Completed: return "completed";
    case Session::Ending::Left: return "esc";
    case Session::Ending::Open: return "unfinished";
  }
  return "";
}

void ids(Json& json, const char* name, const std::vector<const CatalogueEntry*>& entries) {
  json.key(name).open('[');
  for (const CatalogueEntry* entry : entries) json.value(entry->id);
  json.close(']');
}

// What the session's own answers show: each finding with its evidence there.
void sessionFindings(Json& json, const SessionDiagnosis* d) {
  json.key("findings").open('[');
  // Without a diagnosis for the session, the three lists are still written, but empty.
  if (d)
    for (const Finding& f : d->diagnosis.findings) {
      // Several entries can explain the same answers: the first gives the id and the rest go under
      // also_fits. The list of entries must not be empty.
      json.open('{').field("id", f.entries.front()->id);
      json.key("also_fits").open('[');
      for (size_t i = 1; i < f.entries.size(); ++i) json.value(f.entries[i]->id);
      json.close(']');
      json.field("hits", f.hits).field("opportunities", f.opportunities);
      // A bool passed to field would pick the int overload and appear as 1 or 0, so the word is
      // written raw.
      json.key("tendency").raw(f.tendency ? "true" : "false").close('}');
    }
  json.close(']');
  ids(json, "appeared", d ? d->appeared : std::vector<const CatalogueEntry*>{});
  ids(json, "vanished", d ? d->vanished : std::vector<const CatalogueEntry*>{});
}

void session(Json& json, const Session& s, const SessionDiagnosis* d) {
  json.open('{').field("date", s.date).field("time", s.time);
  json.key("score");
  // A negative score means there is none; null keeps it apart from a real score of 0.
  if (s.score >= 0) json.value(s.score);
  else json.null();
  json.field("problems", s.problemsShown).field("wrong_digits", s.wrongDigits).field("tile_requests", s.tileRequests);
  json.field("interval", s.interval).field("ended", endingName(s.ending));
  if (s.kind == Session::Kind::Replay)
    json.field("mode", s.replayKeeps ? AnswerLogFormat::ReplayKeep : AnswerLogFormat::ReplayAfresh);
  sessionFindings(json, d);
  json.close('}');
}

// Uses the plain ASCII hyphen, as in 352-127, unlike problemText, which has the printed minus
// sign.
std::string problemName(const Subtraction& p) { return std::to_string(p.minuend) + "-" + std::to_string(p.subtrahend); }

// Adds its members to an object the caller has already opened and will close.
void problem(Json& json, const Subtraction& p) {
  json.field("problem", problemName(p)).field("minuend", p.minuend).field("subtrahend", p.subtrahend);
}

void finding(Json& json, const Finding& f) {
  json.open('{').field("id", f.entries.front()->id).field("label", f.entries.front()->label);
  json.field("hits", f.hits).field("opportunities", f.opportunities);
  json.key("tendency").raw(f.tendency ? "true" : "false");
  json.key("also_fits").open('[');
  for (size_t i = 1; i < f.entries.size(); ++i) json.value(f.entries[i]->id);
  json.close(']');
  json.key("separating_problem");
  // Null when no problem is known that would tell the fitting entries apart.
  if (f.separating) json.value(problemName(*f.separating));
  else json.null();
  json.field("practice", f.entries.front()->practice);
  json.key("examples").open('[');
  for (const Evidence& e : f.examples) {
    json.open('{').field("date", e.date);
    problem(json, e.problem);
    json.field("column", AnswerLogFormat::PlaceNames[static_cast<size_t>(e.column)])
        .field("written", e.written)
        .field("expected", e.expected);
    // The whole first answer, hundreds first; "?" for a key that was no digit, "." for none.
    std::string answer;
    // Digits are stored ones first, so the loop runs down from 2; c is signed because an unsigned
    // index would never fall below 0. Stored digits 5, 3 and Unanswered give ".35".
    for (int c = 2; c >= 0; --c) {
      const int digit = e.answer[static_cast<size_t>(c)];
      answer += digit == Unanswered ? '.' : digit == NotADigit ? '?' : static_cast<char>('0' + digit);
    }
    json.field("first_answer", answer).close('}');
  }
  json.close(']').close('}');
}

// The verdicts of the newest answers: ids by verdict, and the problems that
// tell the undecided apart.
void verdicts(Json& json, const Timeline& t) {
  // Flattens the findings of one verdict into a single list of entries. Where several entries fit
  // one finding, all of them are listed.
  const auto of = [&](Verdict verdict) {
    std::vector<const CatalogueEntry*> entries;
    for (const EntryVerdict* v : t.withVerdict(verdict))
      entries.insert(entries.end(), v->finding.entries.begin(), v->finding.entries.end());
    return entries;
  };
  ids(json, "current", of(Verdict::Current));
  ids(json, "switching", of(Verdict::Switching));
  ids(json, "tendencies", of(Verdict::Tendency));
  ids(json, "gone", of(Verdict::Gone));
  ids(json, "undecided", of(Verdict::Undecided));
  json.key("check_problems").open('[');
  for (const Subtraction& p : t.checkProblems) json.value(problemName(p));
  json.close(']');
}

void learner(Json& json, const LearnerReport& l) {
  json.open('{').field("name", l.name);
  // d.session is a position in the full l.sessions, tests and replays together. The loops below
  // therefore pass the index in that list, not a count within one kind.
  const auto diagnosed = [&](size_t index) -> const SessionDiagnosis* {
    for (const SessionDiagnosis& d : l.timeline.sessions)
      if (d.session == index) return &d;
    return nullptr;
  };
  // Goes through the sessions once for each kind, so both lists keep the order in which the
  // sessions are stored.
  for (const Session::Kind kind : {Session::Kind::Test, Session::Kind::Replay}) {
    json.key(kind == Session::Kind::Test ? "tests" : "replays").open('[');
    for (size_t i = 0; i < l.sessions.size(); ++i)
      if (l.sessions[i].kind == kind) session(json, l.sessions[i], diagnosed(i));
    json.close(']');
  }
  verdicts(json, l.timeline);
  json.field("problems", l.problems).field("right_first_time", l.rightFirstTime);
  json.key("wrong_first_digits").open('{');
  for (size_t c = 0; c < 3; ++c) json.field(AnswerLogFormat::PlaceNames[c], l.wrongByColumn[c]);
  json.close('}');
  json.key("errors").open('[');
  for (const Finding& f : l.diagnosis.findings) finding(json, f);
  json.close(']');
  json.field("slips", l.diagnosis.slips);
  json.key("facts_missed").open('[');
  for (const FactMiss& fact : l.diagnosis.facts)
    json.open('{')
        .field("fact", std::to_string(fact.top) + "-" + std::to_string(fact.bottom))
        .field("misses", fact.misses)
        .close('}');
  json.close(']');
  json.key("earlier_records").open('[');
  for (const WrongAnswerEntry& r : l.earlierRecords) {
    json.open('{').field("date", r.date);
    problem(json, r.problem);
    json.close('}');
  }
  json.close(']').close('}');
}

}  // namespace

std::string reportJson(const ClassReport& report, const std::string& today, const Thresholds& thresholds) {
  Json json;
  // The day is written as it was passed in, for programs to read, not in the teacher's form that
  // the page uses.
  json.open('{').field("made", today);
  json.key("thresholds").open('{').field("min_hits", thresholds.minHits);
  json.key("min_share").number(thresholds.minShare);
  json.key("tendency_share").number(thresholds.tendencyShare).close('}');
  json.key("learners").open('[');
  for (const LearnerReport& l : report.learners) learner(json, l);
  json.close(']');
  // These learners are listed by name only and have no object of their own under this key.
  json.key("empty_learners").open('[');
  for (const std::string& name : report.emptyLearners) json.value(name);
  json.close(']').close('}');
  return json.text();
}
