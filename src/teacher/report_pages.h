// The parts of the report's page: the class page, a learner's page and the
// practice sheet, with what they share. For report_html.cpp and its parts.
#pragma once

#include <string>
#include <vector>

#include "teacher/class_report.h"

namespace report_pages {

std::string number(int n);
std::string percentText(int part, int whole);
std::string learnerName(const std::string& name, const std::string& registerName = "");
// Anchors and print classes of the learner at `index` in the class.
std::string anchor(size_t index);
std::string ofLearner(size_t index);
// The short labels of the entries, joined with または.
std::string labels(const std::vector<const CatalogueEntry*>& entries);
// The tests that ended with a score, in the order they were taken.
std::vector<const Session*> scoredTests(const LearnerReport& learner);
// The newest test begun, however it ended; none before the first.
const Session* newestTest(const LearnerReport& learner);
// The error now in a few words, as the class page and table name it.
std::string nowText(const EntryVerdict& verdict);

void classPage(std::string& out, const ClassReport& report, const std::string& today);
void learnerPage(std::string& out, const LearnerReport& learner, size_t index);
void practiceSheetPages(std::string& out, const LearnerReport& learner, size_t index, const std::string& today);

}  // namespace report_pages
