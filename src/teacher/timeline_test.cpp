/*
 * Checks followOverTime and telling on made-up pupils whose errors are known beforehand. Problems
 * come from a seeded generator, each is answered with the right digits or with a catalogue entry's
 * own predictions, and the sessions go oldest first through followOverTime with its default
 * thresholds. The tests then look entries up by id in the timeline and compare verdicts, pooled
 * sessions and dates. The last test calls telling directly and compares what the entries predict
 * on the problems it returns. The seeds are part of the cases: another seed gives other problems,
 * and so other chances for an entry.
 */
#include "teacher/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Problems of the drill's range; `acrossZero` keeps only those that borrow
// across a tens 0, `noneAcross` only those that do not.
enum class Kind { Any, AcrossZero, NoneAcross };

// The same count, seed and kind give the same list, which the tests that mix two sessions problem
// by problem rely on. The standard fixes the output of mt19937, and the plain remainder keeps the
// numbers independent of the library's distributions. The minuend runs from 101 to 999 and the
// subtrahend from 100 to one below it: for 101 the remainder is by 1, so the subtrahend is 100. A
// problem may come twice.
std::vector<Subtraction> problems(size_t count, unsigned seed, Kind kind = Kind::Any) {
  std::mt19937 random(seed);
  std::vector<Subtraction> list;
  while (list.size() < count) {
    const int m = 101 + static_cast<int>(random() % 899u);
    const Subtraction p{m, 100 + static_cast<int>(random() % static_cast<unsigned>(m - 100))};
    // The two comparisons differ when the problem is across a zero and the kind wants none, or the
    // other way round; both are drawn again, so the list still reaches its full count.
    if (kind != Kind::Any && (problemKind(p) == ProblemKind::AcrossZero) != (kind == Kind::AcrossZero)) continue;
    list.push_back(p);
  }
  return list;
}

// A session in which the pupil follows `entry` (none: the right procedure) on every problem.
Session session(const CatalogueEntry* entry, const std::vector<Subtraction>& list, const std::string& date) {
  Session s;
  s.date = date;
  for (const Subtraction& p : list) {
    ProblemAnswer a;
    a.problem = p;
    a.date = date;
    // The right digits come first and the entry's predictions go over them, so a column for which
    // the entry predicts nothing is written correctly rather than left unanswered.
    a.first = correctDigits(p);
    if (entry) {
      const Digits d = entry->predict(p);
      for (size_t c = 0; c < 3; ++c)
        if (isPrediction(d[c])) a.first[c] = d[c];
    }
    s.problems.push_back(a);
  }
  return s;
}

// One session of the problems of both, in that order.
Session joined(Session a, const Session& b) {
  // The first session is taken by value and keeps its own date; the second one's date is dropped,
  // so callers give both the same.
  a.problems.insert(a.problems.end(), b.problems.begin(), b.problems.end());
  return a;
}

// Each entry stands in one verdict at most.
void expectEachEntryOnce(const Timeline& t, const char* name) {
  std::vector<const CatalogueEntry*> seen;
  for (const EntryVerdict& v : t.verdicts)
    for (const CatalogueEntry* e : v.finding.entries) {
      // Counted before the entry is added, so the first sighting gives 0 and a second one, in the
      // same verdict or another, fails.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), e), 0) << name << ": " << e->id;
      seen.push_back(e);
    }
}

// The pointer leads into the timeline passed in, which must outlive it. Null means that no verdict
// holds the entry, as for one never named that the answers rule out.
const EntryVerdict* verdictOf(const Timeline& t, const std::string& id) {
  for (const EntryVerdict& v : t.verdicts)
    for (const CatalogueEntry* e : v.finding.entries)
      if (id == e->id) return &v;
  return nullptr;
}

struct Case {
  const char* name;
  std::vector<Session> sessions;
  const char* id;
  Verdict verdict;
  size_t pooled;         // sessions the evidence comes from
  const char* lastSeen;  // "" for none
};

