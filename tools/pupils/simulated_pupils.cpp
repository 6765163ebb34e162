// Simulated pupils for the diagnosis: for each catalogued error a number of
// pupils who follow it, and as many without an error, each taking whole
// diagnostic tests through the headless run at a clock second of its own, with
// random slips. Their class folder is then read as `velkora report` reads it,
// and the tool tells how well the report's verdicts fit what the pupils did.
// The case says what they do:
//
//   steady   the error in every test: how often it is named first (of the
//            pupils whose newest test gave it at least three chances), and
//            how often none is named for a pupil without one (both >= 95 %)
//   appears  three tests, the error only in the newest: named current (>= 90 %)
//   mended   three tests, the error in the first two only: named gone (>= 90 %),
//            and any error named now (<= 2 %)
//   esc      one test left with ESC after 20 problems: every entry with too
//            few chances named undecided (all pupils)
//   half     the error followed on 60 % of the problems: never another error
//            named (no pupil)
//   slips    pupils without an error, slipping on 20 % of the digits: nothing
//            named (all pupils)
//
//   velkora_pupils [--case NAME] [--pupils N] [--tests K] [--slips RATE] [--jobs J]
//                  [--folder DIR [--played]] [--prefix P] [--seed S] [--min-hits N]
//                  [--min-share X] [--sweep] [--verbose]
//
// --tests has each pupil of the steady case take K tests, a week or so apart
// (1 by default); --jobs plays J pupils' tests at once; --folder keeps the
// class folder (for a look at the report), and with --played reads the tests
// played there before instead of playing them; --prefix starts the pupils'
// names (P by default, so that two cases can share a folder); --sweep prints the same figures
// for a range of thresholds; --verbose names the pupils the figures count
// against. Exit status 0 when the case's figures reach their targets, 1 when
// not, 2 for a bad command line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "class_folder.h"
#include "in_processes.h"
#include "teacher/class_report.h"
#include "test_support/simulated_pupil.h"

