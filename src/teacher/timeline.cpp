#include "teacher/timeline.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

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

bool isNow(const EntryVerdict& v) {
  return v.verdict == Verdict::Current || v.verdict == Verdict::Switching || v.verdict == Verdict::Tendency;
}

std::vector<const CatalogueEntry*> errorsNow(const Timeline& timeline) {
  std::vector<const CatalogueEntry*> errors;
  for (const EntryVerdict& v : timeline.verdicts) {
    if (!isNow(v)) continue;
    if (v.verdict != Verdict::Switching) errors.push_back(v.finding.entries.front());
    for (const Finding& f : v.alternating) errors.push_back(f.entries.front());
  }
  return errors;
}

// The pointers lead into this timeline's verdicts: keep the timeline alive, and its list
// unchanged, while using them.
std::vector<const EntryVerdict*> Timeline::withVerdict(Verdict verdict) const {
  std::vector<const EntryVerdict*> list;
  for (const EntryVerdict& v : verdicts)
    if (v.verdict == verdict) list.push_back(&v);
  return list;
}

namespace {

// Each session with answers diagnosed on its own, with every entry's chances
// in it, and what appeared and vanished there.
std::vector<std::vector<Chances>> diagnoseEach(const std::vector<Session>& sessions, const Thresholds& thresholds,
                                               Timeline& timeline) {
  const auto& entries = catalogue();
  std::vector<std::vector<Chances>> chances;  // by session with answers, by entry
  for (size_t s = 0; s < sessions.size(); ++s) {
    if (!hasAnswers(sessions[s])) continue;
    SessionDiagnosis d;
    d.session = s;
    d.diagnosis = diagnose(sessions[s].problems, thresholds);
    std::vector<Chances> byEntry;
    for (const CatalogueEntry& entry : entries) byEntry.push_back(chancesOf(entry, sessions[s].problems));
    for (const CatalogueEntry& entry : entries) {
      const bool before =
          std::any_of(timeline.sessions.begin(), timeline.sessions.end(),
                      [&](const SessionDiagnosis& e) { return findingNaming(e.diagnosis, &entry) != nullptr; });
      const bool here = findingNaming(d.diagnosis, &entry) != nullptr;
      if (here && !before) d.appeared.push_back(&entry);
      if (!here && before && byEntry[static_cast<size_t>(&entry - entries.data())].chances >= thresholds.minHits)
        d.vanished.push_back(&entry);
    }
    timeline.slips += d.diagnosis.slips;
    timeline.sessions.push_back(std::move(d));
    chances.push_back(std::move(byEntry));
  }
  return chances;
}

void sumFacts(Timeline& timeline) {
  std::map<std::pair<int, int>, int> facts;
  for (const SessionDiagnosis& d : timeline.sessions)
    for (const FactMiss& f : d.diagnosis.facts) facts[{f.top, f.bottom}] += f.misses;
  for (const auto& [fact, misses] : facts) timeline.facts.push_back({fact.first, fact.second, misses});
  std::stable_sort(timeline.facts.begin(), timeline.facts.end(),
                   [](const FactMiss& a, const FactMiss& b) { return a.misses > b.misses; });
}

constexpr size_t SwitchWindow = 4;  // the newest tests looked at for turns
constexpr size_t MostPooled = 6;    // sessions looked back on for an error the newest leave open

// Near the line between current and tendency, a verdict holds until the share
// is clearly on the other side, so that a pupil who follows an error on about
// two thirds of its chances is not told one and the other on alternate days.
constexpr double ShareMargin = 0.1;

// The verdicts after each session in turn, each from those before.
class Verdicts {
 public:
  Verdicts(const std::vector<Session>& sessions, const Timeline& timeline,
           const std::vector<std::vector<Chances>>& chances, const Thresholds& thresholds)
      : sessions_(sessions),
        timeline_(timeline),
        chances_(chances),
        thresholds_(thresholds),
        before_(catalogue().size()) {}

  // The verdicts with the first `end` diagnosed sessions.
  std::vector<EntryVerdict> after(size_t end) {
    const auto& entries = catalogue();
    known_.clear();
    for (const std::optional<EntryVerdict>& v : before_)
      if (v && isNow(*v)) known_.insert(known_.end(), v->finding.entries.begin(), v->finding.entries.end());
    std::vector<EntryVerdict> verdicts;
    std::vector<bool> decided(entries.size(), false);
    for (size_t e = 0; e < entries.size(); ++e) {
      if (decided[e]) continue;
      std::optional<EntryVerdict> v = judge(end, e);
      if (!v) {
        before_[e].reset();
        continue;
      }
      for (const CatalogueEntry* alike : v->finding.entries) decided[index(alike)] = true;
      verdicts.push_back(std::move(*v));
    }
    switching(end, verdicts);
    for (const EntryVerdict& v : verdicts)
      for (const CatalogueEntry* entry : v.finding.entries) before_[index(entry)] = v;
    return verdicts;
  }

