// velkora report, run as a teacher runs it.
#include "teacher/report_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/scratch_directory.h"
#include "test_support/file_bytes.h"
#include "test_support/velkora_command.h"

namespace {

// Uses names relative to the current folder, so the tests construct their ScratchDirectory before
// calling it.
void makeClass(const std::string& folder) {
  std::filesystem::create_directory(folder);
  std::ofstream(folder + "/HDATA12", std::ios::binary) << std::string("2024-05-30\xFC\x02\x87\x02", 14);
  // A file that exists but holds no bytes: learner 3 is then listed among the empty learners, as
  // the JSON test checks.
  std::ofstream(folder + "/HDATA3", std::ios::binary) << "";
}

TEST(ReportCommand, WritesThePageOfTheClassFolder) {
  ScratchDirectory scratch;
  makeClass("class");
  const CommandRun run = runVelkora("report --data class --out page.html");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("page.html"), std::string::npos);
  const std::string page = readFile("page.html");
  // rfind from position 0 can match only at the start, so 0 means that the page begins with this
  // text.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("764−647"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("page.html.part"));

  // The class folder is the current folder by default, and so is the page.
  std::filesystem::current_path("class");
  EXPECT_EQ(runVelkora("report").status, 0);
  EXPECT_TRUE(std::filesystem::exists(defaultReportName(false)));
}

TEST(ReportCommand, WritesJsonToStandardOutput) {
  ScratchDirectory scratch;
  makeClass("class");
  const CommandRun run = runVelkora("report --json --data class --out -");
  EXPECT_EQ(run.status, 0) << run.output;
  // The output has to begin with the JSON itself: a message ahead of it would spoil it for a
  // program reading the stream.
  EXPECT_EQ(run.output.rfind("{\"made\":", 0), 0u) << run.output;
  EXPECT_NE(run.output.find(R"("empty_learners":["3"])"), std::string::npos) << run.output;
}

TEST(ReportCommand, SaysWhatWentWrong) {
  ScratchDirectory scratch;
  const CommandRun missing = runVelkora("report --data no-such-folder");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("no-such-folder"), std::string::npos);
  makeClass("class");
  // The folder does not exist, so creating the temporary file beside the target already fails,
  // before any of the report is written.
  const CommandRun unwritable = runVelkora("report --data class --out no/such/folder/page.html");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.output.find("cannot write"), std::string::npos) << unwritable.output;
  std::filesystem::create_directory("no-pupils");
  // The folder exists and has a file, but none that counts as a pupil's, readable or not;
  // writeReport refuses this instead of making an empty report.
  std::ofstream("no-pupils/notes.txt") << "not a pupil's file";
  const CommandRun empty = runVelkora("report --data no-pupils");
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.output.find("no pupil's files in the class folder 'no-pupils'"), std::string::npos) << empty.output;
  // Neither failed run without --out may leave a page: writeReport returns before it chooses an
  // output name.
  EXPECT_FALSE(std::filesystem::exists(defaultReportName(false)));
  // Status 2 tells a wrong command line from a report that failed, which gives 1.
  const CommandRun unknown = runVelkora("report --colour");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("Usage"), std::string::npos);
}

// The default report goes into the class folder, where every pupil's login
// may write: nothing put there under any name makes the report overwrite a
// teacher's file or a device, nor hangs it.
TEST(ReportCommand, NothingPlantedBesideTheReportIsWrittenThrough) {
  ScratchDirectory scratch;
  makeClass("class");
  std::ofstream("marks.txt") << "the teacher's marks";
  // Absolute, because a relative link target is resolved from the folder holding the link:
  // "marks.txt" planted in class would point to class/marks.txt.
  const std::string marks = std::filesystem::absolute("marks.txt");
  std::filesystem::current_path("class");
  const std::string page = defaultReportName(false);
  const struct {
    const char* what;
    void (*plant)(const std::string& marks, const std::string& page);
    bool written;
  } cases[] = {
      {"a link where the report is written first",
       [](const std::string& m, const std::string& p) { std::filesystem::create_symlink(m, p + ".part"); }, true},
      {"a link at the report's name",
       [](const std::string& m, const std::string& p) { std::filesystem::create_symlink(m, p); }, false},
      {"a pipe at the report's name", [](const std::string&, const std::string& p) { ::mkfifo(p.c_str(), 0666); },
       false},
      {"a folder at the report's name",
       [](const std::string&, const std::string& p) { std::filesystem::create_directory(p); }, false},
  };
  for (const auto& c : cases) {
    c.plant(marks, page);
    // symlink_status looks at the entry itself; status would follow a planted link and report the
    // type of marks.txt.
    const std::filesystem::file_type planted = std::filesystem::symlink_status(page).type();
    // Without --out the name counts as not given by the teacher, so writeTo refuses the pipe
    // before opening it. Opening it for writing would wait for a reader, and there is none.
    const CommandRun run = runVelkora("report");
    EXPECT_EQ(readFile(marks), "the teacher's marks") << c.what;
    if (c.written) {
      EXPECT_EQ(run.status, 0) << c.what << ": " << run.output;
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(page))) << c.what;
      EXPECT_EQ(readFile(page).rfind("<!DOCTYPE html>", 0), 0u) << c.what;
    } else {
      EXPECT_EQ(run.status, 1) << c.what << ": " << run.output;
      EXPECT_NE(run.output.find(page), std::string::npos) << c.what << ": " << run.output;
      EXPECT_NE(run.output.find("does not replace it"), std::string::npos) << c.what << ": " << run.output;
      EXPECT_EQ(std::filesystem::symlink_status(page).type(), planted) << c.what;
    }
    // createBeside starts its temporary names with a dot, and the iterator skips "." and "..", so
    // a dot name found here is a leftover.
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_NE(entry.path().filename().string()[0], '.') << c.what << ": left behind " << entry.path();
    // remove_all takes a file, a link, a pipe or a folder, accepts a missing name, and removes a
    // link without touching its target. The next case can then plant at the same name.
    std::filesystem::remove_all(page);
    std::filesystem::remove(page + ".part");
  }
}