TEST(Timeline, EachErrorGetsItsVerdictFromTheNewestAnswersThatGiveItChances) {
  const CatalogueEntry* borrowNoDecrement = catalogueEntry("borrow-no-decrement");
  const CatalogueEntry* borrowFromZero = catalogueEntry("borrow-from-zero");
  const auto many = [](unsigned seed) { return problems(30, seed); };
  // A verdict resting on 6 chances needs the larger of minHits and (6 + 1) / 2 = 3 to change.
  // Three fresh chances therefore decide alone and pooled is 1; with none to two, the first
  // session is pooled in and it is 2. Once the pooled answers name the entry, lastSeen is the
  // newest session's date, even if that session gave no chance. In the eight-test case the chances
  // lie in tests 1, 2, 4 and 6; going back from the eighth, the third one is reached at test 2,
  // after seven sessions.
  const Case cases[] = {
      {"only in the newest",
       {session(nullptr, many(1), "2024-05-01"), session(nullptr, many(2), "2024-05-08"),
        session(borrowNoDecrement, many(3), "2024-05-15")},
       "borrow-no-decrement",
       Verdict::Current,
       1,
       "2024-05-15"},
      {"mended in the newest",
       {session(borrowNoDecrement, many(1), "2024-05-01"), session(borrowNoDecrement, many(2), "2024-05-08"),
        session(nullptr, many(3), "2024-05-15")},
       "borrow-no-decrement",
       Verdict::Gone,
       1,
       "2024-05-08"},
      {"the newest gives no chance: the one before decides",
       {session(borrowFromZero, problems(6, 4, Kind::AcrossZero), "2024-05-01"),
        session(borrowFromZero, problems(10, 5, Kind::NoneAcross), "2024-05-08")},
       "borrow-from-zero",
       Verdict::Current,
       2,
       "2024-05-08"},
      {"the newest's one chance goes against it",
       {session(borrowFromZero, problems(6, 4, Kind::AcrossZero), "2024-05-01"),
        session(nullptr, problems(1, 6, Kind::AcrossZero), "2024-05-08")},
       "borrow-from-zero",
       Verdict::Undecided,
       2,
       "2024-05-01"},
      {"too few chances in all",
       {session(nullptr, problems(2, 7, Kind::AcrossZero), "2024-05-01")},
       "borrow-from-zero",
       Verdict::Undecided,
       1,
       ""},
      // A borrow across a tens 0 is one chance of borrow-from-zero, in the hundreds.
      {"the newest gives exactly the chances needed: it alone decides",
       {session(borrowFromZero, problems(6, 4, Kind::AcrossZero), "2024-05-01"),
        session(borrowFromZero, problems(3, 8, Kind::AcrossZero), "2024-05-08")},
       "borrow-from-zero",
       Verdict::Current,
       1,
       "2024-05-08"},
      {"the newest's few chances, followed on half, do not go against it",
       {session(borrowFromZero, problems(6, 4, Kind::AcrossZero), "2024-05-01"),
        joined(session(borrowFromZero, problems(1, 9, Kind::AcrossZero), "2024-05-08"),
               session(nullptr, problems(1, 10, Kind::AcrossZero), "2024-05-08"))},
       "borrow-from-zero",
       Verdict::Current,
       2,
       "2024-05-08"},
      {"three chances not followed: gone",
       {session(borrowFromZero, problems(6, 4, Kind::AcrossZero), "2024-05-01"),
        session(nullptr, problems(3, 11, Kind::AcrossZero), "2024-05-08")},
       "borrow-from-zero",
       Verdict::Gone,
       1,
       "2024-05-01"},
      // Followed on 3 of 4 chances spread over eight tests: too few hits to
      // name it, too many to leave it out.
      {"a few chances now and then, mostly followed",
       {joined(session(borrowFromZero, problems(1, 12, Kind::AcrossZero), "2024-05-01"),
               session(nullptr, problems(5, 13, Kind::NoneAcross), "2024-05-01")),
        joined(session(borrowFromZero, problems(1, 14, Kind::AcrossZero), "2024-05-08"),
               session(nullptr, problems(5, 15, Kind::NoneAcross), "2024-05-08")),
        session(nullptr, problems(5, 16, Kind::NoneAcross), "2024-05-15"),
        joined(session(nullptr, problems(1, 17, Kind::AcrossZero), "2024-05-22"),
               session(nullptr, problems(5, 18, Kind::NoneAcross), "2024-05-22")),
        session(nullptr, problems(5, 19, Kind::NoneAcross), "2024-05-29"),
        joined(session(borrowFromZero, problems(1, 20, Kind::AcrossZero), "2024-06-05"),
               session(nullptr, problems(5, 21, Kind::NoneAcross), "2024-06-05")),
        session(nullptr, problems(5, 22, Kind::NoneAcross), "2024-06-12"),
        session(nullptr, problems(5, 23, Kind::NoneAcross), "2024-06-19")},
       "borrow-from-zero",
       Verdict::Undecided,
       7,
       ""},
  };
  for (const Case& c : cases) {
    const Timeline t = followOverTime(c.sessions);
    expectEachEntryOnce(t, c.name);
    const EntryVerdict* v = verdictOf(t, c.id);
    // The assertion ends the whole test, later cases included, because the lines below read
    // through the pointer.
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(v->verdict, c.verdict) << c.name;
    EXPECT_EQ(v->sessionsPooled, c.pooled) << c.name;
    EXPECT_EQ(v->lastSeen, c.lastSeen) << c.name;
  }
}

