#include "machine/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/scratch_directory.h"
#include "machine/machine.h"
#include "machine/services_reset_inside.h"

using namespace machine;

namespace {

using Bytes = std::vector<unsigned char>;

// A lock taken by another open of the file, as another program takes it.
bool tryLock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The file opened and locked as another program holds it; -1 when it could not be.
int holdElsewhere(const char* name) {
  const int fd = ::open(name, O_RDWR);
  if (fd >= 0 && !tryLock(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() { startMachine(host); }
  ~FilesTest() override { resetFiles(); }

  static Bytes fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void writeFile(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Bytes 0, 1, 2, ... of the given count.
  static Bytes counting(size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i);
    return bytes;
  }
  static RecordBuffer record(unsigned char fill) {
    RecordBuffer buffer;
    buffer.fill(fill);
    return buffer;
  }
  static std::string errorOf(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const RuntimeError& error) {
      return error.what();
    }
    return "no error";
  }

  // In the child: becomes nobody when the tests run as the superuser, then runs `body`.
  static std::string runDropped(bool superuser, uid_t uid, gid_t gid, const std::function<std::string()>& body) {
    if (superuser && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
      return std::string("cannot become nobody: ") + std::strerror(errno);
    if (::geteuid() == 0) return "still the superuser";
    try {
      return body();
    } catch (const RuntimeError& error) {
      return std::string("stopped: ") + error.what();
    }
  }

  // Runs `body` in a child process as a user whom file permissions stop: as
  // it is when the tests run as an ordinary user, as nobody when they run as
  // the superuser, whom no permission stops. The child is given the scratch
  // folder and reports what `body` returns, or why it could not run it.
  static std::string asUnprivilegedUser(const std::function<std::string()>& body) {
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    const bool superuser = ::geteuid() == 0;
    if (superuser && ::chown(".", uid, gid) != 0) return "cannot hand the folder over";
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child";
    if (child == 0) {
      ::close(ends[0]);
      const std::string report = runDropped(superuser, uid, gid, body);
      for (size_t done = 0; done < report.size();) {
        const ssize_t n = ::write(ends[1], report.data() + done, report.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::_exit(0);
    }
    ::close(ends[1]);
    std::string report;
    char chunk[256];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (the child failed)";
    return report;
  }

  ScratchDirectory scratch;
  HeadlessHost host;
};

TEST_F(FilesTest, OpenCreatesAnEmptyFile) {
  EXPECT_FALSE(fileExists("HDATA"_sj));
  openChannel(1, "HDATA"_sj);
  EXPECT_TRUE(fileExists("HDATA"_sj));
  EXPECT_EQ(channelLength(1), 0);
  closeChannel(1);
  EXPECT_TRUE(std::filesystem::is_regular_file("HDATA"));
  EXPECT_EQ(std::filesystem::file_size("HDATA"), 0u);
}

TEST_F(FilesTest, RecordsAreWrittenAndReadByNumber) {
  openChannel(2, "BAIKAI"_sj);
  channelBuffer(2) = record('a');
  writeRecord(2, 1);
  channelBuffer(2) = record('b');
  writeRecord(2, 2);
  channelBuffer(2) = record('c');
  writeRecord(2, 1);  // rewritten in place
  closeChannel(2);

  openChannel(2, "BAIKAI"_sj);
  EXPECT_EQ(channelLength(2), 28);
  readRecord(2, 2);
  EXPECT_EQ(channelBuffer(2), record('b'));
  readRecord(2, 1);
  EXPECT_EQ(channelBuffer(2), record('c'));
}

// A record is on the disk when the write returns: the file is flushed, and for
// a file this open made, the folder that now names it.
TEST_F(FilesTest, EveryRecordWrittenIsFlushedAndANewFilesFolderToo) {
  struct Step {
    const char* name;
    bool exists;  // before the open
    int records;  // written before the close
  };
  const Step steps[] = {{"HDATA", false, 2}, {"HDATA", true, 1}, {"BAIKAI", false, 0}, {"BAIKAI", true, 3}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.name) + (step.exists ? " again" : " new"));
    const DiskFlushes before = diskFlushes();
    openChannel(2, Text::fromBytes(step.name));
    for (int k = 1; k <= step.records; ++k) {
      channelBuffer(2) = record(static_cast<unsigned char>(k));
      writeRecord(2, k);
      EXPECT_EQ(diskFlushes().files, before.files + k);
      EXPECT_EQ(diskFlushes().folders, before.folders + (step.exists ? 0 : 1));
    }
    closeChannel(2);
    EXPECT_EQ(diskFlushes().files, before.files + step.records);
  }
}

TEST_F(FilesTest, ThirtyByteFileCountsTwoRecordsAndRecordThreeCoversBytes28To41) {
  writeFile("HDATA12", counting(30));
  openChannel(1, "HDATA12"_sj);
  EXPECT_EQ(channelLength(1) / RecordLength, 2);
  channelBuffer(1) = record(0xEE);
  writeRecord(1, 3);
  EXPECT_EQ(channelLength(1), 42);
  closeChannel(1);

  Bytes expected = counting(28);
  expected.insert(expected.end(), RecordLength, 0xEE);
  EXPECT_EQ(fileBytes("HDATA12"), expected);
}

TEST_F(FilesTest, WritePastTheEndGrowsTheFileWithZeros) {
  openChannel(2, "BAIKAI"_sj);
  channelBuffer(2) = record(7);
  writeRecord(2, 4);
  closeChannel(2);
  Bytes expected(3 * RecordLength, 0);
  expected.insert(expected.end(), RecordLength, 7);
  EXPECT_EQ(fileBytes("BAIKAI"), expected);
}

TEST_F(FilesTest, ReadPastTheEndGivesZeros) {
  writeFile("HDATA", counting(30));
  openChannel(1, "HDATA"_sj);
  channelBuffer(1) = record(0xFF);
  readRecord(1, 3);  // the two bytes of the partial record, then nothing
  RecordBuffer partial{};
  partial[0] = 28;
  partial[1] = 29;
  EXPECT_EQ(channelBuffer(1), partial);
  channelBuffer(1) = record(0xFF);
  readRecord(1, 100);
  EXPECT_EQ(channelBuffer(1), RecordBuffer{});
  EXPECT_EQ(channelLength(1), 30);  // reading never grows a file
}

TEST_F(FilesTest, BadRecordNumbersAreRefused) {
  openChannel(1, "HDATA"_sj);
  EXPECT_EQ(errorOf([] { readRecord(1, 0); }), RuntimeMessage::BadRecordNumber);
  EXPECT_EQ(errorOf([] { readRecord(1, -5); }), RuntimeMessage::BadRecordNumber);
  EXPECT_EQ(errorOf([] { writeRecord(1, 0); }), RuntimeMessage::BadRecordNumber);
  // A record whose end lies past what a 32-bit length can tell.
  EXPECT_EQ(errorOf([] { writeRecord(1, INT32_MAX / RecordLength + 1); }), RuntimeMessage::BadRecordNumber);
  EXPECT_EQ(channelLength(1), 0);
}

TEST_F(FilesTest, ChannelMisuseIsAnError) {
  EXPECT_EQ(errorOf([] { openChannel(0, "A"_sj); }), RuntimeMessage::BadFileNumber);
  EXPECT_EQ(errorOf([] { openChannel(3, "A"_sj); }), RuntimeMessage::BadFileNumber);
  EXPECT_EQ(errorOf([] { channelLength(1); }), RuntimeMessage::BadFileNumber);
  EXPECT_EQ(errorOf([] { readRecord(2, 1); }), RuntimeMessage::BadFileNumber);
  EXPECT_EQ(errorOf([] { writeRecord(2, 1); }), RuntimeMessage::BadFileNumber);
  closeChannel(1);  // closing a closed channel does nothing

  openChannel(1, "HDATA"_sj);
  EXPECT_EQ(errorOf([] { openChannel(1, "BAIKAI"_sj); }), RuntimeMessage::FileAlreadyOpen);
  EXPECT_EQ(errorOf([] { openChannel(2, "HDATA"_sj); }), RuntimeMessage::FileAlreadyOpen);
  EXPECT_EQ(errorOf([] { deleteFile("HDATA"_sj); }), RuntimeMessage::FileAlreadyOpen);
  EXPECT_TRUE(fileExists("HDATA"_sj));
  EXPECT_EQ(errorOf([] { channelLength(2); }), RuntimeMessage::BadFileNumber);  // the refused open left it closed
}

TEST_F(FilesTest, NamesThatCannotBeFileNamesAreRefused) {
  const std::string_view cases[] = {
      "",          ".", "..", "A/B", "../HDATA", "A\\B", "HD\tATA", "HDATA\n", std::string_view("HD\0TA", 5), "A\x7F",
      "HDATA\x82",  // a lead byte with no second byte
  };
  for (const std::string_view bytes : cases) {
    SCOPED_TRACE(std::string(bytes));
    const Text name = Text::fromBytes(bytes);
    EXPECT_EQ(errorOf([&] { openChannel(1, name); }), RuntimeMessage::BadFileName);
    EXPECT_EQ(errorOf([&] { deleteFile(name); }), RuntimeMessage::BadFileName);
    EXPECT_FALSE(fileExists(name));
  }
  EXPECT_TRUE(std::filesystem::is_empty("."));
  EXPECT_FALSE(fileExists(".."_sj));  // a folder is no file
}

TEST_F(FilesTest, JapaneseNamesReachTheDiskInUtf8) {
  // ソ and 表 have 0x5C, the byte of the backslash, as their second byte.
  const char* const cases[] = {"HDATAたろう", "HDATAﾀﾛｳ", "HDATAソウタ", "BAIKAI表", "HDATA山田　花子"};
  for (const char* utf8 : cases) {
    SCOPED_TRACE(utf8);
    const Text name = utf8ToSjis(utf8);
    openChannel(1, name);
    channelBuffer(1) = record('x');
    writeRecord(1, 1);
    closeChannel(1);
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::u8path(utf8)), 14u);
    EXPECT_TRUE(fileExists(name));
  }
}

TEST_F(FilesTest, DeleteRemovesTheFileAndAMissingFileIsAnError) {
  writeFile("BAIKAI12", counting(14));
  deleteFile("BAIKAI12"_sj);
  EXPECT_FALSE(std::filesystem::exists("BAIKAI12"));
  EXPECT_EQ(errorOf([] { deleteFile("BAIKAI12"_sj); }), RuntimeMessage::FileNotFound);
  std::filesystem::create_directory("HDATA");
  EXPECT_EQ(errorOf([] { deleteFile("HDATA"_sj); }), RuntimeMessage::FileAccess);
  EXPECT_TRUE(std::filesystem::is_directory("HDATA"));
}

TEST_F(FilesTest, OpenFileIsLockedUntilClosed) {
  openChannel(1, "HDATA"_sj);
  const int other = ::open("HDATA", O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_FALSE(tryLock(other));
  closeChannel(1);
  EXPECT_TRUE(tryLock(other));
  ::close(other);
}

// Another program's lock is waited for on real time, whatever the host's clock
// does (the headless host's stands still), and given up after the limit.
TEST_F(FilesTest, FileHeldElsewhereIsWaitedForThenReported) {
  writeFile("HDATA", counting(14));
  const int other = holdElsewhere("HDATA");
  ASSERT_GE(other, 0);
  setLockWaitLimit(200);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(errorOf([] { openChannel(1, "HDATA"_sj); }), RuntimeMessage::FileInUse);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(nowSeconds(), 0);
  EXPECT_EQ(errorOf([] { channelLength(1); }), RuntimeMessage::BadFileNumber);

  // Let go while it waits: the open goes through.
  setLockWaitLimit(10000);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(other);
  });
  openChannel(1, "HDATA"_sj);
  release.join();
  EXPECT_EQ(channelLength(1), 14);
}

