// Writing the teacher's report of a class folder to a file.
#pragma once

#include <string>

#include "teacher/class_report.h"

struct ReportRequest {
  std::string folder = ".";  // the class folder
  std::string out;           // the file to write; "-" for standard output; empty for the default name
  bool json = false;
  Thresholds thresholds;
};

// The file written when none is named, in the current folder.
std::string defaultReportName(bool json);

// Reads the class folder and writes the page (or the JSON). The file appears
// whole or not at all. On failure returns false with the reason in `error`.
bool writeReport(const ReportRequest& request, std::string& written, std::string& error);