namespace {

enum class Case { Steady, Appears, Mended, Escape, Half, Slips };

const std::map<std::string, Case> CaseNames = {{"steady", Case::Steady}, {"appears", Case::Appears},
                                               {"mended", Case::Mended}, {"esc", Case::Escape},
                                               {"half", Case::Half},     {"slips", Case::Slips}};

struct Options {
  Case which = Case::Steady;
  int pupils = 20;
  int tests = 1;  // by each pupil, a week or so apart
  double slips = 0.05;
  int jobs = 1;
  std::string folder;
  std::string prefix = "P";  // of the pupils' names
  unsigned seed = 1;
  Thresholds thresholds;
  bool sweep = false;
  bool verbose = false;  // names the pupils the figures count against
  bool played = false;   // the folder holds the pupils' tests already
};

int testsOf(const Options& options) {
  if (options.which == Case::Appears || options.which == Case::Mended) return 3;
  return options.which == Case::Steady ? options.tests : 1;
}

// The error the pupil follows in test `t`: the case's own, or none.
const CatalogueEntry* errorIn(const Options& options, const CatalogueEntry* error, int t) {
  const int last = testsOf(options) - 1;
  if (options.which == Case::Appears) return t == last ? error : nullptr;
  if (options.which == Case::Mended) return t < last ? error : nullptr;
  return error;
}

// What a figure counts: `of` pupils, `hit` of them as the target wants.
struct Count {
  int hit = 0, of = 0;
  void add(bool yes) {
    hit += yes;
    ++of;
  }
};

double percent(const Count& c) { return c.of == 0 ? 100 : 100.0 * c.hit / c.of; }

struct Figures {
  Count named;                           // steady: first; appears: current; mended: gone; half: current or tendency
  Count wrong;                           // another error named now
  Count free;                            // pupils without an error with nothing named
  Count undecided;                       // esc: every entry with too few chances named undecided
  int namedMore = 0;                     // steady: with a second finding besides
  std::map<std::string, Count> byEntry;  // the named figure by entry
};

int chancesIn(const CatalogueEntry& entry, const Session& session) {
  int count = 0;
  for (const ProblemAnswer& answer : session.problems) {
    const Digits right = correctDigits(answer.problem), predicted = entry.predict(answer.problem);
    for (size_t c = 0; c < 3; ++c)
      if (answer.first[c] != Unanswered && isPrediction(predicted[c]) && predicted[c] != right[c]) ++count;
  }
  return count;
}

bool names(const EntryVerdict& v, const CatalogueEntry* entry) {
  return std::find(v.finding.entries.begin(), v.finding.entries.end(), entry) != v.finding.entries.end();
}

bool currentOrTendency(const EntryVerdict& v) {
  return v.verdict == Verdict::Current || v.verdict == Verdict::Tendency;
}

Figures evaluate(const std::string& folder, const std::map<std::string, const CatalogueEntry*>& played,
                 const Options& options, const Thresholds& thresholds, bool verbose) {
  const ClassReport report = readClassFolder(folder, thresholds);
  Figures figures;
  const auto say = [&](const LearnerReport& learner, const char* what) {
    if (verbose) std::printf("    %s: %s\n", learner.name.c_str(), what);
  };
  for (const LearnerReport& learner : report.learners) {
    const auto it = played.find(learner.name);
    if (it == played.end() || learner.sessions.empty()) continue;
    const CatalogueEntry* error = it->second;
    const auto& verdicts = learner.timeline.verdicts;
    const bool anyNow = std::any_of(verdicts.begin(), verdicts.end(), currentOrTendency);
    const bool otherNow = std::any_of(verdicts.begin(), verdicts.end(),
                                      [&](const EntryVerdict& v) { return currentOrTendency(v) && !names(v, error); });
    const auto verdictOf = [&](const CatalogueEntry* entry) {
      for (const EntryVerdict& v : verdicts)
        if (names(v, entry)) return &v;
      return static_cast<const EntryVerdict*>(nullptr);
    };
    if (!error) {
      figures.free.add(!anyNow);
      if (anyNow) say(learner, verdicts.front().finding.entries.front()->id);
      continue;
    }
    const bool enough = chancesIn(*error, learner.sessions.back()) >= thresholds.minHits;
    const EntryVerdict* own = verdictOf(error);
    Count& entryCount = figures.byEntry[error->id];
    switch (options.which) {
      case Case::Steady: {
        if (!enough) break;
        const bool first =
            !verdicts.empty() && verdicts.front().verdict == Verdict::Current && names(verdicts.front(), error);
        figures.named.add(first);
        entryCount.add(first);
        figures.namedMore += std::count_if(verdicts.begin(), verdicts.end(), currentOrTendency) > 1;
        if (!first) say(learner, verdicts.empty() ? "nothing named" : verdicts.front().finding.entries.front()->id);
        break;
      }
      case Case::Appears: {
        if (!enough) break;
        const bool current = own && own->verdict == Verdict::Current;
        figures.named.add(current);
        entryCount.add(current);
        figures.wrong.add(otherNow);
        if (!current) say(learner, "not named current");
        break;
      }
      case Case::Mended: {
        figures.wrong.add(anyNow);
        if (anyNow) say(learner, "an error named now");
        if (!enough) break;
        const bool gone = own && own->verdict == Verdict::Gone;
        figures.named.add(gone);
        entryCount.add(gone);
        if (!gone) say(learner, "not named gone");
        break;
      }
      case Case::Escape: {
        bool all = true;
        for (const CatalogueEntry& entry : catalogue()) {
          int chances = 0;
          for (const Session& session : learner.sessions) chances += chancesIn(entry, session);
          const EntryVerdict* v = verdictOf(&entry);
          if (chances < thresholds.minHits && !(v && v->verdict == Verdict::Undecided)) all = false;
        }
        figures.undecided.add(all);
        if (!all) say(learner, "an entry with too few chances not named undecided");
        if (enough) entryCount.add(own && currentOrTendency(*own));
        break;
      }
      case Case::Half: {
        figures.wrong.add(otherNow);
        if (otherNow) say(learner, "another error named");
        if (!enough) break;
        const bool now = own && currentOrTendency(*own);
        figures.named.add(now);
        entryCount.add(now);
        break;
      }
      case Case::Slips: break;
    }
  }
  return figures;
}

// Prints the case's figures; true when they reach its targets.
bool tell(const Figures& f, const Options& options, const Thresholds& t, bool detailed) {
  std::printf("min hits %d, min share %.2f: ", t.minHits, t.minShare);
  bool good = true;
  switch (options.which) {
    case Case::Steady:
      std::printf("error named first %d of %d (%.1f %%; %d with a second finding), none named %d of %d (%.1f %%)\n",
                  f.named.hit, f.named.of, percent(f.named), f.namedMore, f.free.hit, f.free.of, percent(f.free));
      good = percent(f.named) >= 95 && percent(f.free) >= 95;
      break;
    case Case::Appears:
      std::printf("error of the newest test named current %d of %d (%.1f %%), another named %d of %d (%.1f %%)\n",
                  f.named.hit, f.named.of, percent(f.named), f.wrong.hit, f.wrong.of, percent(f.wrong));
      good = percent(f.named) >= 90;
      break;
    case Case::Mended:
      std::printf("mended error named gone %d of %d (%.1f %%), an error named now %d of %d (%.1f %%)\n", f.named.hit,
                  f.named.of, percent(f.named), f.wrong.hit, f.wrong.of, percent(f.wrong));
      good = percent(f.named) >= 90 && percent(f.wrong) <= 2;
      break;
    case Case::Escape:
      std::printf("every entry with too few chances named undecided %d of %d (%.1f %%)\n", f.undecided.hit,
                  f.undecided.of, percent(f.undecided));
      good = f.undecided.hit == f.undecided.of;
      break;
    case Case::Half:
      std::printf("error named (current or tendency) %d of %d (%.1f %%), another error named %d of %d\n", f.named.hit,
                  f.named.of, percent(f.named), f.wrong.hit, f.wrong.of);
      good = f.wrong.hit == 0;
      break;
    case Case::Slips:
      std::printf("nothing named %d of %d (%.1f %%)\n", f.free.hit, f.free.of, percent(f.free));
      good = f.free.hit == f.free.of;
      break;
  }
  if (detailed)
    for (const auto& [id, count] : f.byEntry) std::printf("  %-38s %2d of %2d\n", id.c_str(), count.hit, count.of);
  return good;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--sweep") options.sweep = true;
    else if (arg == "--verbose") options.verbose = true;
    else if (arg == "--played") options.played = true;
    else if (arg == "--case" && hasValue) {
      const auto it = CaseNames.find(argv[++i]);
      if (it == CaseNames.end()) return false;
      options.which = it->second;
    } else if (arg == "--pupils" && hasValue) options.pupils = std::atoi(argv[++i]);
    else if (arg == "--tests" && hasValue) options.tests = std::atoi(argv[++i]);
    else if (arg == "--slips" && hasValue) options.slips = std::atof(argv[++i]);
    else if (arg == "--jobs" && hasValue) options.jobs = std::atoi(argv[++i]);
    else if (arg == "--folder" && hasValue) options.folder = argv[++i];
    else if (arg == "--prefix" && hasValue) options.prefix = argv[++i];
    else if (arg == "--seed" && hasValue) options.seed = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (arg == "--min-hits" && hasValue) options.thresholds.minHits = std::atoi(argv[++i]);
    else if (arg == "--min-share" && hasValue) options.thresholds.minShare = std::atof(argv[++i]);
    else return false;
  }
  if (options.which == Case::Slips) options.slips = 0.2;
  return options.pupils > 0 && options.pupils <= static_cast<int>(fullTestSeconds().size()) && options.tests > 0 &&
         options.tests <= 24 && options.jobs > 0 && options.jobs <= 64;
}

