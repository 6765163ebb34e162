// Simulated pupils over a school term: each takes 8 to 12 whole tests over ten
// weeks through the headless run, slipping on 5 to 20 % of the digits, and
// the report is made after every test. Each of the report's answers is judged
// as a careful teacher would want it, scenario by scenario:
//
//   switching   two related errors taking turns test by test: the error of
//               the day named now; from the third test both named now
//   zero-tens   an error that shows only with a 0 in the tens, followed all
//               term: named now
//   mending     an error followed on 90, 70, 40, 10 and 0 % of the problems,
//               each a fifth of the term: named now down to 40 %, then no
//               longer current
//   one-mended  two errors, the second mended halfway: both named now before;
//               after, the first named now and the second, from the second
//               test on, no longer
//   left-early  every test left with ESC after 12 to 30 problems, the error
//               followed throughout: named now
//   slips       no error, 20 % slips: nothing named now
//   away        the error followed throughout, the tests broken by six weeks
//               without one: named now
//
// An error is taken as named now also when it is undecided and the test that
// should show it gave it fewer than three chances: the report cannot tell
// then, and gives the check problems.
//
// Over all scenarios the targets are: at least 95 % of the pupil-tests as
// wanted; an error the pupil never had named now in at most 1 %; and no
// verdict reversed twice within three tests while the pupil does the same
// (named now, then gone or not named, then named now again, or the other way
// round; undecided reverses nothing).
//
//   velkora_term [--scenario NAME] [--pupils N] [--jobs J] [--seed S] [--folder DIR] [--verbose]
//
// --pupils is per scenario (10 by default); --folder keeps the class folder;
// --verbose names the pupil-tests counted against a target. Exit status 0
// when every target is reached, 1 when not, 2 for a bad command line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "class_folder.h"
#include "in_processes.h"
#include "teacher/class_report.h"
#include "test_support/simulated_pupil.h"

namespace {

enum class Term { Switching, ZeroTens, Mending, OneMended, LeftEarly, Slips, Away };

struct ScenarioName {
  const char* name;
  Term which;
};
const ScenarioName Scenarios[] = {{"switching", Term::Switching},
                                  {"zero-tens", Term::ZeroTens},
                                  {"mending", Term::Mending},
                                  {"one-mended", Term::OneMended},
                                  {"left-early", Term::LeftEarly},
                                  {"slips", Term::Slips},
                                  {"away", Term::Away}};

const CatalogueEntry* entry(const char* id) { return catalogueEntry(id); }

constexpr int TermDays = 70;  // ten weeks

// What a pupil does in one test.
struct Plan {
  const CatalogueEntry* error = nullptr;
  const CatalogueEntry* also = nullptr;
  double follows = 1;
  int escAfter = 0;
  int day = 0;    // of the term, from 0
  int phase = 0;  // tests of one phase: the pupil does the same
};

struct Pupil {
  std::string name;
  Term which = Term::Slips;
  std::vector<Plan> tests;
  double slips = 0.05;
  unsigned seed = 1;
  size_t number = 0;  // within the scenario
};

// The errors of each scenario's pupils, taken in turn.
std::vector<std::vector<const CatalogueEntry*>> errorsOf(Term which) {
  switch (which) {
    case Term::Switching:
      return {{entry("smaller-from-larger"), entry("borrow-no-decrement")},
              {entry("zero-instead-of-borrow"), entry("smaller-from-larger")},
              {entry("borrow-no-decrement"), entry("borrow-once-then-smaller-from-larger")},
              {entry("borrow-from-zero"), entry("borrow-across-zero")},
              {entry("zero-minus-n-is-n"), entry("zero-minus-n-is-zero")}};
    case Term::ZeroTens:
      return {{entry("borrow-from-zero")}, {entry("stops-borrow-at-zero")}, {entry("borrow-across-zero")}};
    case Term::OneMended:
      return {{entry("borrow-no-decrement"), entry("n-minus-zero-is-zero")},
              {entry("smaller-from-larger"), entry("n-minus-zero-is-zero")},
              {entry("borrow-from-zero"), entry("n-minus-zero-is-zero")}};
    case Term::Slips: return {{}};
    case Term::Mending:
    case Term::LeftEarly:
    case Term::Away: break;
  }
  std::vector<std::vector<const CatalogueEntry*>> each;
  for (const CatalogueEntry& e : catalogue()) each.push_back({&e});
  return each;
}

Pupil plan(Term which, size_t number, unsigned seed) {
  Pupil p;
  p.which = which;
  p.number = number;
  p.seed = seed * 7919u + static_cast<unsigned>(number) * 101u + static_cast<unsigned>(which) * 100003u;
  p.slips = which == Term::Slips ? 0.2 : 0.05 + 0.05 * static_cast<double>(number % 4);
  const auto errors = errorsOf(which);
  const auto& mine = errors[number % errors.size()];
  const int count = 8 + static_cast<int>(number % 5);
  for (int t = 0; t < count; ++t) {
    Plan test;
    // Ten weeks, a test every few days; the away pupils take half their tests
    // in the first two weeks and the rest in the last two, six weeks later.
    const int half = count / 2;
    test.day = which != Term::Away ? t * TermDays / (count - 1)
               : t < half          ? t * 13 / (half - 1)
                                   : 56 + (t - half) * 14 / (count - half - 1);
    if (!mine.empty()) test.error = mine[0];
    switch (which) {
      case Term::Switching: test.error = mine[(static_cast<size_t>(t) + number / errors.size()) % 2]; break;
      case Term::Mending: {
        static const double Rates[] = {0.9, 0.7, 0.4, 0.1, 0};
        test.phase = t * 5 / count;
        test.follows = Rates[test.phase];
        break;
      }
      case Term::OneMended:
        test.phase = t < count / 2 ? 0 : 1;
        if (test.phase == 0) test.also = mine[1];
        break;
      case Term::LeftEarly:
        test.escAfter = 12 + static_cast<int>((number * 7 + static_cast<size_t>(t) * 5) % 19);
        break;
      case Term::ZeroTens:
      case Term::Slips:
      case Term::Away: break;
    }
    p.tests.push_back(test);
  }
  return p;
}

// The day of the term as the drill's clock has it: the term ends the day
// before the report is made, so that the report finds the class as a teacher
// does at the term's end.
machine::LocalTime dayOfTerm(int day) {
  using namespace std::chrono;
  const sys_days today = floor<days>(system_clock::now());
  const year_month_day date{today - days{TermDays + 1 - day}};
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          9,
          0,
          0,
          0};
}