TEST(Timeline, EachSessionSaysWhatAppearedAndWhatVanished) {
  const CatalogueEntry* entry = catalogueEntry("smaller-from-larger");
  const Timeline t =
      followOverTime({session(nullptr, problems(30, 1), "2024-05-01"), session(entry, problems(30, 2), "2024-05-08"),
                      session(nullptr, problems(30, 3), "2024-05-15")});
  ASSERT_EQ(t.sessions.size(), 3u);
  EXPECT_TRUE(t.sessions[0].appeared.empty());
  // The whole list is compared, so no other entry may be named for the first time in this session.
  EXPECT_EQ(t.sessions[1].appeared, std::vector<const CatalogueEntry*>{entry});
  EXPECT_EQ(t.sessions[2].vanished, std::vector<const CatalogueEntry*>{entry});
  EXPECT_EQ(verdictOf(t, "smaller-from-larger")->verdict, Verdict::Gone);
  EXPECT_TRUE(t.withVerdict(Verdict::Current).empty());

  // Three chances are enough to tell it vanished.
  const CatalogueEntry* fromZero = catalogueEntry("borrow-from-zero");
  // These are the sessions of the "gone" case above, so the session's own list and the verdict are
  // held to the same three chances.
  const Timeline few = followOverTime({session(fromZero, problems(6, 4, Kind::AcrossZero), "2024-05-01"),
                                       session(nullptr, problems(3, 11, Kind::AcrossZero), "2024-05-08")});
  ASSERT_EQ(few.sessions.size(), 2u);
  EXPECT_EQ(few.sessions[1].vanished, std::vector<const CatalogueEntry*>{fromZero});
}