struct Pupil {
  std::string name;
  const CatalogueEntry* error = nullptr;
  size_t entry = 0;
  int number = 0;
};

// Plays the pupil's tests in the current folder; false with a message when one fails.
bool play(const Pupil& p, const Options& options) {
  const std::vector<int> seconds = fullTestSeconds();
  for (int t = 0; t < testsOf(options); ++t) {
    SimulatedPupil pupil;
    pupil.learner = p.name;
    pupil.error = errorIn(options, p.error, t);
    pupil.slipRate = options.slips;
    if (options.which == Case::Half) pupil.follows = 0.6;
    if (options.which == Case::Escape) pupil.escAfter = 20;
    pupil.seed =
        options.seed * 7919u + static_cast<unsigned>(p.entry * 100 + static_cast<size_t>(p.number) + 10000u * t);
    // A clock second of its own for each pupil of an entry, shifted from entry to entry and test to test.
    pupil.start.second =
        seconds[(static_cast<size_t>(p.number) + 3 * p.entry + 5 * static_cast<size_t>(t)) % seconds.size()];
    pupil.start.month = 4 + t / 3;
    pupil.start.day = 8 + p.number % 5 + 7 * (t % 3);
    HeadlessHost host;
    const ScriptResult result = playSimulatedTest(pupil, host);
    if (result.status != 0) {
      std::cerr << "velkora_pupils: " << p.name << ": " << result.message << "\n";
      return false;
    }
  }
  return true;
}

