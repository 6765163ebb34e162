#include "teacher/diagnosis.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

constexpr size_t MostExamples = 6;
constexpr int NoPrediction = -1;

// One first digit, with what each catalogue entry predicts there.
struct Observation {
  const ProblemAnswer* answer = nullptr;
  int column = 0;
  int written = 0;
  int right = 0;
  std::vector<int> predicted;  // by entry; NoPrediction where it makes none
};

std::vector<Observation> observationsOf(const std::vector<ProblemAnswer>& answers) {
  const auto& entries = catalogue();
  std::vector<Observation> observations;
  std::vector<Digits> predictions(entries.size());
  for (const ProblemAnswer& answer : answers) {
    if (std::none_of(answer.first.begin(), answer.first.end(), [](int d) { return d != Unanswered; })) continue;
    const Digits right = correctDigits(answer.problem);
    for (size_t e = 0; e < entries.size(); ++e) predictions[e] = entries[e].predict(answer.problem);
    for (int c = 0; c < 3; ++c) {
      const auto column = static_cast<size_t>(c);
      if (answer.first[column] == Unanswered) continue;
      Observation o{&answer, c, answer.first[column], right[column], {}};
      o.predicted.reserve(entries.size());
      for (const Digits& p : predictions) o.predicted.push_back(isPrediction(p[column]) ? p[column] : NoPrediction);
      observations.push_back(std::move(o));
    }
  }
  return observations;
}

// An entry's evidence on the digits not yet explained, leaving out those where
// an entry already named predicts the same: that evidence is taken.
struct Tally {
  int hits = 0;
  int opportunities = 0;
  int right = 0;  // of the opportunities, written right
};

Tally tally(size_t entry, const std::vector<Observation>& observations, const std::vector<bool>& explained,
            const std::vector<size_t>& named) {
  Tally t;
  for (size_t i = 0; i < observations.size(); ++i) {
    const Observation& o = observations[i];
    const int p = o.predicted[entry];
    if (explained[i] || p == NoPrediction || p == o.right) continue;
    if (std::any_of(named.begin(), named.end(), [&](size_t n) { return o.predicted[n] == p; })) continue;
    ++t.opportunities;
    if (o.written == p) ++t.hits;
    if (o.written == o.right) ++t.right;
  }
  return t;
}

bool firm(const Tally& t, const Thresholds& thresholds) {
  return t.hits >= thresholds.minHits && t.hits >= thresholds.minShare * t.opportunities;
}

bool passes(const Tally& t, const Thresholds& thresholds) {
  return t.hits >= thresholds.minHits && t.hits >= thresholds.tendencyShare * t.opportunities;
}

// Whether entry `a` predicts most of the digits entry `b` explains: the digits
// not yet explained where the pupil wrote b's prediction.
bool covers(size_t a, size_t b, const std::vector<Observation>& observations, const std::vector<bool>& explained,
            const std::vector<size_t>& named) {
  int hits = 0, alike = 0;
  for (size_t i = 0; i < observations.size(); ++i) {
    const Observation& o = observations[i];
    const int p = o.predicted[b];
    if (explained[i] || p == NoPrediction || p == o.right || o.written != p) continue;
    if (std::any_of(named.begin(), named.end(), [&](size_t n) { return o.predicted[n] == p; })) continue;
    ++hits;
    alike += o.predicted[a] == p;
  }
  return hits > 0 && 5 * alike >= 4 * hits;
}

// Of two entries that pass: of two that explain the same wrong digits, the
// one the pupil follows on the larger share of its chances where both have
// enough chances to tell (the pupil's own error against a rival), and with
// fewer the one the pupil is known to follow; of one that explains the other's
// digits and more, that one. Else the one with more hits, and of those the
// larger share.
struct Candidate {
  size_t entry;
  Tally tally;
  bool known;  // the pupil is known to follow it
};

