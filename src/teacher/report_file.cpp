#include "teacher/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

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

std::string quoted(const std::string& path) { return "'" + path + "'"; }

bool writeAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Standard output, a pipe or a device: written as it is, for whoever reads it.
bool writeStream(int fd, const std::string& where, const std::string& content, std::string& error) {
  if (writeAll(fd, content)) return true;
  error = "cannot write the report to " + where + ": " + std::strerror(errno);
  return false;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file of a name nobody has yet, beside `path`: opened exclusively and
// without following a link, so that nothing planted there under any name
// receives the report.
int createBeside(const std::string& path, std::string& temporary) {
  std::random_device entropy;
  const std::string stem = folderOf(path) + "/." + fileNameOf(path) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", entropy());
    temporary = stem + suffix + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes beside the target and renames, so that a reader never sees half a report.
bool writeWhole(const std::string& path, const std::string& content, std::string& error) {
  std::string temporary;
  const int fd = createBeside(path, temporary);
  if (fd < 0) {
    error = "cannot write the report beside " + quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  bool written = writeAll(fd, content) && ::fsync(fd) == 0;
  int failure = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    failure = errno;
  }
  if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (written) failure = errno;
  ::unlink(temporary.c_str());
  error = "cannot write the report to " + quoted(path) + ": " + std::strerror(failure);
  return false;
}

// Where the report goes. Only a regular file (or no file) is replaced; what
// stands at a name the teacher gave is written to directly when it is a pipe or
// a device (through a link only of the teacher's or the system's, such as
// /dev/stdout), and refused otherwise; at the default name it is always
// refused, since in a class folder anyone may have put it there.
bool writeTo(const std::string& path, bool named, const std::string& content, std::string& error) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0 || S_ISREG(entry.st_mode)) return writeWhole(path, content, error);
  const bool trusted = !S_ISLNK(entry.st_mode) || entry.st_uid == ::geteuid() || entry.st_uid == 0;
  struct stat target {};
  const bool stream =
      named && trusted && ::stat(path.c_str(), &target) == 0 && (S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode));
  if (!stream) {
    error = quoted(path) + " is " +
            (S_ISDIR(entry.st_mode)   ? "a folder"
             : S_ISLNK(entry.st_mode) ? "a symbolic link"
                                      : "not a regular file") +
            ", so the report does not replace it; name another file with --out";
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write the report to " + quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  const bool written = writeStream(fd, quoted(path), content, error);
  ::close(fd);
  return written;
}

}  // namespace

std::string defaultReportName(bool json) { return json ? "velkora-report.json" : "velkora-report.html"; }

bool writeReport(const ReportRequest& request, ReportOutcome& outcome) {
  struct stat folder {};
  const bool found = ::stat(request.folder.c_str(), &folder) == 0;
  if (!found || !S_ISDIR(folder.st_mode)) {
    outcome.error = "the class folder " + quoted(request.folder) +
                    " cannot be read: " + (found ? std::string("it is not a folder") : std::strerror(errno));
    return false;
  }
  const ClassReport report = readClassFolder(request.folder, request.thresholds);
  if (!report.folderProblem.empty()) {
    outcome.error = "the class folder " + quoted(request.folder) + " cannot be read: " + report.folderProblem;
    return false;
  }
  outcome.unreadable = report.unreadable;
  outcome.partlyRead = report.partlyRead;
  // Most likely the wrong folder (a server not mounted, a setting not made): an
  // empty report would look like a class that did nothing.
  if (report.learners.empty() && report.emptyLearners.empty() && report.unreadable.empty()) {
    outcome.error = "クラスのフォルダ " + request.folder +
                    " に児童のファイルがありません (no pupil's files in the class folder " + quoted(request.folder) +
                    ")";
    return false;
  }
  const std::string today = localDate();
  const std::string content = request.json ? reportJson(report, today, request.thresholds) : reportHtml(report, today);
  outcome.written = request.out.empty() ? defaultReportName(request.json) : request.out;
  if (outcome.written == "-") return writeStream(STDOUT_FILENO, "standard output", content, outcome.error);
  return writeTo(outcome.written, !request.out.empty(), content, outcome.error);
}