 private:
  static size_t index(const CatalogueEntry* entry) { return static_cast<size_t>(entry - catalogue().data()); }

  // The newest `count` of the first `end` sessions diagnosed together, the
  // errors named now before them known.
  const Diagnosis& window(size_t end, size_t count) {
    if (count == 1 && known_.empty()) return timeline_.sessions[end - 1].diagnosis;
    const auto key = std::make_pair(end, count);
    auto it = windows_.find(key);
    if (it != windows_.end()) return it->second;
    std::vector<ProblemAnswer> answers;
    for (size_t k = end - count; k < end; ++k) {
      const auto& problems = sessions_[timeline_.sessions[k].session].problems;
      answers.insert(answers.end(), problems.begin(), problems.end());
    }
    return windows_[key] = diagnose(answers, thresholds_, known_);
  }

  // The chances the evidence needs: enough to name an error; and to change a
  // verdict that names it or calls it gone, at least half those it rests on.
  int needed(size_t e) const {
    const std::optional<EntryVerdict>& last = before_[e];
    if (!last || last->verdict == Verdict::Undecided) return thresholds_.minHits;
    return std::max(thresholds_.minHits, (last->chances + 1) / 2);
  }

  std::optional<EntryVerdict> judge(size_t end, size_t e) {
    const CatalogueEntry* entry = &catalogue()[e];
    const std::optional<EntryVerdict>& last = before_[e];
    const bool namedBefore = last && (last->verdict != Verdict::Undecided || !last->lastSeen.empty());
    EntryVerdict v;
    Chances seen;
    const auto poolOneMore = [&] {
      const Chances& c = chances_[end - 1 - v.sessionsPooled++][e];
      seen.chances += c.chances;
      seen.followed += c.followed;
    };
    // The newest sessions that give the entry the chances it needs, and no more.
    while (v.sessionsPooled < end && seen.chances < needed(e)) poolOneMore();
    // Older answers may decide an entry the newest session gives too few
    // chances, unless what few it gives go against it: then it may be mended,
    // and that stays undecided rather than named from before.
    const Chances& newest = chances_[end - 1][e];
    const bool newestAgainst =
        v.sessionsPooled > 1 && newest.chances > 0 && newest.followed < thresholds_.tendencyShare * newest.chances;
    // Against it: the digits no other error explains mostly not as it predicts;
    // clearly so for an error named now.
    const bool now = last && isNow(*last);
    const double againstShare = thresholds_.tendencyShare - (now ? ShareMargin : 0);
    Diagnosis::Rest rest;
    bool against = false;
    for (;;) {
      const Diagnosis& answers = window(end, v.sessionsPooled);
      v.chances = seen.chances;
      if (const Finding* f = newestAgainst ? nullptr : findingNaming(answers, entry)) return named(end, *f, v, last);
      rest = answers.rest[e];
      against = rest.opportunities >= thresholds_.minHits && rest.hits < againstShare * rest.opportunities;
      // An error named before that these answers neither name nor rule out is
      // looked for in the sessions before them, a few at most.
      if (against || newestAgainst || !namedBefore || v.sessionsPooled == end || v.sessionsPooled >= MostPooled) break;
      poolOneMore();
    }
    v.finding.entries = {entry};
    if (namedBefore) {
      // Gone: where it would go wrong, the pupil now writes the right digit.
      // One who writes another error's digits there has not mended it, and
      // may be taking turns between the two: that stays undecided. Once gone,
      // it stays so while the pupil does not follow it.
      const bool wasGone = last->verdict == Verdict::Gone;
      const bool mended =
          against && !newestAgainst && (wasGone || (3 * rest.right >= 2 * rest.opportunities && !mayTakeTurns(end, e)));
      v.verdict = mended ? Verdict::Gone : Verdict::Undecided;
      const Finding& was = last->verdict == Verdict::Switching ? switchedFinding(*last, entry) : last->finding;
      v.finding.hits = was.hits;
      v.finding.opportunities = was.opportunities;
      v.finding.examples = was.examples;
      v.lastSeen = last->lastSeen;
      return v;
    }
    // Never named: undecided while the answers could still show it, or
    // follow it more than once (a single digit may be a slip).
    if (against || (rest.hits < 2 && seen.chances >= thresholds_.minHits)) return std::nullopt;
    v.verdict = Verdict::Undecided;
    v.finding.hits = rest.hits;
    v.finding.opportunities = seen.chances;
    return v;
  }