bool strongerThan(const Candidate& a, const Candidate& b, const std::vector<Observation>& observations,
                  const std::vector<bool>& explained, const std::vector<size_t>& named, const Thresholds& thresholds) {
  const Tally &ta = a.tally, &tb = b.tally;
  const long shareA = static_cast<long>(ta.hits) * tb.opportunities,
             shareB = static_cast<long>(tb.hits) * ta.opportunities;
  const int enough = 2 * thresholds.minHits;
  const bool aCoversB = covers(a.entry, b.entry, observations, explained, named);
  const bool bCoversA = covers(b.entry, a.entry, observations, explained, named);
  if (ta.opportunities >= enough && tb.opportunities >= enough) {
    if (aCoversB && bCoversA && shareA != shareB) return shareA > shareB;
    if (aCoversB != bCoversA) return aCoversB;
  } else if (aCoversB && bCoversA && a.known != b.known) {
    return a.known;
  }
  return ta.hits > tb.hits || (ta.hits == tb.hits && shareA > shareB);
}

bool predictAlike(size_t a, size_t b, const std::vector<Observation>& observations) {
  return std::all_of(observations.begin(), observations.end(),
                     [&](const Observation& o) { return o.predicted[a] == o.predicted[b]; });
}

// How many of the entries write different answers to the problem.
size_t distinctAnswers(const std::vector<const CatalogueEntry*>& entries, const Subtraction& problem) {
  std::vector<Digits> answers;
  for (const CatalogueEntry* entry : entries) {
    const Digits d = entry->predict(problem);
    if (std::find(answers.begin(), answers.end(), d) == answers.end()) answers.push_back(d);
  }
  return answers.size();
}

// A problem that tells the entries apart: one of a few telling problems when
// it does (any two entries are told apart by one of them), else the first
// problem of the drill's range that does.
std::optional<Subtraction> searchSeparatingProblem(const std::vector<const CatalogueEntry*>& entries) {
  static const Subtraction Telling[] = {{604, 187}, {403, 158}, {400, 105}, {532, 276}, {507, 123},
                                        {640, 215}, {315, 128}, {486, 203}, {352, 127}};
  for (const Subtraction& problem : Telling)
    if (distinctAnswers(entries, problem) == entries.size()) return problem;
  std::optional<Subtraction> best;
  size_t bestCount = 1;
  for (int m = 101; m <= 999; ++m)
    for (int s = 100; s < m; ++s) {
      const size_t count = distinctAnswers(entries, {m, s});
      if (count == entries.size()) return Subtraction{m, s};
      if (count > bestCount) {
        bestCount = count;
        best = Subtraction{m, s};
      }
    }
  return best;
}

// The search over the whole range is long: each group is searched once.
std::optional<Subtraction> separatingProblem(const std::vector<const CatalogueEntry*>& entries) {
  static std::map<std::vector<const CatalogueEntry*>, std::optional<Subtraction>> found;
  const auto known = found.find(entries);
  if (known != found.end()) return known->second;
  return found[entries] = searchSeparatingProblem(entries);
}

Finding findingOf(std::vector<size_t> group, const Tally& t, const std::vector<Observation>& observations,
                  const std::vector<bool>& explainedBefore) {
  const auto& entries = catalogue();
  Finding finding;
  for (const size_t e : group) finding.entries.push_back(&entries[e]);
  finding.hits = t.hits;
  finding.opportunities = t.opportunities;
  // The latest problems, each by its lowest column the entry explains, so
  // that the teacher sees as many problems as can be.
  const ProblemAnswer* previous = nullptr;
  for (size_t i = observations.size(); i-- > 0;) {
    const Observation& o = observations[i];
    const int p = o.predicted[group.front()];
    if (explainedBefore[i] || p == NoPrediction || p == o.right || o.written != p) continue;
    const Evidence evidence{o.answer->problem, o.column, o.written, o.right, o.answer->date, o.answer->first};
    if (o.answer == previous) {
      finding.examples.back() = evidence;
      continue;
    }
    if (finding.examples.size() == MostExamples) break;
    finding.examples.push_back(evidence);
    previous = o.answer;
  }
  if (group.size() > 1) finding.separating = separatingProblem(finding.entries);
  return finding;
}

}  // namespace

