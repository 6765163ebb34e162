/*
 * Diagnoses each session that has answers, then decides every catalogue entry from the newest
 * sessions that together give it enough chances. The per-session diagnoses and the chance counts
 * are gathered first, in parallel lists, and the verdicts are read from them or from a diagnosis
 * of several sessions pooled. Entries left undecided or named together are finally handed to
 * telling, which searches for problems that separate them and remembers the result.
 */
#include "teacher/timeline.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

constexpr size_t MostCheckProblems = 8;

// The digits where the entry's prediction differs from the right one, among
// the first digits the pupil typed (its chances), and how many of them the
// pupil wrote as it predicts.
struct Chances {
  int chances = 0;
  int followed = 0;
};

// Digits on which the entry and the right procedure agree prove nothing and are skipped. If the
// right digits are 5, 2, 2 and the prediction is 5, 3, 2, only the middle one is a chance, and it
// counts as followed when the pupil typed 3.
Chances chancesOf(const CatalogueEntry& entry, const std::vector<ProblemAnswer>& answers) {
  Chances count;
  for (const ProblemAnswer& answer : answers) {
    const Digits right = correctDigits(answer.problem), predicted = entry.predict(answer.problem);
    for (size_t c = 0; c < 3; ++c) {
      if (answer.first[c] == Unanswered || !isPrediction(predicted[c]) || predicted[c] == right[c]) continue;
      ++count.chances;
      count.followed += answer.first[c] == predicted[c];
    }
  }
  return count;
}

bool hasAnswers(const Session& session) {
  return std::any_of(session.problems.begin(), session.problems.end(), [](const ProblemAnswer& a) {
    return std::any_of(a.first.begin(), a.first.end(), [](int d) { return d != Unanswered; });
  });
}

// The pointer leads into the diagnosis passed in and lives no longer than it does. Null means that
// no finding names the entry.
const Finding* findingNaming(const Diagnosis& diagnosis, const CatalogueEntry* entry) {
  for (const Finding& f : diagnosis.findings)
    if (std::find(f.entries.begin(), f.entries.end(), entry) != f.entries.end()) return &f;
  return nullptr;
}

// The order of the enumerators is the order of the verdict list, so rearranging Verdict changes
// the report.
int rank(Verdict verdict) { return static_cast<int>(verdict); }

// A greedy search: each round takes the problem that adds the most to those already chosen, until
// nothing adds anything or the limit is reached. It does not look for the smallest possible set,
// and the limit can end it before every need is met.
std::vector<Subtraction> searchTelling(const std::vector<const CatalogueEntry*>& entries, int chances) {
  // The candidates: the entries, and the right procedure last.
  const size_t n = entries.size() + 1;
  const auto answerOf = [&](size_t k, const Subtraction& p) {
    return k < entries.size() ? entries[k]->predict(p) : correctDigits(p);
  };
  std::vector<Subtraction> pool;
  // Steps of 7 and 13 thin out the range while still varying the digits. The order is fixed, so
  // the same entries get the same problems on every run.
  for (int m = 101; m <= 999; m += 7)
    for (int s = 100; s < m; s += 13) pool.push_back({m, s});

  // Chances each entry still lacks, and below it the pairs of candidates that some chosen problem
  // already tells apart.
  std::vector<int> needed(entries.size(), chances);
  std::vector<std::vector<bool>> apart(n, std::vector<bool>(n, false));
  std::vector<Subtraction> chosen;
  while (chosen.size() < MostCheckProblems) {
    int bestScore = 0;
    const Subtraction* best = nullptr;
    for (const Subtraction& p : pool) {
      if (std::any_of(chosen.begin(), chosen.end(),
                      [&](const Subtraction& q) { return q.minuend == p.minuend && q.subtrahend == p.subtrahend; }))
        continue;
      std::vector<Digits> answers;
      for (size_t k = 0; k < n; ++k) answers.push_back(answerOf(k, p));
      // Each candidate must write a whole answer, so that the teacher can read which one the pupil wrote.
      const auto whole = [](const Digits& d) { return std::all_of(d.begin(), d.end(), isPrediction); };
      if (!std::all_of(answers.begin(), answers.end(), whole)) continue;
      int score = 0;
      for (size_t k = 0; k < entries.size(); ++k) {
        int opportunities = 0;
        for (size_t c = 0; c < 3; ++c)
          opportunities += isPrediction(answers[k][c]) && answers[k][c] != answers[n - 1][c];
        // Chances beyond what the entry still needs earn nothing: with one needed, a problem
        // offering two scores 2, not 4. A pair newly told apart adds 3 below.
        score += std::min(needed[k], opportunities) * 2;
      }
      for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b) score += !apart[a][b] && answers[a] != answers[b] ? 3 : 0;
      // Strictly greater, so the earliest of equal problems wins and a problem that adds nothing
      // is not taken.
      if (score > bestScore) {
        bestScore = score;
        best = &p;
      }
    }
    if (!best) break;
    chosen.push_back(*best);
    for (size_t k = 0; k < entries.size(); ++k) {
      const Digits a = answerOf(k, *best), right = correctDigits(*best);
      for (size_t c = 0; c < 3; ++c)
        if (isPrediction(a[c]) && a[c] != right[c] && needed[k] > 0) --needed[k];
    }
    for (size_t a = 0; a < n; ++a)
      for (size_t b = a + 1; b < n; ++b) apart[a][b] = apart[a][b] || answerOf(a, *best) != answerOf(b, *best);
  }
  return chosen;
}

}  // namespace