bool play(const Pupil& p) {
  const std::vector<int> seconds = fullTestSeconds();
  for (size_t t = 0; t < p.tests.size(); ++t) {
    const Plan& plan = p.tests[t];
    SimulatedPupil pupil;
    pupil.learner = p.name;
    pupil.error = plan.error;
    pupil.also = plan.also;
    pupil.follows = plan.follows;
    pupil.escAfter = plan.escAfter;
    pupil.slipRate = p.slips;
    pupil.seed = p.seed + 1000u * static_cast<unsigned>(t);
    pupil.start = dayOfTerm(plan.day);
    pupil.start.second = seconds[(p.number * 7 + t * 5 + static_cast<size_t>(p.which) * 3) % seconds.size()];
    HeadlessHost host;
    const ScriptResult result = playSimulatedTest(pupil, host);
    if (result.status != 0) {
      std::cerr << "velkora_term: " << p.name << ": " << result.message << "\n";
      return false;
    }
  }
  return true;
}

// How a verdict stands for an entry, for telling when it reverses.
enum class Stand { None, Now, Undecided, Gone };

const char* const StandNames[] = {"none", "now", "undecided", "gone"};

const char* verdictName(Verdict v) {
  static const char* const Names[] = {"current", "switching", "tendency", "gone", "undecided"};
  return Names[static_cast<int>(v)];
}

// The verdicts as "id verdict, ...", for --verbose.
std::string verdictsText(const Timeline& t) {
  std::string text;
  for (const EntryVerdict& v : t.verdicts)
    text += (text.empty() ? "" : ", ") + std::string(v.finding.entries.front()->id) + " " + verdictName(v.verdict) +
            " " + std::to_string(v.finding.hits) + "/" + std::to_string(v.finding.opportunities) + " of " +
            std::to_string(v.sessionsPooled);
  std::string own;
  for (const Finding& f : t.sessions.back().diagnosis.findings)
    own +=
        std::string(" ") + f.entries.front()->id + " " + std::to_string(f.hits) + "/" + std::to_string(f.opportunities);
  return (text.empty() ? "nothing" : text) + "; the test's own:" + (own.empty() ? " nothing" : own);
}

const EntryVerdict* verdictOf(const Timeline& t, const CatalogueEntry* e) {
  for (const EntryVerdict& v : t.verdicts)
    if (std::find(v.finding.entries.begin(), v.finding.entries.end(), e) != v.finding.entries.end()) return &v;
  return nullptr;
}