// Another PC of the classroom may hold a learner's file on the file server for
// a while: a started machine waits for it ten seconds, whatever wait it had
// before.
TEST_F(FilesTest, AStartedMachineWaitsSecondsForAFileHeldElsewhere) {
  writeFile("HDATA", counting(14));
  setLockWaitLimit(100);
  startMachine(host);
  const int other = holdElsewhere("HDATA");
  ASSERT_GE(other, 0);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::close(other);
  });
  EXPECT_EQ(errorOf([] { openChannel(1, "HDATA"_sj); }), "no error");
  release.join();
}

// The holder put a new file in its place before it let go, as a re-presentation
// does at its end: the waiting open takes the new file, so nothing written
// after is lost with the old one.
TEST_F(FilesTest, AFileReplacedWhileWaitedForIsOpenedAgain) {
  writeFile("HDATA", counting(14));
  const int other = holdElsewhere("HDATA");
  ASSERT_GE(other, 0);
  std::thread replace([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    writeFile(".new", counting(28));
    ::rename(".new", "HDATA");
    ::close(other);
  });
  openChannel(1, "HDATA"_sj);
  replace.join();
  EXPECT_EQ(channelLength(1), 28);
}

// Whoever can write to the folder could point a learner's file anywhere with a
// link: a link is neither opened nor removed, and its target stays as it was.
TEST_F(FilesTest, ASymbolicLinkIsNeverFollowed) {
  writeFile("elsewhere", counting(14));
  ASSERT_EQ(::symlink("elsewhere", "HDATA"), 0);
  ASSERT_EQ(::symlink("nowhere", "BAIKAI"), 0);
  EXPECT_TRUE(fileExists("HDATA"_sj));
  EXPECT_TRUE(fileExists("BAIKAI"_sj));
  EXPECT_EQ(errorOf([] { openChannel(1, "HDATA"_sj); }), RuntimeMessage::FileAccess);
  EXPECT_EQ(errorOf([] { openChannel(2, "BAIKAI"_sj); }), RuntimeMessage::FileAccess);
  EXPECT_EQ(errorOf([] { (void)openExistingChannel(1, "HDATA"_sj); }), RuntimeMessage::FileAccess);
  EXPECT_EQ(errorOf([] { deleteFile("HDATA"_sj); }), RuntimeMessage::FileAccess);
  EXPECT_EQ(errorOf([] { FileReplacement replacement("HDATA"_sj); }), "no error");
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
  EXPECT_EQ(fileBytes("elsewhere"), counting(14));
  EXPECT_TRUE(std::filesystem::is_symlink("HDATA"));
}