// A pupil who takes turns between two errors has both now: neither is gone
// nor improved while the turns go on. One who keeps to the second is told so.
TEST(Timeline, ErrorsThatTakeTurnsAreTheirOwnVerdict) {
  const CatalogueEntry* a = catalogueEntry("borrow-no-decrement");
  const CatalogueEntry* b = catalogueEntry("smaller-from-larger");
  const auto on = [](const CatalogueEntry* e, unsigned seed, const char* date) {
    return session(e, problems(30, seed), date);
  };
  // Read from the newest back, up to four tests that name just one of the two errors must change
  // sides at least twice. Taking turns every test gives three changes, turning back once gives
  // two, and a, a, b gives one. In the last case the four newest tests all name a, so the earlier
  // turns are no longer counted. Two of the cases are used again by index after the loop, so their
  // order matters.
  const struct {
    const char* name;
    std::vector<Session> sessions;
    bool switching;
  } cases[] = {
      {"turns every test",
       {on(a, 1, "2024-05-01"), on(b, 2, "2024-05-08"), on(a, 3, "2024-05-15"), on(b, 4, "2024-05-22")},
       true},
      {"turns back once", {on(a, 1, "2024-05-01"), on(b, 2, "2024-05-08"), on(a, 3, "2024-05-15")}, true},
      {"one change only", {on(a, 1, "2024-05-01"), on(a, 2, "2024-05-08"), on(b, 3, "2024-05-15")}, false},
      {"the turns ended three tests ago",
       {on(a, 1, "2024-05-01"), on(b, 2, "2024-05-08"), on(a, 3, "2024-05-15"), on(a, 4, "2024-05-22"),
        on(a, 5, "2024-05-29"), on(a, 6, "2024-06-05")},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Timeline t = followOverTime(c.sessions);
    expectEachEntryOnce(t, c.name);
    const auto switching = t.withVerdict(Verdict::Switching);
    if (!c.switching) {
      EXPECT_TRUE(switching.empty());
      continue;
    }
    ASSERT_EQ(switching.size(), 1u);
    ASSERT_EQ(switching[0]->alternating.size(), 2u);
    for (const CatalogueEntry* e : {a, b}) {
      // Comparing pointers shows that both ids lead to one and the same verdict, not to two that
      // look alike.
      EXPECT_EQ(verdictOf(t, e->id), switching[0]) << e->id;
      const bool own = std::any_of(switching[0]->alternating.begin(), switching[0]->alternating.end(),
                                   [&](const Finding& f) { return f.entries.front() == e && !f.examples.empty(); });
      EXPECT_TRUE(own) << e->id;
    }
    EXPECT_TRUE(t.withVerdict(Verdict::Gone).empty());
    // A session's own diagnosis does list the error of the other days as vanished; it is taken out
    // afterwards for the four newest sessions. The switching cases have four sessions at most, so
    // no session may keep one.
    for (const SessionDiagnosis& d : t.sessions) EXPECT_TRUE(d.vanished.empty()) << d.session;
  }
  // Moved from one error to another of its lesson: the first may come back
  // in turns, so it is not yet gone; once the turns have long ended, it is.
  const Timeline moved = followOverTime(cases[2].sessions);
  // The first error was named within the last four tests while the newest follows another of its
  // lesson, which is enough to hold back Gone.
  EXPECT_EQ(verdictOf(moved, a->id)->verdict, Verdict::Undecided);
  EXPECT_EQ(verdictOf(moved, b->id)->verdict, Verdict::Current);
  const Timeline kept = followOverTime(cases[3].sessions);
  EXPECT_EQ(verdictOf(kept, a->id)->verdict, Verdict::Current);
  // After the sixth test the look back covers tests 3 to 6, and b was last named in test 2. One
  // test earlier, tests 2 to 5 would still have held it.
  EXPECT_EQ(verdictOf(kept, b->id)->verdict, Verdict::Gone);
}

// The older sessions' error takes its own digits first, so that an entry the
// newest session gives few chances is not named from them.
TEST(Timeline, AMendedErrorLendsNoEvidenceToANarrowerOne) {
  const CatalogueEntry* entry = catalogueEntry("borrow-no-decrement");
  std::vector<Session> sessions = {session(entry, problems(99, 1), "2024-05-01"),
                                   session(entry, problems(99, 2), "2024-05-08")};
  // Without borrows across a tens 0 the newest session gives borrow-from-zero no chance, so its
  // evidence has to be sought in the older sessions, where the digits were written by the other
  // error.
  sessions.push_back(session(nullptr, problems(99, 3, Kind::NoneAcross), "2024-05-15"));
  const Timeline t = followOverTime(sessions);
  EXPECT_EQ(verdictOf(t, "borrow-no-decrement")->verdict, Verdict::Gone);
  EXPECT_TRUE(t.withVerdict(Verdict::Current).empty());
  EXPECT_TRUE(t.withVerdict(Verdict::Tendency).empty());
}

TEST(Timeline, AnErrorKeptHalfTheTimeIsATendency) {
  const CatalogueEntry* entry = catalogueEntry("borrow-no-decrement");
  Session s = session(nullptr, problems(60, 1), "2024-05-01");
  const Session followed = session(entry, problems(60, 1), "2024-05-01");
  // Both sessions were built from the same seed, so index i is the same problem in each and an
  // answer can be copied over whole. Every second one is followed, 30 of 60.
  for (size_t i = 0; i < s.problems.size(); i += 2) s.problems[i] = followed.problems[i];
  const Timeline t = followOverTime({s});
  const EntryVerdict* v = verdictOf(t, "borrow-no-decrement");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->verdict, Verdict::Tendency);
  EXPECT_EQ(t.withVerdict(Verdict::Current).size(), 0u);
}

