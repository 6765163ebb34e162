// Writing the teacher's report of a class folder to a file.
#pragma once

#include <string>
#include <vector>

#include "teacher/class_report.h"

struct ReportRequest {
  std::string folder = ".";  // the class folder
  std::string out;           // the file to write; "-" for standard output; empty for the default name
  bool json = false;
  Thresholds thresholds;
};

struct ReportOutcome {
  std::string written;  // where the report went: a file's name, or "-"
  std::string error;    // why no report was written, naming what and where
  // Learners' files left out of a report that was written, and files read only
  // in part, each naming its file.
  std::vector<std::string> unreadable, partlyRead;
};

// The file written when none is named, in the current folder.
std::string defaultReportName(bool json);

// Reads the class folder and writes the page (or the JSON). A file appears
// whole or not at all: it is written beside its name and put in its place, and
// only a regular file is ever replaced. A pipe or a device is written to
// directly when it is named as the output, standard output when "-" is. False
// when no report was written, the reason in `outcome.error`.
bool writeReport(const ReportRequest& request, ReportOutcome& outcome);
