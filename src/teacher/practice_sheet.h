// A practice sheet for one pupil (練習プリント): problems of the kinds on which
// the pupil's current errors go wrong, written as 筆算 with the columns
// aligned, one worked example with its borrow marks (補助数字), and an answer
// key on a page of its own. The same pupil on the same day gets the same sheet.
#pragma once

#include <string>
#include <vector>

#include "teacher/catalogue.h"

constexpr int PracticeProblems = 12;

struct PracticeSheet {
  std::vector<Subtraction> problems;
  Subtraction worked;  // the example worked out at the top
};

// `aims`: the errors to practise, the strongest first (at least one).
PracticeSheet practiceSheet(const std::string& learner, const std::string& day,
                            const std::vector<const CatalogueEntry*>& aims);

// One problem as 筆算: the minuend over the subtrahend with its minus sign, a
// rule, and beneath it the answer when `answer` is set (an empty row else).
std::string columnProblemHtml(const Subtraction& problem, bool answer);
// The same worked out, with the borrow marks above the minuend.
std::string workedProblemHtml(const Subtraction& problem);
// What the pupil is told beside the worked example, in words that fit it: how
// to borrow, how to borrow across a tens 0, or that nothing is borrowed.
std::string workedWords(const Subtraction& problem);

// The style of the blocks above, for the report's page.
extern const char* const ColumnProblemStyle;