Diagnosis diagnose(const std::vector<ProblemAnswer>& answers, const Thresholds& thresholds,
                   const std::vector<const CatalogueEntry*>& known) {
  const auto& entries = catalogue();
  const std::vector<Observation> observations = observationsOf(answers);
  Diagnosis diagnosis;
  std::vector<bool> explained(observations.size(), false);
  std::vector<size_t> named;

  // The strongest entry among those that pass is named first (of those that
  // explain the same wrong digits, the pupil's own error: followed on the
  // larger share of its chances); the digits it explains are then taken, and
  // the rest looked at again. A rival with more hits but a lower share is
  // named only for digits left unexplained. A tendency competes with the firm
  // findings, so that an error the pupil follows only half the time takes its
  // own digits before a narrower entry that happens to predict a few of them.
  for (;;) {
    std::optional<size_t> best;
    Tally bestTally;
    for (size_t e = 0; e < entries.size(); ++e) {
      if (std::find(named.begin(), named.end(), e) != named.end()) continue;
      const Tally t = tally(e, observations, explained, named);
      if (!passes(t, thresholds)) continue;
      const auto isKnown = [&](size_t k) { return std::find(known.begin(), known.end(), &entries[k]) != known.end(); };
      const bool stronger = !best || strongerThan({e, t, isKnown(e)}, {*best, bestTally, isKnown(*best)}, observations,
                                                  explained, named, thresholds);
      if (stronger) {
        best = e;
        bestTally = t;
      }
    }
    if (!best) break;
    std::vector<size_t> group = {*best};
    for (size_t e = 0; e < entries.size(); ++e)
      if (e != *best && std::find(named.begin(), named.end(), e) == named.end() && predictAlike(e, *best, observations))
        group.push_back(e);
    diagnosis.findings.push_back(findingOf(group, bestTally, observations, explained));
    diagnosis.findings.back().tendency = !firm(bestTally, thresholds);
    for (size_t i = 0; i < observations.size(); ++i) {
      const Observation& o = observations[i];
      if (o.written != o.right && o.written == o.predicted[*best]) explained[i] = true;
    }
    named.insert(named.end(), group.begin(), group.end());
  }

  // A digit another error explains still goes against this one where they differ.
  const std::vector<bool> none(observations.size(), false);
  for (size_t e = 0; e < entries.size(); ++e) {
    const Tally t = tally(e, observations, none, named);
    diagnosis.rest.push_back({t.hits, t.opportunities, t.right});
  }

  std::map<std::pair<int, int>, int> facts;
  for (size_t i = 0; i < observations.size(); ++i) {
    const Observation& o = observations[i];
    const auto kind = static_cast<size_t>(problemKind(o.answer->problem));
    const auto column = static_cast<size_t>(o.column);
    ++diagnosis.digitsSeen;
    ++diagnosis.seenByKind[kind][column];
    if (o.written == o.right) continue;
    ++diagnosis.wrongDigits;
    ++diagnosis.wrongByKind[kind][column];
    if (explained[i]) continue;
    ++diagnosis.slips;
    const BorrowFact fact = borrowFact(o.answer->problem, o.column);
    if (fact.borrows && o.written != NotADigit && std::abs(o.written - o.right) == 1) ++facts[{fact.top, fact.bottom}];
  }
  for (const auto& [fact, misses] : facts) diagnosis.facts.push_back({fact.first, fact.second, misses});
  std::stable_sort(diagnosis.facts.begin(), diagnosis.facts.end(),
                   [](const FactMiss& a, const FactMiss& b) { return a.misses > b.misses; });
  return diagnosis;
}