// A pipe or a device that the teacher names is written to, and stays what it is.
TEST(ReportCommand, APipeOrADeviceNamedIsWrittenToDirectly) {
  ScratchDirectory scratch;
  makeClass("class");
  ASSERT_EQ(::mkfifo("pipe", 0666), 0);
  std::string received;
  // Opening a pipe blocks until its other end is opened too, so the reader needs its own thread
  // while this one waits for the command.
  std::thread reader([&] { received = readFile("pipe"); });
  const CommandRun run = runVelkora("report --data class --out pipe");
  // Joined before received is looked at, since the thread writes to it until it ends.
  reader.join();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(received.rfind("<!DOCTYPE html>", 0), 0u);
  // Still a pipe: writing beside it and renaming would have put a regular file in its place.
  EXPECT_EQ(std::filesystem::status("pipe").type(), std::filesystem::file_type::fifo);

  // Opening /dev/full succeeds and each write to it fails with ENOSPC, so this reaches the error
  // path of writeStream rather than that of the open.
  const CommandRun full = runVelkora("report --data class --out /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.output.find("cannot write the report to '/dev/full': No space left"), std::string::npos)
      << full.output;
  EXPECT_EQ(std::filesystem::status("/dev/full").type(), std::filesystem::file_type::character);

  // A link of another user's to a device is not followed (one of the system's, as /dev/stdout, is).
  std::filesystem::create_symlink("/dev/full", "planted.html");
  // lchown changes the link's own owner, where chown would follow it to the device. Without the
  // privilege to give files away the call fails and this case is skipped.
  if (::lchown("planted.html", 65534, 65534) == 0) {
    const CommandRun planted = runVelkora("report --data class --out planted.html");
    EXPECT_EQ(planted.status, 1);
    EXPECT_NE(planted.output.find("'planted.html' is a symbolic link"), std::string::npos) << planted.output;
  }

  std::ofstream("marks.txt") << "the teacher's marks";
  // This link belongs to the user running the command, so its owner is no obstacle; it is refused
  // because its target is a regular file, neither a pipe nor a character device.
  std::filesystem::create_symlink("marks.txt", "link.html");
  const CommandRun link = runVelkora("report --data class --out link.html");
  EXPECT_EQ(link.status, 1);
  EXPECT_NE(link.output.find("'link.html' is a symbolic link"), std::string::npos) << link.output;
  EXPECT_EQ(readFile("marks.txt"), "the teacher's marks");
}

// The system calls of one run of velkora, as strace sees them: `calls` traced,
// `inject` the ones made to fail with EIO (none when empty).
struct TracedRun {
  CommandRun run;
  std::vector<std::string> calls;  // "name(arguments) = result", in order
};

// Both lists are system call names separated by commas. The arguments go to the shell unquoted, so
// it splits them into words.
TracedRun traced(const std::string& arguments, const std::string& calls, const std::string& inject = "") {
  // The leak checker cannot run under ptrace; what is looked at here is the file.
  std::string command = "env ASAN_OPTIONS=detect_leaks=0 strace -qq -o trace.txt -e trace=" + calls;
  if (!inject.empty()) command += " -e inject=" + inject + ":error=EIO";
  const std::string shell = command + " '" + VELKORA_BINARY + "' " + arguments + " 2>&1";
  TracedRun traced;
  FILE* pipe = popen(shell.c_str(), "r");
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) traced.run.output += buffer;
  const int wait = pipe ? pclose(pipe) : -1;
  // If popen failed, wait is -1, which WIFEXITED does not take for a normal exit; the status is
  // then -1, as it is when the shell is killed by a signal.
  traced.run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  std::istringstream lines(readFile("trace.txt"));
  for (std::string line; std::getline(lines, line);) traced.calls.push_back(line);
  std::filesystem::remove("trace.txt");
  return traced;
}