bool playAll(const std::vector<Pupil>& pupils, const Options& options) {
  return inProcesses(pupils.size(), options.jobs, [&](size_t i) { return play(pupils[i], options); });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: velkora_pupils [--case steady|appears|mended|esc|half|slips] [--pupils N (1 to 44)]\n"
                 "                      [--tests K (1 to 24)] [--slips RATE] [--jobs J] [--folder DIR [--played]]\n"
                 "                      [--prefix P]\n"
                 "                      [--seed S] [--min-hits N] [--min-share X] [--sweep] [--verbose]\n";
    return 2;
  }
  const bool keep = !options.folder.empty();
  if (options.played && !keep) return 2;
  const std::string folder = simulatedClassFolder(options.folder, "velkora-pupils");
  if (folder.empty()) return 2;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);

  std::vector<Pupil> pupils;
  std::map<std::string, const CatalogueEntry*> played;
  const auto& entries = catalogue();
  for (size_t e = 0; e <= entries.size(); ++e) {
    const CatalogueEntry* error = e < entries.size() ? &entries[e] : nullptr;
    // The slips case has pupils without an error only; the others have them as a control.
    if (options.which == Case::Slips && error) continue;
    for (int p = 0; p < options.pupils; ++p) {
      char number[16];
      std::snprintf(number, sizeof number, "%02zu-%02d", e, p + 1);
      const std::string name = options.prefix + number;
      played[name] = error;
      pupils.push_back({name, error, e, p});
    }
  }
  if (!options.played && !playAll(pupils, options)) return 1;
  std::filesystem::current_path(previous);

  bool good = true;
  if (options.sweep)
    for (const int hits : {1, 2, 3, 4})
      for (const double share : {0.5, 0.6, 2.0 / 3.0, 0.75, 0.8, 0.9}) {
        Thresholds t = options.thresholds;
        t.minHits = hits;
        t.minShare = share;
        tell(evaluate(folder, played, options, t, false), options, t, false);
      }
  good =
      tell(evaluate(folder, played, options, options.thresholds, options.verbose), options, options.thresholds, true);
  if (!keep) std::filesystem::remove_all(folder);
  return good ? 0 : 1;
}