  // Named in one of the newest tests, while the newest follows another error
  // of its lesson (named, or followed more than once and on a third of its
  // chances where it alone predicts): the pupil may be taking turns.
  bool mayTakeTurns(size_t end, size_t e) const {
    const auto& entries = catalogue();
    const CatalogueEntry* entry = &entries[e];
    const Diagnosis& newest = timeline_.sessions[end - 1].diagnosis;
    bool related = false;
    for (size_t other = 0; other < entries.size(); ++other) {
      if (other == e || entries[other].lesson != entry->lesson) continue;
      const Finding* f = findingNaming(newest, &entries[other]);
      related = related || (f && std::find(f->entries.begin(), f->entries.end(), entry) == f->entries.end()) ||
                (newest.rest[other].hits >= 2 && 3 * newest.rest[other].hits >= newest.rest[other].opportunities);
    }
    if (!related) return false;
    for (size_t k = end > SwitchWindow ? end - SwitchWindow : 0; k < end; ++k)
      if (findingNaming(timeline_.sessions[k].diagnosis, entry)) return true;
    return false;
  }

  // Current or a tendency, from the finding of the answers pooled.
  EntryVerdict named(size_t end, const Finding& f, EntryVerdict v, const std::optional<EntryVerdict>& last) const {
    v.finding = f;
    v.verdict = heldShare(f, last) ? Verdict::Tendency : Verdict::Current;
    v.finding.tendency = v.verdict == Verdict::Tendency;
    v.lastSeen = sessions_[timeline_.sessions[end - 1].session].date;
    return v;
  }

  // True for a tendency: by the finding's share, or near the line by the verdict before.
  bool heldShare(const Finding& f, const std::optional<EntryVerdict>& last) const {
    const double share = f.opportunities == 0 ? 0 : static_cast<double>(f.hits) / f.opportunities;
    if (last && last->verdict == Verdict::Current) return share < thresholds_.minShare - ShareMargin;
    if (last && last->verdict == Verdict::Tendency) return share < thresholds_.minShare + ShareMargin;
    return f.tendency;
  }

  static const Finding& switchedFinding(const EntryVerdict& v, const CatalogueEntry* entry) {
    for (const Finding& f : v.alternating)
      if (std::find(f.entries.begin(), f.entries.end(), entry) != f.entries.end()) return f;
    return v.finding;
  }

  // Two errors that take turns: among the newest tests that name one of them
  // and not the other, the turns change at least twice, and one of the two
  // newest tests is such a turn. Both then stand together as the pupil's way
  // of going wrong now.
  void switching(size_t end, std::vector<EntryVerdict>& verdicts) const {
    const auto& entries = catalogue();
    for (size_t a = 0; a < entries.size(); ++a)
      for (size_t b = a + 1; b < entries.size(); ++b) {
        // The newest tests that name one of the two and not the other, newest
        // first: a test that gave neither enough chances tells nothing.
        std::vector<int> turns;  // 0: a named, 1: b named
        size_t newestTurn = end;
        for (size_t k = end; k-- > 0 && end - k <= 2 * SwitchWindow && turns.size() < SwitchWindow;) {
          const Diagnosis& d = timeline_.sessions[k].diagnosis;
          const Finding* fa = findingNaming(d, &entries[a]);
          const Finding* fb = findingNaming(d, &entries[b]);
          if ((fa != nullptr) == (fb != nullptr) || fa == fb) continue;
          turns.push_back(fa ? 0 : 1);
          if (newestTurn == end) newestTurn = k;
        }
        int changes = 0;
        for (size_t k = 1; k < turns.size(); ++k) changes += turns[k] != turns[k - 1];
        if (changes < 2 || end - newestTurn > 2) continue;
        merge(end, {&entries[a], &entries[b]}, verdicts);
        return;
      }
  }