TEST_F(FilesTest, OpeningAnExistingFileNeverCreatesOne) {
  EXPECT_FALSE(openExistingChannel(2, "BAIKAI"_sj));
  EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
  EXPECT_EQ(errorOf([] { channelLength(2); }), RuntimeMessage::BadFileNumber);
  writeFile("BAIKAI", counting(28));
  ASSERT_TRUE(openExistingChannel(2, "BAIKAI"_sj));
  EXPECT_EQ(channelLength(2), 28);
}

// Records in bulk: whole records only, fewer where the file ends; on the disk
// after the flush.
TEST_F(FilesTest, RecordsAreReadAndWrittenInBulk) {
  const Bytes bytes = counting(3 * RecordLength + 5);
  writeFile("HDATA", bytes);
  openChannel(1, "HDATA"_sj);
  EXPECT_EQ(readRecords(1, 2, 5), Bytes(bytes.begin() + RecordLength, bytes.begin() + 3 * RecordLength));
  EXPECT_TRUE(readRecords(1, 4, 1).empty());  // the five bytes after record 3 are no record
  EXPECT_EQ(readRecords(1, 1, 0), Bytes{});

  const Bytes two(2 * RecordLength, 0xAB);
  writeRecords(1, 4, two.data(), 2);
  flushChannel(1);
  EXPECT_EQ(channelLength(1), 5 * RecordLength);
  EXPECT_EQ(readRecords(1, 4, 9), two);
  EXPECT_EQ(errorOf([&] { writeRecords(1, INT32_MAX / RecordLength, two.data(), 2); }),
            RuntimeMessage::BadRecordNumber);
}