// Near the line between current and tendency, what the pupil did before holds:
// followed on a little under two thirds of its chances, an error named current
// stays current, and one not named before is a tendency.
TEST(Timeline, NearTheLineBetweenCurrentAndTendencyTheVerdictHolds) {
  const CatalogueEntry* entry = catalogueEntry("borrow-no-decrement");
  // Four of every seven problems are followed, 36 of 60. The share that counts is taken over the
  // entry's chances, not over the problems, so it is measured below rather than assumed.
  Session mostly = session(nullptr, problems(60, 5), "2024-05-08");
  const Session followed = session(entry, problems(60, 5), "2024-05-08");
  for (size_t i = 0; i < mostly.problems.size(); ++i)
    if (i % 7 < 4) mostly.problems[i] = followed.problems[i];
  const Timeline fresh = followOverTime({mostly});
  const EntryVerdict* v = verdictOf(fresh, entry->id);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->verdict, Verdict::Tendency) << v->finding.hits << " of " << v->finding.opportunities;
  const double share = static_cast<double>(v->finding.hits) / v->finding.opportunities;
  // The margin of 0.1 is the one the timeline uses. With a lower share, the error named current
  // before would turn into a tendency too, and the second half of the test would prove nothing.
  ASSERT_GT(share, 2.0 / 3.0 - 0.1) << v->finding.hits << " of " << v->finding.opportunities;
  const Timeline held = followOverTime({session(entry, problems(30, 1), "2024-05-01"), mostly});
  EXPECT_EQ(verdictOf(held, entry->id)->verdict, Verdict::Current);
  // One pooled session shows that the verdict was held by the margin and not by the fully followed
  // answers of the first session raising the share.
  EXPECT_EQ(verdictOf(held, entry->id)->sessionsPooled, 1u);
}

// The problems offered for undecided entries give each of them its chances
// and tell every two of them, and the right procedure, apart.
TEST(Timeline, TheCheckProblemsTellTheirEntriesApart) {
  std::vector<const CatalogueEntry*> all;
  for (const CatalogueEntry& e : catalogue()) all.push_back(&e);
  // The whole catalogue is the hardest set, as every pair in it must differ within the same few
  // problems; the two entries are a small set of the kind a pupil's report may need.
  const std::vector<const CatalogueEntry*> sets[] = {
      all, {catalogueEntry("borrow-from-zero"), catalogueEntry("stops-borrow-at-zero")}};
  for (const auto& entries : sets) {
    const std::vector<Subtraction> check = telling(entries, 3);
    ASSERT_FALSE(check.empty());
    // The search stops at eight problems, whether or not every need is met by then, so the chances
    // and the differences are measured on the result below.
    EXPECT_LE(check.size(), 8u);
    for (const Subtraction& p : check) {
      for (const CatalogueEntry* e : entries)
        for (const int digit : e->predict(p)) EXPECT_TRUE(isPrediction(digit)) << e->id;
      EXPECT_GE(p.subtrahend, 100);
      EXPECT_LT(p.subtrahend, p.minuend);
      EXPECT_LE(p.minuend, 999);
    }
    // The index one past the entries stands for the right procedure, as in the search itself, so
    // it is compared with each entry like one more candidate.
    for (size_t a = 0; a <= entries.size(); ++a) {
      const auto answer = [&](size_t k, const Subtraction& p) {
        return k < entries.size() ? entries[k]->predict(p) : correctDigits(p);
      };
      if (a < entries.size()) {
        // Chances are counted by digit, so one problem can give up to three. The right procedure
        // is left out, since it never differs from itself.
        int chances = 0;
        for (const Subtraction& p : check)
          for (size_t c = 0; c < 3; ++c) chances += answer(a, p)[c] != correctDigits(p)[c];
        EXPECT_GE(chances, 3) << entries[a]->id;
      }
      // Starting after a takes each pair once: two entries and the right procedure make three
      // pairs. One differing digit on one problem is enough to tell a pair apart.
      for (size_t b = a + 1; b <= entries.size(); ++b) {
        bool apart = false;
        for (const Subtraction& p : check) apart = apart || answer(a, p) != answer(b, p);
        EXPECT_TRUE(apart) << a << " " << b;
      }
    }
  }
}

}  // namespace
