// The teacher's report for other programs: the same findings as the page, as JSON.
#pragma once

#include <string>

#include "teacher/class_report.h"

std::string reportJson(const ClassReport& report, const std::string& today, const Thresholds& thresholds);