// The report reaches the disk before it takes its name, so that a power cut
// leaves the old report or the new one, never an empty file; and a rename that
// fails leaves no temporary file in the class folder.
TEST(ReportCommand, TheReportIsSyncedBeforeItsRenameAndNothingStaysWhenItFails) {
  ScratchDirectory scratch;
  makeClass("class");
  // Which of these calls a library function ends in depends on the C library and the processor, so
  // the variants are traced together.
  const std::string calls = "openat,fsync,fdatasync,rename,renameat,renameat2";
  const TracedRun good = traced("report --data class --out page.html", calls);
  ASSERT_EQ(good.run.status, 0) << good.run.output;
  std::string partFd;
  bool synced = false, renamed = false;
  for (const std::string& call : good.calls) {
    // A line such as openat(AT_FDCWD, "./.page.html.0012abcd.part", ...) = 5 yields "5", the text
    // after the last "= ".
    if (call.find("openat(") == 0 && call.find(".part\"") != std::string::npos)
      partFd = call.substr(call.rfind("= ") + 2);
    // "sync(5)" matches both fsync(5) and fdatasync(5), and the descriptor ties the sync to the
    // temporary file rather than to some other one.
    synced = synced || (!partFd.empty() && call.find("sync(" + partFd + ")") != std::string::npos);
    if (call.find("rename") == 0 && call.find("page.html\"") != std::string::npos) {
      renamed = true;
      // The calls are walked in the order they were made, so synced is true here only if the sync
      // came before this rename.
      EXPECT_TRUE(synced) << "renamed before it was synced: " << testing::PrintToString(good.calls);
    }
  }
  // Without this check a run that never renamed would pass, as the expectation inside the loop
  // would not be reached.
  EXPECT_TRUE(renamed) << testing::PrintToString(good.calls);
  EXPECT_NE(readFile("page.html").find("764−647"), std::string::npos);

  // Only the renames fail; creating, writing and syncing the temporary file still succeed, so the
  // run ends in the last cleanup of writeWhole.
  const TracedRun failed = traced("report --data class --out failed.html", calls, "rename,renameat,renameat2");
  EXPECT_EQ(failed.run.status, 1) << failed.run.output;
  // The reason must be that of the rename: writeWhole saves errno before unlink can change it.
  EXPECT_NE(failed.run.output.find("cannot write the report to 'failed.html': Input/output error"), std::string::npos)
      << failed.run.output;
  EXPECT_FALSE(std::filesystem::exists("failed.html"));
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".failed.html."), std::string::npos)
        << "left behind " << entry.path();
}

TEST(ReportCommand, AFullStandardOutputIsToldAsSuch) {
  ScratchDirectory scratch;
  makeClass("class");
  // writeReport runs inside the test process here, so the real standard output is kept aside to be
  // put back.
  const int saved = ::dup(STDOUT_FILENO);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ::dup2(full, STDOUT_FILENO);
  ReportRequest request;
  request.folder = "class";
  request.out = "-";
  ReportOutcome outcome;
  // Nothing is checked until standard output is restored, since a failure message printed now
  // would go to /dev/full and be lost.
  const bool written = writeReport(request, outcome);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(full);
  EXPECT_FALSE(written);
  EXPECT_NE(outcome.error.find("standard output: No space left"), std::string::npos) << outcome.error;
}

// Without --data the report reads the folder the drill writes: the setting
// class-folder; --open hands the page to the desktop's browser.
TEST(ReportCommand, ReadsTheClassFolderOfTheSettingAndOpensThePage) {
  ScratchDirectory scratch;
  // The settings file and the script below hold this absolute path, so they do not depend on the
  // folder they are read or run from.
  const std::string here = std::filesystem::current_path().string();
  makeClass("class-4b");
  std::filesystem::create_directories("config/velkora");
  std::ofstream("config/velkora/settings.conf") << "class-folder = " << here << "/class-4b\n";
  std::filesystem::create_directory("bin");
  // Stands in for the desktop's opener: it records its first argument in a file instead of
  // starting a browser.
  std::ofstream("bin/xdg-open") << "#!/bin/sh\necho \"$1\" > '" << here << "/opened'\n";
  std::filesystem::permissions("bin/xdg-open", std::filesystem::perms::owner_all);
  // The configuration variables keep the user's and the system's own settings out of the test, and
  // bin comes first in PATH so that the script is found before a real xdg-open.
  const std::string environment =
      "env XDG_CONFIG_HOME='" + here + "/config' XDG_CONFIG_DIRS=/nonexistent PATH='" + here + "/bin':\"$PATH\" ";
  // runVelkora puts the program's path first; env goes before it through the shell.
  const std::string command = environment + "'" + VELKORA_BINARY + "' report --open 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[256];
  std::string output;
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << output;
  // The page lands in the current folder, not in class-4b, although the pupils' files were read
  // from there.
  EXPECT_NE(readFile(defaultReportName(false)).find("764−647"), std::string::npos);
  // The opener gets the name just as the report was written, relative; the newline comes from
  // echo.
  EXPECT_EQ(readFile("opened"), defaultReportName(false) + "\n");
}

}  // namespace