Stand standOf(const Timeline& t, const CatalogueEntry* e) {
  const EntryVerdict* v = verdictOf(t, e);
  if (!v) return Stand::None;
  if (isNow(*v)) return Stand::Now;
  return v->verdict == Verdict::Gone ? Stand::Gone : Stand::Undecided;
}

// Named now against gone or not named: undecided is no verdict to reverse.
bool reversed(Stand a, Stand b) {
  const auto now = [](Stand s) { return s == Stand::Now; };
  return a != Stand::Undecided && b != Stand::Undecided && now(a) != now(b);
}

int chancesIn(const CatalogueEntry& e, const std::vector<Session>& sessions) {
  int count = 0;
  for (const Session& session : sessions)
    for (const ProblemAnswer& answer : session.problems) {
      const Digits right = correctDigits(answer.problem), predicted = e.predict(answer.problem);
      for (size_t c = 0; c < 3; ++c)
        count += answer.first[c] != Unanswered && isPrediction(predicted[c]) && predicted[c] != right[c];
    }
  return count;
}

struct Count {
  int hit = 0, of = 0;
};
double percent(const Count& c) { return c.of == 0 ? 0 : 100.0 * c.hit / c.of; }

struct Figures {
  Count wanted, foreign, flapping;
};

// Whether the report after test `t` says what a careful teacher would want.
bool wanted(const Pupil& p, size_t t, const Timeline& timeline, const std::vector<Session>& sessions) {
  const Plan& plan = p.tests[t];
  const auto now = [&](const CatalogueEntry* e) { return standOf(timeline, e) == Stand::Now; };
  const auto current = [&](const CatalogueEntry* e) {
    const EntryVerdict* v = verdictOf(timeline, e);
    return v && (v->verdict == Verdict::Current || v->verdict == Verdict::Switching);
  };
  // Named now; or undecided where the test that should show it gave it too
  // few chances to tell (the report then gives the check problems).
  const auto shown = [&](const CatalogueEntry* e, size_t day) {
    return now(e) || (standOf(timeline, e) == Stand::Undecided && chancesIn(*e, {sessions[day]}) < 3);
  };
  switch (p.which) {
    case Term::Switching:
      if (t < 2) return shown(plan.error, t);
      return shown(plan.error, t) && shown(p.tests[t - 1].error, t - 1);
    case Term::ZeroTens:
    case Term::LeftEarly:
    case Term::Away: return shown(plan.error, t);
    case Term::Mending: return plan.follows >= 0.4 ? shown(plan.error, t) : !current(plan.error);
    case Term::OneMended: {
      const CatalogueEntry* second = p.tests.front().also;
      if (plan.phase == 0) return shown(plan.error, t) && shown(second, t);
      const bool firstAfter = p.tests[t - 1].phase == 0;
      return shown(plan.error, t) && (firstAfter ? !current(second) : !now(second));
    }
    case Term::Slips: return std::none_of(timeline.verdicts.begin(), timeline.verdicts.end(), isNow);
  }
  return false;
}

void judge(const Pupil& p, const LearnerReport& learner, Figures& figures, bool verbose) {
  std::set<const CatalogueEntry*> had;
  for (const Plan& plan : p.tests)
    for (const CatalogueEntry* e : {plan.error, plan.also})
      if (e) had.insert(e);
  std::vector<std::map<const CatalogueEntry*, Stand>> stands;
  const size_t tests = std::min(p.tests.size(), learner.sessions.size());
  for (size_t t = 0; t < tests; ++t) {
    const std::vector<Session> sessions(learner.sessions.begin(), learner.sessions.begin() + static_cast<long>(t) + 1);
    const Timeline timeline = followOverTime(sessions);
    const auto say = [&](const char* what) {
      if (verbose) std::printf("    %s, test %zu: %s\n", p.name.c_str(), t + 1, what);
    };
    const bool good = wanted(p, t, timeline, sessions);
    figures.wanted.hit += good;
    ++figures.wanted.of;
    if (!good) say(("not as wanted: " + verdictsText(timeline)).c_str());
    const bool foreign = std::any_of(timeline.verdicts.begin(), timeline.verdicts.end(), [&](const EntryVerdict& v) {
      return isNow(v) && std::none_of(v.finding.entries.begin(), v.finding.entries.end(),
                                      [&](const CatalogueEntry* e) { return had.count(e) > 0; });
    });
    figures.foreign.hit += foreign;
    ++figures.foreign.of;
    if (foreign) say(("an error never had named now: " + verdictsText(timeline)).c_str());
    std::map<const CatalogueEntry*, Stand> stand;
    for (const CatalogueEntry& e : catalogue()) stand[&e] = standOf(timeline, &e);
    stands.push_back(stand);
    // Reversed twice within three tests while the pupil did the same.
    std::string flapped;
    if (t >= 2 && p.tests[t].phase == p.tests[t - 2].phase && p.tests[t - 1].phase == p.tests[t].phase)
      for (const CatalogueEntry& e : catalogue())
        if (reversed(stands[t - 2][&e], stands[t - 1][&e]) && reversed(stands[t - 1][&e], stands[t][&e]))
          flapped += std::string(" ") + e.id + " " + StandNames[static_cast<int>(stands[t - 2][&e])] + "-" +
                     StandNames[static_cast<int>(stands[t - 1][&e])] + "-" +
                     StandNames[static_cast<int>(stands[t][&e])];
    figures.flapping.hit += !flapped.empty();
    ++figures.flapping.of;
    if (!flapped.empty()) say(("a verdict reversed twice within three tests:" + flapped).c_str());
  }
}