// The new records take the file's place at once; until then, and without the
// commit, the file holds its old ones; with none, the file is gone.
TEST_F(FilesTest, AReplacementTakesTheFilesPlaceAtOneStroke) {
  writeFile("HDATA", counting(28));
  writeFile(".HDATA.new", counting(3));  // left by a replacement a crash cut short
  const Bytes three(3 * RecordLength, 7);
  {
    FileReplacement replacement("HDATA"_sj);
    replacement.write(three.data(), 2);
    replacement.write(three.data(), 1);
    EXPECT_EQ(fileBytes("HDATA"), counting(28));
    replacement.commit();
  }
  EXPECT_EQ(fileBytes("HDATA"), three);
  {
    FileReplacement abandoned("HDATA"_sj);
    abandoned.write(three.data(), 1);
  }
  EXPECT_EQ(fileBytes("HDATA"), three);
  {
    FileReplacement emptied("HDATA"_sj);
    emptied.commit();
  }
  EXPECT_FALSE(std::filesystem::exists("HDATA"));
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

// A class folder shared by several users: the new file may be written by
// whoever could write the old one.
TEST_F(FilesTest, AReplacementKeepsTheFilesPermissions) {
  writeFile("HDATA", counting(28));
  ASSERT_EQ(::chmod("HDATA", 0664), 0);
  FileReplacement replacement("HDATA"_sj);
  replacement.write(counting(14).data(), 1);
  replacement.commit();
  struct stat status {};
  ASSERT_EQ(::stat("HDATA", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0664u);
}

TEST_F(FilesTest, ShortWriteIsNeverSuccess) {
  // A file size limit lets the second record be written only in part.
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  openChannel(1, "HDATA"_sj);
  writeRecord(1, 1);
  struct rlimit limit = previous;
  limit.rlim_cur = 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string message = errorOf([] { writeRecord(1, 2); });
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(message, RuntimeMessage::DiskFull);
  EXPECT_EQ(channelLength(1) / RecordLength, 1);  // the partial record is no record
}

TEST_F(FilesTest, WriteProtectedFileCanBeReadButNotWritten) {
  writeFile("HDATA", counting(14));
  ::chmod("HDATA", 0444);
  const std::string report = asUnprivilegedUser([] {
    openChannel(1, "HDATA"_sj);
    readRecord(1, 1);
    return std::to_string(channelBuffer(1)[13]) + " " + errorOf([] { writeRecord(1, 2); });
  });
  // Another login's file is named with its owner; one's own has the run time's message.
  const std::string refusal = ::geteuid() == 0
                                  ? "HDATA は root のファイルで、このログイン (nobody) からは書き込めません"
                                  : RuntimeMessage::FileAccess;
  EXPECT_EQ(report, "13 " + refusal);
  EXPECT_EQ(fileBytes("HDATA"), counting(14));
}

TEST_F(FilesTest, ReadOnlyFolderRefusesANewFile) {
  ::chmod(".", 0555);
  const std::string report = asUnprivilegedUser([] { return errorOf([] { openChannel(1, "HDATA"_sj); }); });
  ::chmod(".", 0755);
  EXPECT_EQ(report, RuntimeMessage::FileAccess);
  EXPECT_FALSE(std::filesystem::exists("HDATA"));
}

// A line goes after the last whole line: a torn one left by a crash is
// covered however long it is, and a file without a whole line starts again
// with the first line.
TEST_F(FilesTest, AppendedLinesFollowTheLastWholeLine) {
  struct Case {
    const char* name;
    std::string before;  // "absent" for no file
    std::string after;
  };
  const std::string torn(700, 'x');  // longer than one look back from the end
  const Case cases[] = {
      {"no file", "absent", "h\nB\n"},
      {"empty file", "", "h\nB\n"},
      {"whole lines", "h\nA\n", "h\nA\nB\n"},
      {"short torn line", "h\nA\nx", "h\nA\nB\n"},
      {"long torn line", "h\nA\n" + torn, "h\nA\nB\n"},
      {"torn first line", "h", "h\nB\n"},
      {"no line end anywhere", torn, "h\nB\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("HLOG.csv");
    if (c.before != "absent") writeFile("HLOG.csv", Bytes(c.before.begin(), c.before.end()));
    const DiskFlushes before = diskFlushes();
    appendLine("HLOG.csv"_sj, "B", "h\n");
    const Bytes after = fileBytes("HLOG.csv");
    EXPECT_EQ(std::string(after.begin(), after.end()), c.after) << c.name;
    // On the disk when the append returns, with the folder entry of a file it made.
    EXPECT_EQ(diskFlushes().files, before.files + 1) << c.name;
    EXPECT_EQ(diskFlushes().folders, before.folders + (c.before == "absent" ? 1 : 0)) << c.name;
  }
}

TEST_F(FilesTest, AppendingALineWaitsForTheLockAndTellsWhatFailed) {
  writeFile("HLOG.csv", {'h', '\n'});
  const int other = holdElsewhere("HLOG.csv");
  ASSERT_GE(other, 0);
  setLockWaitLimit(100);
  EXPECT_EQ(errorOf([] { appendLine("HLOG.csv"_sj, "B", "h\n"); }), RuntimeMessage::FileInUse);
  EXPECT_EQ(fileBytes("HLOG.csv"), (Bytes{'h', '\n'}));
  ::close(other);

  std::filesystem::create_directory("HLOGA.csv");
  EXPECT_EQ(errorOf([] { appendLine("HLOGA.csv"_sj, "B", "h\n"); }), RuntimeMessage::FileAccess);
  EXPECT_EQ(errorOf([] { appendLine("../HLOG.csv"_sj, "B", "h\n"); }), RuntimeMessage::BadFileName);
}

TEST_F(FilesTest, StartingTheMachineClosesChannelsAndKeepsTheirRecords) {
  openChannel(1, "HDATA"_sj);
  channelBuffer(1) = record(3);
  writeRecord(1, 1);
  startMachine(host);
  EXPECT_EQ(channelBuffer(1), RecordBuffer{});
  openChannel(1, "HDATA"_sj);  // no longer open, nor locked
  readRecord(1, 1);
  EXPECT_EQ(channelBuffer(1), record(3));
}

}  // namespace