std::vector<Subtraction> telling(const std::vector<const CatalogueEntry*>& entries, int chances) {
  if (entries.empty()) return {};
  // The search reads thousands of problems: each set of entries is searched once.
  static std::mutex guard;
  static std::map<std::pair<std::vector<const CatalogueEntry*>, int>, std::vector<Subtraction>> found;
  // Held during the search too, so a second caller with the same entries waits and then finds the
  // result. The returned copy is made before the lock is released.
  const std::lock_guard<std::mutex> lock(guard);
  // The key holds the pointers in the order given, so the same entries in another order are
  // searched again.
  const auto key = std::make_pair(entries, chances);
  const auto known = found.find(key);
  if (known != found.end()) return known->second;
  return found[key] = searchTelling(entries, chances);
}

// The pointers lead into this timeline's verdicts: keep the timeline alive, and its list
// unchanged, while using them.
std::vector<const EntryVerdict*> Timeline::withVerdict(Verdict verdict) const {
  std::vector<const EntryVerdict*> list;
  for (const EntryVerdict& v : verdicts)
    if (v.verdict == verdict) list.push_back(&v);
  return list;
}

Timeline followOverTime(const std::vector<Session>& sessions, const Thresholds& thresholds) {
  const auto& entries = catalogue();
  Timeline timeline;
  // Grows in step with timeline.sessions, not with the sessions passed in, since those without
  // answers are skipped. SessionDiagnosis::session leads back to the original index.
  std::vector<std::vector<Chances>> chances;  // by session with answers, by entry
  for (size_t s = 0; s < sessions.size(); ++s) {
    if (!hasAnswers(sessions[s])) continue;
    SessionDiagnosis d;
    d.session = s;
    d.diagnosis = diagnose(sessions[s].problems, thresholds);
    std::vector<Chances> byEntry;
    for (const CatalogueEntry& entry : entries) byEntry.push_back(chancesOf(entry, sessions[s].problems));
    for (const CatalogueEntry& entry : entries) {
      // Looks at all earlier sessions, not just the last one. An error that comes back is
      // therefore not listed as appeared again, and one that stays away is listed as vanished in
      // each later session that gives it enough chances.
      const bool before =
          std::any_of(timeline.sessions.begin(), timeline.sessions.end(),
                      [&](const SessionDiagnosis& e) { return findingNaming(e.diagnosis, &entry) != nullptr; });
      const bool here = findingNaming(d.diagnosis, &entry) != nullptr;
      if (here && !before) d.appeared.push_back(&entry);
      // With fewer chances than this, the absence of a finding says nothing. The subtraction gives
      // the entry's index, as the entry is an element of the catalogue itself.
      if (!here && before && byEntry[static_cast<size_t>(&entry - entries.data())].chances >= thresholds.minHits)
        d.vanished.push_back(&entry);
    }
    timeline.slips += d.diagnosis.slips;
    // Must follow every use of d above, because the move empties it.
    timeline.sessions.push_back(std::move(d));
    chances.push_back(std::move(byEntry));
  }

  // Sums the misses of each fact over the sessions. The map orders facts by top and bottom digit,
  // and the stable sort keeps that order among equally missed ones.
  std::map<std::pair<int, int>, int> facts;
  for (const SessionDiagnosis& d : timeline.sessions)
    for (const FactMiss& f : d.diagnosis.facts) facts[{f.top, f.bottom}] += f.misses;
  for (const auto& [fact, misses] : facts) timeline.facts.push_back({fact.first, fact.second, misses});
  std::stable_sort(timeline.facts.begin(), timeline.facts.end(),
                   [](const FactMiss& a, const FactMiss& b) { return a.misses > b.misses; });
  // What follows reads the newest session, so there must be at least one.
  if (timeline.sessions.empty()) return timeline;

  // The newest `pooled` sessions diagnosed together, made only when an entry needs them.
  std::map<size_t, Diagnosis> windows;
  // Several entries often need the same number of sessions, so each pooled diagnosis is kept by
  // that number. The references handed out stay valid, as adding to a map does not move its
  // elements.
  const auto window = [&](size_t pooled) -> const Diagnosis& {
    if (pooled == 1) return timeline.sessions.back().diagnosis;
    auto it = windows.find(pooled);
    if (it != windows.end()) return it->second;
    std::vector<ProblemAnswer> answers;
    // Takes the last `pooled` sessions, oldest first: with five sessions and two pooled, those at
    // 3 and 4.
    for (size_t k = timeline.sessions.size() - pooled; k < timeline.sessions.size(); ++k) {
      const auto& problems = sessions[timeline.sessions[k].session].problems;
      answers.insert(answers.end(), problems.begin(), problems.end());
    }
    return windows[pooled] = diagnose(answers, thresholds);
  };

  std::vector<bool> decided(entries.size(), false);
  for (size_t e = 0; e < entries.size(); ++e) {
    if (decided[e]) continue;
    const CatalogueEntry* entry = &entries[e];
    // The newest sessions that give the entry enough chances, and no more.
    size_t pooled = 0;
    // Counts back from the newest session. If three chances are needed and the sessions give 1, 4
    // and 6 from the newest back, two are pooled and seen ends at 5.
    int seen = 0;
    while (pooled < timeline.sessions.size() && seen < thresholds.minHits)
      seen += chances[timeline.sessions.size() - 1 - pooled++][e].chances;
    // Older answers may decide an entry the newest session gives too few
    // chances, unless what few it gives go against it: then it may be mended,
    // and that stays undecided rather than named from before.
    const Chances& newest = chances.back()[e];
    // Arises only when older sessions had to be added. With a share of 0.25 and one chance in the
    // newest session, not following it gives 0 < 0.25, which goes against the entry.
    const bool newestAgainst =
        pooled > 1 && newest.chances > 0 && newest.followed < thresholds.tendencyShare * newest.chances;
    EntryVerdict v;
    v.sessionsPooled = pooled;
    const Finding* named = newestAgainst ? nullptr : findingNaming(window(pooled), entry);
    if (const Finding* f = named) {
      v.verdict = f->tendency ? Verdict::Tendency : Verdict::Current;
      v.finding = *f;
      // Entries that share a finding share this one verdict. Without the mark, each of them would
      // get its own copy of it later in the loop.
      for (const CatalogueEntry* alike : f->entries) decided[static_cast<size_t>(alike - entries.data())] = true;
      timeline.verdicts.push_back(std::move(v));
      continue;
    }
    decided[e] = true;
    v.finding.entries = {entry};
    // Searches from the newest session back for the last one whose own diagnosis named the entry.
    // Hits, opportunities and examples then come from that session, not from the pooled answers.
    for (size_t k = timeline.sessions.size(); k-- > 0;)
      if (const Finding* f = findingNaming(timeline.sessions[k].diagnosis, entry)) {
        v.verdict = newestAgainst ? Verdict::Undecided : Verdict::Gone;
        v.finding.hits = f->hits;
        v.finding.opportunities = f->opportunities;
        v.finding.examples = f->examples;
        v.lastSeen = sessions[timeline.sessions[k].session].date;
        break;
      }
    // An entry that no session named, though it had enough chances, gets no verdict at all. One
    // with too few chances stays undecided, and its opportunities show how few there were.
    if (!v.lastSeen.empty() || seen < thresholds.minHits) {
      if (v.lastSeen.empty()) v.finding.opportunities = seen;
      timeline.verdicts.push_back(std::move(v));
    }
  }
  std::stable_sort(timeline.verdicts.begin(), timeline.verdicts.end(),
                   [](const EntryVerdict& a, const EntryVerdict& b) {
                     // Within a verdict the most hits come first, and ties keep the catalogue's
                     // order because the sort is stable.
                     if (a.verdict != b.verdict) return rank(a.verdict) < rank(b.verdict);
                     return a.finding.hits > b.finding.hits;
                   });

  // An entry that is alone in a current or tendency finding needs no further check, and neither
  // does one that is gone.
  for (const EntryVerdict& v : timeline.verdicts)
    if (v.verdict == Verdict::Undecided || (v.verdict != Verdict::Gone && v.finding.entries.size() > 1))
      timeline.checked.insert(timeline.checked.end(), v.finding.entries.begin(), v.finding.entries.end());
  // Sorting by address gives the catalogue's order, and also one single key for telling's memory
  // however the verdicts were ordered.
  std::sort(timeline.checked.begin(), timeline.checked.end());
  timeline.checkProblems = telling(timeline.checked, thresholds.minHits);
  return timeline;
}
