// The diagnosis of one learner from the first digit typed in each column:
// which catalogued errors explain the wrong digits, with their evidence; the
// wrong digits no error explains (slips); and the borrow facts missed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "teacher/catalogue.h"
#include "teacher/learner_files.h"

// When an entry is named: at least `minHits` first digits as it predicts, and
// at least `minShare` of the digits where its prediction differs from the
// right one (its opportunities). One followed on at least `tendencyShare` but
// less than `minShare` of them is a tendency: the pupil does it now and then.
struct Thresholds {
  int minHits = 3;
  double minShare = 2.0 / 3.0;
  double tendencyShare = 1.0 / 3.0;
};

struct Evidence {
  Subtraction problem;
  int column = 0;  // 0 ones, 1 tens, 2 hundreds
  int written = 0;
  int expected = 0;
  std::string date;
  Digits answer{};  // the first digits of the whole problem, as on paper
};

struct Finding {
  // One entry, or several that predicted alike on every problem seen so far.
  std::vector<const CatalogueEntry*> entries;
  int hits = 0;
  int opportunities = 0;
  bool tendency = false;           // followed on fewer than `minShare` of its opportunities
  std::vector<Evidence> examples;  // the latest first
  // For several entries: a problem on which they write different digits.
  std::optional<Subtraction> separating;
};

struct FactMiss {
  int top = 0, bottom = 0;  // such as 13 and 7
  int misses = 0;
};

struct Diagnosis {
  std::vector<Finding> findings;  // the strongest first
  int digitsSeen = 0;             // first digits typed
  int wrongDigits = 0;            // of which wrong
  int slips = 0;                  // wrong, and explained by no finding
  std::vector<FactMiss> facts;    // the most missed first
  // By catalogue entry, its evidence apart from the findings: its hits and
  // opportunities on the digits where no named entry predicts the same. For
  // an entry not named, what speaks for and against it.
  struct Rest {
    int hits = 0, opportunities = 0;
    int right = 0;  // of the opportunities, written right
  };
  std::vector<Rest> rest;
  // First digits by kind of problem and column: typed, and wrong.
  std::array<std::array<int, 3>, ProblemKindCount> seenByKind{}, wrongByKind{};
};

// `known`: errors the pupil is known to follow, named first where the answers
// give too few chances to tell them from a rival for the same digits.
Diagnosis diagnose(const std::vector<ProblemAnswer>& answers, const Thresholds& thresholds = {},
                   const std::vector<const CatalogueEntry*>& known = {});
