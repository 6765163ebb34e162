// Simulated pupils for the diagnosis: for each catalogued error a number of
// pupils who follow it, and as many without an error, each taking one whole
// diagnostic test through the headless run at a clock second of its own, with
// random slips. Their class folder is then read as `velkora report` reads it,
// and the tool tells how often the report names the pupil's error first (of
// the pupils whose test gave it at least three opportunities) and how often
// it names none for a pupil without one.
//
//   velkora_pupils [--pupils N] [--tests K] [--slips RATE] [--folder DIR [--played]]
//                  [--seed S] [--min-hits N] [--min-share X] [--sweep] [--verbose]
//
// --tests has each pupil take K tests, a week or so apart (1 by default);
// --folder keeps the class folder (for a look at the report), and with
// --played reads the tests played there before instead of playing them;
// --sweep prints the same figures for a range of thresholds; --verbose names
// the pupils whose error was not named first. Exit status 0 when both figures
// reach 95 %, 1 when not, 2 for a bad command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "teacher/class_report.h"
#include "test_support/simulated_pupil.h"

namespace {

struct Options {
  int pupils = 20;
  int tests = 1;  // by each pupil, a week or so apart
  double slips = 0.05;
  std::string folder;
  unsigned seed = 1;
  Thresholds thresholds;
  bool sweep = false;
  bool verbose = false;  // names the pupils whose error was not named first
  bool played = false;   // the folder holds the pupils' tests already
};

// Seconds at which the first test after start-up reaches 99 problems.
std::vector<int> fullTestSeconds() {
  const std::vector<int> early = {4, 6, 7, 11, 12, 16, 22, 30, 33, 34, 39, 42, 43, 45, 54, 56};
  std::vector<int> seconds;
  for (int s = 0; s < 60; ++s)
    if (std::find(early.begin(), early.end(), s) == early.end()) seconds.push_back(s);
  return seconds;
}

struct Played {
  const CatalogueEntry* error = nullptr;
};

struct Figures {
  int withChances = 0, namedFirst = 0;                 // pupils with an error
  int namedMore = 0;                                   // of them, with a second finding besides
  int free = 0, namedNone = 0;                         // pupils without one
  std::map<std::string, std::pair<int, int>> byEntry;  // named first, of those with chances
};

int opportunities(const CatalogueEntry& entry, const LearnerReport& learner) {
  int count = 0;
  for (const Session& session : learner.sessions)
    for (const ProblemAnswer& answer : session.problems) {
      const Digits right = correctDigits(answer.problem), predicted = entry.predict(answer.problem);
      for (size_t c = 0; c < 3; ++c)
        if (answer.first[c] != Unanswered && isPrediction(predicted[c]) && predicted[c] != right[c]) ++count;
    }
  return count;
}

Figures evaluate(const std::string& folder, const std::map<std::string, Played>& played, const Thresholds& thresholds,
                 bool verbose) {
  const ClassReport report = readClassFolder(folder, thresholds);
  Figures figures;
  for (const LearnerReport& learner : report.learners) {
    const auto it = played.find(learner.name);
    if (it == played.end()) continue;
    const auto& findings = learner.diagnosis.findings;
    if (const CatalogueEntry* error = it->second.error) {
      if (opportunities(*error, learner) < 3) continue;
      ++figures.withChances;
      auto& [first, of] = figures.byEntry[error->id];
      ++of;
      bool named = false;
      if (!findings.empty())
        for (const CatalogueEntry* entry : findings.front().entries) named = named || entry == error;
      figures.namedFirst += named;
      first += named;
      figures.namedMore += findings.size() > 1;
      if (!named && verbose)
        std::printf("    %s (%s): %s\n", learner.name.c_str(), error->id,
                    findings.empty() ? "nothing named" : findings.front().entries.front()->id);
    } else {
      ++figures.free;
      figures.namedNone += findings.empty();
    }
  }
  return figures;
}

double percent(int part, int whole) { return whole == 0 ? 100 : 100.0 * part / whole; }

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--sweep") options.sweep = true;
    else if (arg == "--verbose") options.verbose = true;
    else if (arg == "--played") options.played = true;
    else if (arg == "--pupils" && hasValue) options.pupils = std::atoi(argv[++i]);
    else if (arg == "--tests" && hasValue) options.tests = std::atoi(argv[++i]);
    else if (arg == "--slips" && hasValue) options.slips = std::atof(argv[++i]);
    else if (arg == "--folder" && hasValue) options.folder = argv[++i];
    else if (arg == "--seed" && hasValue) options.seed = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (arg == "--min-hits" && hasValue) options.thresholds.minHits = std::atoi(argv[++i]);
    else if (arg == "--min-share" && hasValue) options.thresholds.minShare = std::atof(argv[++i]);
    else return false;
  }
  return options.pupils > 0 && options.pupils <= static_cast<int>(fullTestSeconds().size()) && options.tests > 0 &&
         options.tests <= 24;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: velkora_pupils [--pupils N (1 to 44)] [--tests K (1 to 24)] [--slips RATE]\n"
                 "                      [--folder DIR [--played]]\n"
                 "                      [--seed S] [--min-hits N] [--min-share X] [--sweep] [--verbose]\n";
    return 2;
  }
  const bool keep = !options.folder.empty();
  if (options.played && !keep) return 2;
  std::string folder = options.folder;
  if (!keep) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velkora-pupils-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 2;
    folder = pattern;
  }
  std::filesystem::create_directories(folder);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);

  const std::vector<int> seconds = fullTestSeconds();
  std::map<std::string, Played> played;
  const auto& entries = catalogue();
  for (size_t e = 0; e <= entries.size(); ++e) {
    const CatalogueEntry* error = e < entries.size() ? &entries[e] : nullptr;
    for (int p = 0; p < options.pupils; ++p) {
      char name[16];
      std::snprintf(name, sizeof name, "P%02zu-%02d", e, p + 1);
      played[name] = {error};
      for (int t = 0; t < options.tests && !options.played; ++t) {
        SimulatedPupil pupil;
        pupil.learner = name;
        pupil.error = error;
        pupil.slipRate = options.slips;
        pupil.seed = options.seed * 7919u + static_cast<unsigned>(e * 100 + static_cast<size_t>(p) + 10000u * t);
        // A clock second of its own for each pupil of an entry, shifted from entry to entry and test to test.
        pupil.start.second = seconds[(static_cast<size_t>(p) + 3 * e + 5 * static_cast<size_t>(t)) % seconds.size()];
        pupil.start.month = 4 + t / 3;
        pupil.start.day = 8 + p % 5 + 7 * (t % 3);
        HeadlessHost host;
        const ScriptResult result = playSimulatedTest(pupil, host);
        if (result.status != 0) {
          std::cerr << "velkora_pupils: " << name << ": " << result.message << "\n";
          return 1;
        }
      }
    }
  }
  std::filesystem::current_path(previous);

  const auto report = [&](const Thresholds& t, bool detailed) {
    const Figures f = evaluate(folder, played, t, detailed && options.verbose);
    std::printf(
        "min hits %d, min share %.2f: error named first %d of %d (%.1f %%; %d with a second finding), "
        "none named %d of %d (%.1f %%)\n",
        t.minHits, t.minShare, f.namedFirst, f.withChances, percent(f.namedFirst, f.withChances), f.namedMore,
        f.namedNone, f.free, percent(f.namedNone, f.free));
    if (detailed)
      for (const auto& [id, counts] : f.byEntry)
        std::printf("  %-38s %2d of %2d\n", id.c_str(), counts.first, counts.second);
    return percent(f.namedFirst, f.withChances) >= 95 && percent(f.namedNone, f.free) >= 95;
  };
  if (options.sweep)
    for (const int hits : {1, 2, 3, 4})
      for (const double share : {0.5, 0.6, 2.0 / 3.0, 0.75, 0.8, 0.9}) report({hits, share}, false);
  const bool good = report(options.thresholds, true);
  if (!keep) std::filesystem::remove_all(folder);
  return good ? 0 : 1;
}
