// A learner's errors followed over time: each test and each re-presentation is
// diagnosed on its own, and every catalogue entry gets a verdict from the
// newest answers that give it enough chances. Plain C++: no screen, no host.
#pragma once

#include <string>
#include <vector>

#include "teacher/diagnosis.h"
#include "teacher/learner_files.h"

struct SessionDiagnosis {
  size_t session = 0;  // its place in the learner's sessions
  Diagnosis diagnosis;
  std::vector<const CatalogueEntry*> appeared;  // named here and in no session before
  // Named before, but not here, though this session gave it enough chances.
  std::vector<const CatalogueEntry*> vanished;
};

enum class Verdict {
  Current,    // the newest answers follow it
  Switching,  // the newest tests follow one of two or more errors, the other on other days
  Tendency,   // the newest answers follow it now and then
  Gone,       // named before; the newest answers that give it enough chances do not follow it
  Undecided,  // the answers do not decide: too few chances, a few that go against
              // an error named before, or some followed too few times to name it
};

struct EntryVerdict {
  Verdict verdict = Verdict::Undecided;
  // Current and tendency: the finding of the newest answers, which may name
  // several entries that predicted alike; switching: all the entries taking
  // turns; gone and undecided: the one entry.
  Finding finding;
  std::vector<Finding> alternating;  // switching: each error's finding, from its newest test
  size_t sessionsPooled = 0;         // how many of the newest sessions the evidence comes from
  int chances = 0;                   // the entry's chances in them, all its digits counted
  std::string lastSeen;              // the date of the last session whose answers named it; empty for none
};

struct Timeline {
  std::vector<SessionDiagnosis> sessions;  // those with answers, oldest first
  // Current, switching, tendencies, gone, undecided; the strongest first. Each
  // test's verdicts start from those of the test before: a verdict changes
  // only on evidence that outweighs what it rests on.
  std::vector<EntryVerdict> verdicts;
  // The undecided entries and the entries named together, with the errors the
  // pupil has now beside them, in the catalogue's order; and problems on
  // which they write different answers from each other and from the right one.
  std::vector<const CatalogueEntry*> checked;
  std::vector<Subtraction> checkProblems;
  int slips = 0;                // summed over the sessions' own diagnoses
  std::vector<FactMiss> facts;  // the same; the most missed first

  std::vector<const EntryVerdict*> withVerdict(Verdict verdict) const;
};

Timeline followOverTime(const std::vector<Session>& sessions, const Thresholds& thresholds = {});

// Current, switching or a tendency: an error the pupil has now, as the report
// names it (its class page, the learner's page, the record store's statements).
bool isNow(const EntryVerdict& verdict);
// The first entry of each error the pupil has now, the strongest first.
std::vector<const CatalogueEntry*> errorsNow(const Timeline& timeline);

// A short set of problems, within the drill's range, that gives each entry
// enough chances and on which every two of them (and the right procedure)
// write different answers somewhere.
std::vector<Subtraction> telling(const std::vector<const CatalogueEntry*>& entries, int chances);
