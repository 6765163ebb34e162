#include "teacher/report_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "teacher/report_html.h"
#include "teacher/report_json.h"

namespace {

std::string localDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Writes beside the target and renames, so that a reader never sees half a report.
bool writeWhole(const std::string& path, const std::string& content, std::string& error) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) {
      error = "cannot write '" + temporary + "': " + std::strerror(errno);
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string defaultReportName(bool json) { return json ? "velkora-report.json" : "velkora-report.html"; }

bool writeReport(const ReportRequest& request, std::string& written, std::string& error) {
  std::error_code status;
  if (!std::filesystem::is_directory(request.folder, status)) {
    error = "the class folder '" + request.folder + "' cannot be read";
    return false;
  }
  const ClassReport report = readClassFolder(request.folder, request.thresholds);
  const std::string today = localDate();
  const std::string content = request.json ? reportJson(report, today, request.thresholds) : reportHtml(report, today);
  written = request.out.empty() ? defaultReportName(request.json) : request.out;
  if (written == "-") {
    std::cout << content << std::flush;
    return static_cast<bool>(std::cout);
  }
  return writeWhole(written, content, error);
}