struct Options {
  std::vector<Term> scenarios;
  int pupils = 10;
  int jobs = 1;
  unsigned seed = 1;
  std::string folder;
  bool verbose = false;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--verbose") options.verbose = true;
    else if (arg == "--scenario" && hasValue) {
      const std::string name = argv[++i];
      const auto it = std::find_if(std::begin(Scenarios), std::end(Scenarios),
                                   [&](const ScenarioName& s) { return name == s.name; });
      if (it == std::end(Scenarios)) return false;
      options.scenarios.push_back(it->which);
    } else if (arg == "--pupils" && hasValue) options.pupils = std::atoi(argv[++i]);
    else if (arg == "--jobs" && hasValue) options.jobs = std::atoi(argv[++i]);
    else if (arg == "--seed" && hasValue) options.seed = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (arg == "--folder" && hasValue) options.folder = argv[++i];
    else return false;
  }
  if (options.scenarios.empty())
    for (const ScenarioName& s : Scenarios) options.scenarios.push_back(s.which);
  return options.pupils > 0 && options.pupils <= 200 && options.jobs > 0 && options.jobs <= 64;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: velkora_term [--scenario switching|zero-tens|mending|one-mended|left-early|slips|away]\n"
                 "                    [--pupils N] [--jobs J] [--seed S] [--folder DIR] [--verbose]\n";
    return 2;
  }
  const bool keep = !options.folder.empty();
  const std::string folder = simulatedClassFolder(options.folder, "velkora-term");
  if (folder.empty()) return 2;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);

  std::vector<Pupil> pupils;
  for (const Term which : options.scenarios)
    for (int n = 0; n < options.pupils; ++n) {
      Pupil p = plan(which, static_cast<size_t>(n), options.seed);
      char name[32];
      std::snprintf(name, sizeof name, "T%d-%02d", static_cast<int>(which), n + 1);
      p.name = name;
      pupils.push_back(p);
    }
  const bool played = inProcesses(pupils.size(), options.jobs, [&](size_t i) { return play(pupils[i]); });
  std::filesystem::current_path(previous);
  if (!played) return 1;

  const ClassReport report = readClassFolder(folder);
  std::map<std::string, const LearnerReport*> byName;
  for (const LearnerReport& l : report.learners) byName[l.name] = &l;
  bool good = true;
  std::printf("%-11s %20s %20s %20s\n", "scenario", "as wanted", "never had, named", "reversed twice");
  for (const ScenarioName& s : Scenarios) {
    if (std::find(options.scenarios.begin(), options.scenarios.end(), s.which) == options.scenarios.end()) continue;
    Figures f;
    for (const Pupil& p : pupils)
      if (p.which == s.which && byName.count(p.name)) judge(p, *byName[p.name], f, options.verbose);
    const bool reached = percent(f.wanted) >= 95 && percent(f.foreign) <= 1 && f.flapping.hit == 0;
    std::printf("%-11s %4d of %4d %5.1f %% %4d of %4d %5.1f %% %4d of %4d %5.1f %%%s\n", s.name, f.wanted.hit,
                f.wanted.of, percent(f.wanted), f.foreign.hit, f.foreign.of, percent(f.foreign), f.flapping.hit,
                f.flapping.of, percent(f.flapping), reached ? "" : "  below target");
    good = good && reached;
  }
  if (!keep) std::filesystem::remove_all(folder);
  return good ? 0 : 1;
}
