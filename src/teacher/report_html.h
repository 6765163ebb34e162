// The teacher's report as one self-contained HTML page in Japanese: the class
// table, then a page per learner (scores over time, wrong digits by column and
// kind of problem, the errors named with their evidence, the facts missed).
// No script, no network; it prints on A4.
#pragma once

#include <string>

#include "teacher/class_report.h"

// `today` ("YYYY-MM-DD") is printed as the day the report was made.
std::string reportHtml(const ClassReport& report, const std::string& today);