  // The entries' verdicts made one, with each one's finding from its newest session.
  void merge(size_t end, const std::vector<const CatalogueEntry*>& pair, std::vector<EntryVerdict>& verdicts) const {
    EntryVerdict together;
    together.verdict = Verdict::Switching;
    for (const CatalogueEntry* entry : pair) {
      for (size_t k = end; k-- > 0;)
        if (const Finding* f = findingNaming(timeline_.sessions[k].diagnosis, entry)) {
          together.alternating.push_back(*f);
          const std::string& date = sessions_[timeline_.sessions[k].session].date;
          together.lastSeen = std::max(together.lastSeen, date);
          break;
        }
      const auto own = std::find_if(verdicts.begin(), verdicts.end(), [&](const EntryVerdict& v) {
        return std::find(v.finding.entries.begin(), v.finding.entries.end(), entry) != v.finding.entries.end();
      });
      if (own != verdicts.end()) {
        together.chances += own->chances;
        together.sessionsPooled = std::max(together.sessionsPooled, own->sessionsPooled);
        for (const CatalogueEntry* alike : own->finding.entries)
          if (std::find(together.finding.entries.begin(), together.finding.entries.end(), alike) ==
              together.finding.entries.end())
            together.finding.entries.push_back(alike);
        verdicts.erase(own);
      }
    }
    for (const Finding& f : together.alternating) {
      together.finding.hits += f.hits;
      together.finding.opportunities += f.opportunities;
    }
    verdicts.push_back(std::move(together));
  }

  const std::vector<Session>& sessions_;
  const Timeline& timeline_;
  const std::vector<std::vector<Chances>>& chances_;
  const Thresholds& thresholds_;
  std::vector<std::optional<EntryVerdict>> before_;  // by entry, the verdict after the session before
  std::map<std::pair<size_t, size_t>, Diagnosis> windows_;
  std::vector<const CatalogueEntry*> known_;  // the errors named now after the session before
};

// While a pupil switches, the error of the other days has not vanished.
void keepSwitchingFromVanishing(Timeline& timeline) {
  const size_t size = timeline.sessions.size();
  for (const EntryVerdict& v : timeline.verdicts) {
    if (v.verdict != Verdict::Switching) continue;
    for (size_t k = size > SwitchWindow ? size - SwitchWindow : 0; k < size; ++k) {
      auto& vanished = timeline.sessions[k].vanished;
      for (const CatalogueEntry* entry : v.finding.entries)
        vanished.erase(std::remove(vanished.begin(), vanished.end(), entry), vanished.end());
    }
  }
}

// The entries to check, and beside them the errors the pupil has now, so
// that an answer of the error now reads as its own and not as another's.
void chooseCheckProblems(Timeline& timeline, const Thresholds& thresholds) {
  std::vector<const CatalogueEntry*> now;
  for (const EntryVerdict& v : timeline.verdicts) {
    const bool alike = v.verdict != Verdict::Gone && v.verdict != Verdict::Switching && v.finding.entries.size() > 1;
    if (v.verdict == Verdict::Undecided || alike)
      timeline.checked.insert(timeline.checked.end(), v.finding.entries.begin(), v.finding.entries.end());
    else if (v.verdict != Verdict::Gone) now.insert(now.end(), v.finding.entries.begin(), v.finding.entries.end());
  }
  if (!timeline.checked.empty()) timeline.checked.insert(timeline.checked.end(), now.begin(), now.end());
  std::sort(timeline.checked.begin(), timeline.checked.end());
  timeline.checked.erase(std::unique(timeline.checked.begin(), timeline.checked.end()), timeline.checked.end());
  timeline.checkProblems = telling(timeline.checked, thresholds.minHits);
}

}  // namespace

Timeline followOverTime(const std::vector<Session>& sessions, const Thresholds& thresholds) {
  Timeline timeline;
  const std::vector<std::vector<Chances>> chances = diagnoseEach(sessions, thresholds, timeline);
  sumFacts(timeline);
  if (timeline.sessions.empty()) return timeline;
  Verdicts verdicts(sessions, timeline, chances, thresholds);
  for (size_t end = 1; end <= timeline.sessions.size(); ++end) timeline.verdicts = verdicts.after(end);
  std::stable_sort(timeline.verdicts.begin(), timeline.verdicts.end(),
                   [](const EntryVerdict& a, const EntryVerdict& b) {
                     if (a.verdict != b.verdict) return rank(a.verdict) < rank(b.verdict);
                     return a.finding.hits > b.finding.hits;
                   });
  keepSwitchingFromVanishing(timeline);
  chooseCheckProblems(timeline, thresholds);
  return timeline;
}
