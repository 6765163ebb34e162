// The teacher's report over a class folder written by anyone: any bytes as a
// learner's answer log and as the wrong-answer files beside it (the full name
// and the old disks' folded one), read from the files as the report reads
// them, then the page and the JSON made.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "teacher/class_report.h"
#include "teacher/report_html.h"
#include "teacher/report_json.h"

namespace {

void writeFile(const std::string& name, const char* bytes, size_t size) {
  std::ofstream(name, std::ios::binary).write(bytes, static_cast<std::streamsize>(size));
}

// A folder of the fuzzer's own, made the current one once.
void enterFolder() {
  static const bool entered = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "velkora-report-fuzz-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    std::filesystem::current_path(folder);
    return true;
  }();
  (void)entered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enterFolder();
  const auto* bytes = reinterpret_cast<const char*>(data);
  // The log is the whole input; the wrong-answer files its first and second halves.
  writeFile("HLOGTARO1.csv", bytes, size);
  writeFile("HDATATARO1", bytes, size / 2);
  writeFile("HDATATAR.O1", bytes + size / 2, size - size / 2);
  const ClassReport report = readClassFolder(".");
  // Regular files within every bound are read whole.
  if (!report.folderProblem.empty() || !report.unreadable.empty() || !report.partlyRead.empty()) __builtin_trap();
  if (report.learners.size() + report.emptyLearners.size() != 2) __builtin_trap();
  const std::string html = reportHtml(report, "2024-06-05");
  const std::string json = reportJson(report, "2024-06-05", {});
  if (html.find("<script") != std::string::npos || json.empty() || json.front() != '{') __builtin_trap();
  return 0;
}
