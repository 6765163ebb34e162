// The pupils' writes exactly once, over real class folders: a write answered
// 200 is in the files once, and one answered otherwise is not, or is once
// when sent again; whatever bytes it holds, whoever else writes the learner's
// file meanwhile (another tablet, a desktop with the same locks), however the
// server stopped, and however the tablet's journal was damaged.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/answer_log_line.h"
#include "host/headless/scratch_directory.h"
#include "machine/files.h"
#include "server/class_server.h"
#include "server/class_store.h"
#include "server/data_folder_lock.h"
#include "server/device_journal.h"
#include "server/removed_records.h"
#include "server/retired_tablets.h"
#include "test_support/file_bytes.h"
#include "test_support/pupil_sync.h"

namespace fs = std::filesystem;

namespace {

const std::string A = "tablet-a-0123456789";
const std::string B = "tablet-b-0123456789";
const std::string File = "HDATAA";

std::string record(int day, int minuend, int subtrahend) {
  return wrongAnswerRecord("2024-06-" + std::string(day < 10 ? "0" : "") + std::to_string(day), minuend, subtrahend);
}

// A write of the learner's wrong-answer file unless another file is named.
struct Write {
  uint64_t sequence;
  std::string kind;
  std::string data;
  std::string name = File;
};

std::string syncBody(const std::string& device, const std::vector<Write>& writes) {
  std::vector<SyncWrite> sent;
  for (const Write& write : writes) sent.push_back({write.sequence, write.kind, write.name, write.data});
  return syncBody(device, sent);
}

ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A desktop on the same class folder: the drill's own file service, its locks.
class Desktop {
 public:
  explicit Desktop(const fs::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), inFolder_(fd_) {}
  ~Desktop() { ::close(fd_); }
  void append(const std::string& records) {
    machine::openChannel(1, machine::Text::fromBytes(File));
    const int32_t end = machine::channelLength(1) / machine::RecordLength;
    machine::writeRecords(1, end + 1, reinterpret_cast<const unsigned char*>(records.data()),
                          records.size() / machine::RecordLength);
    machine::flushChannel(1);
    machine::closeChannel(1);
  }
  // A re-presentation afresh that completed every record: the file goes.
  void putBackAll() {
    machine::openChannel(1, machine::Text::fromBytes(File));
    machine::FileReplacement replacement(machine::Text::fromBytes(File));
    replacement.commit();
    machine::closeChannel(1);
  }

 private:
  int fd_;
  machine::FilesFolder inFolder_;
};

class WritePath : public ::testing::Test {
 public:
  WritePath() {
    fs::create_directories(folder);
    restart();
  }

  // A server started anew on the same folder, as after a kill.
  void restart() { server = std::make_unique<ClassServer>(root, nullptr); }

  HttpResponse sync(const std::string& device, const std::vector<Write>& writes) const {
    HttpRequest request;
    request.method = "POST";
    request.path = "/4b/api/sync";
    request.headers["content-type"] = "application/octet-stream";
    request.body = syncBody(device, writes);
    return server->handle(request);
  }

  void expectStatus(const std::string& device, const std::vector<Write>& writes, int status,
                    const std::string& what = "") const {
    const HttpResponse response = sync(device, writes);
    EXPECT_EQ(response.status, status) << what << ": " << response.body;
  }

  // The sync on a disk that takes files up to `room` bytes long and no more.
  HttpResponse syncOnAFullDisk(const std::string& device, const std::vector<Write>& writes, size_t room) const {
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{}, full{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    full = limit;
    full.rlim_cur = room;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    const HttpResponse response = sync(device, writes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    return response;
  }

  std::string file() const { return readFile(folder / File); }
  fs::path journal(const std::string& device) const { return folder / ".velkora-devices" / device; }

  void writeJournal(const std::string& device, const JournalEntry& entry) const {
    std::string whole(JournalBytes, ' ');
    whole.replace(entry.generation % 2 * JournalEntryBytes, JournalEntryBytes, journalText(device, entry));
    std::ofstream(journal(device), std::ios::binary | std::ios::trunc) << whole;
  }

  ScratchDirectory scratch;
  fs::path root = scratch.path();
  fs::path folder = root / "4b";
  std::unique_ptr<ClassServer> server;
};

TEST_F(WritePath, EveryByteValueSentAgainIsAppliedOnce) {
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    // Each byte value in the minuend's and the subtrahend's low byte.
    const std::string mine = record(3, 512 + byte, byte);
    const Write write{static_cast<uint64_t>(byte + 1), "records", mine};
    expectStatus(A, {write}, 200);
    // Its answer lost: sent again alone, after another tablet's append, and with the next one.
    expectStatus(A, {write}, 200);
    expectStatus(B, {{static_cast<uint64_t>(byte + 1), "records", record(4, 100, 1)}}, 200);
    expectStatus(A, {write}, 200);
    expected += mine + record(4, 100, 1);
  }
  EXPECT_EQ(file(), expected);
}

// Two tablets and a desktop on one learner's file, their answers lost and
// their writes sent again in every order that matters.
TEST_F(WritePath, TabletsAndADesktopOnOneLearnerEachWriteOnce) {
  const std::string p = record(1, 352, 7), x = record(3, 764, 647), y = record(4, 545, 200);
  using Step = std::function<void(WritePath&)>;
  auto send = [](const std::string& device, Write write) {
    return Step([=](WritePath& test) { test.expectStatus(device, {write}, 200, write.kind); });
  };
  auto desktop = [](std::function<void(Desktop&)> action) {
    return Step([=](WritePath& test) {
      Desktop desk(test.folder);
      action(desk);
    });
  };
  const struct {
    const char* what;
    std::string before;
    std::vector<Step> steps;
    std::string after;
  } cases[] = {
      {"A's append sent again after B's put-back of older records",
       p,
       {send(A, {1, "records", x}), send(B, {1, "drop", p}), send(A, {1, "records", x})},
       x},
      {"A's append sent again after B completed it",
       "",
       {send(A, {1, "records", x}), send(B, {1, "drop", x}), send(A, {1, "records", x})},
       ""},
      {"A's put-back sent again after B wrote the same record anew",
       p,
       {send(A, {1, "drop", p}), send(B, {1, "records", p}), send(A, {1, "drop", p})},
       p},
      {"A's put-back sent again after B replaced the file",
       p + x,
       {send(A, {1, "drop", p}), send(B, {1, "drop", x}), send(B, {2, "records", y}), send(A, {1, "drop", p})},
       y},
      {"the same record from two tablets is two wrong answers",
       "",
       {send(A, {1, "records", x}), send(B, {1, "records", x}), send(A, {1, "records", x}), send(B, {1, "records", x})},
       x + x},
      {"A's append sent again after a desktop's put-back took it",
       "",
       {send(A, {1, "records", x}), desktop([](Desktop& d) { d.putBackAll(); }), send(A, {1, "records", x})},
       ""},
      {"A's append sent again after a desktop's append",
       "",
       {send(A, {1, "records", x}), desktop([&](Desktop& d) { d.append(y); }), send(A, {1, "records", x})},
       x + y},
      {"a record twice in a row, one of them completed", x + x, {send(A, {1, "drop", x}), send(A, {1, "drop", x})}, x},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (!c.before.empty()) std::ofstream(folder / File, std::ios::binary) << c.before;
    for (const Step& step : c.steps) step(*this);
    EXPECT_EQ(file(), c.after) << c.what;
  }
}

// The server stopped between a write begun and its answer: the journal says
// begun, the file holds what the write did of it. Started again, the server
// settles it, and the write sent again is in the file once.
TEST_F(WritePath, AWriteBegunBeforeAStopIsSettledByWhatItsFileHolds) {
  const std::string p = record(1, 352, 7), x = record(3, 764, 647), y = record(4, 545, 200);
  auto logLine = [](int problem) {
    return "2024-06-03,10:20:30,key,test,,," + std::to_string(problem) + ",764,647,100,ones,9,7,wrong,normal,,,,\n";
  };
  const std::string line = logLine(1), l2 = logLine(2), l3 = logLine(3), desk = logLine(9);
  const std::string log = "HLOGA.csv";
  const struct {
    const char* what;
    WriteKind kind;
    std::string before;  // the file before the write
    std::string now;     // what the stop left
    std::string data;
    bool replaced;  // the stop came after the file was put in place (a drop)
    std::string after;
  } cases[] = {
      {"an append made whole", WriteKind::AppendRecords, p, p + x + y, x + y, false, p + x + y},
      {"an append cut short", WriteKind::AppendRecords, p, p + x + y.substr(0, 5), x + y, false, p + x + y},
      {"an append half made", WriteKind::AppendRecords, p, p + x, x + y, false, p + x + y},
      {"an append not made", WriteKind::AppendRecords, p, p, x + y, false, p + x + y},
      {"a put-back made", WriteKind::DropRecords, p + x, x, p, true, x},
      {"a put-back not made", WriteKind::DropRecords, p + x, p + x, p, false, x},
      {"a line made", WriteKind::AppendLines, "", line, line, false, line},
      {"a line not made", WriteKind::AppendLines, "", "", line, false, line},
      {"a line torn", WriteKind::AppendLines, "", line.substr(0, 30), line, false, line},
      {"lines made whole", WriteKind::AppendLines, desk, desk + line + l2, line + l2, false, desk + line + l2},
      {"lines cut short after two of three", WriteKind::AppendLines, "", line + l2 + l3.substr(0, 9), line + l2 + l3,
       false, line + l2 + l3},
      {"lines cut short in the first", WriteKind::AppendLines, desk, desk + line.substr(0, 9), line + l2, false,
       desk + line + l2},
      {"lines cut short, a desktop's line after them", WriteKind::AppendLines, "", line + desk, line + l2, false,
       line + desk + l2},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder / ".velkora-devices");
    const bool lines = c.kind == WriteKind::AppendLines;
    const std::string name = lines ? log : File;
    const std::string header = answerLogHeader() + "\n";
    const std::string before = lines && !c.before.empty() ? header + c.before : c.before;
    if (!before.empty()) std::ofstream(folder / name, std::ios::binary) << before;
    JournalEntry begun;
    begun.state = JournalEntry::State::Begun;
    begun.generation = 7;
    begun.sequence = 5;
    begun.kind = c.kind;
    begun.file = name;
    begun.size = c.data.size();
    begun.inode = inodeOf(folder / name);
    begun.length = static_cast<int64_t>(before.size());
    begun.resultDigest = dataDigest(c.kind == WriteKind::DropRecords ? c.now : c.data);
    PupilWrite write;
    write.sequence = 5;
    write.kind = c.kind;
    write.file.utf8 = name;
    write.data = c.data;
    begun.digest = writeDigest(write);
    // A put-back's records kept in the history before its entry was begun.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (c.kind == WriteKind::DropRecords) begun.putBack = keepRemovedRecords(folderFd, A, name, {c.data});
    writeJournal(A, begun);
    const std::string now = lines && !c.now.empty() ? header + c.now : c.now;
    if (c.replaced) {
      std::ofstream(folder / ".new", std::ios::binary) << now;
      fs::rename(folder / ".new", folder / name);
    } else if (!now.empty() || fs::exists(folder / name)) {
      std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << now;
    }
    restart();
    expectStatus(A,
                 {{5,
                   lines                              ? "lines"
                   : c.kind == WriteKind::DropRecords ? "drop"
                                                      : "records",
                   c.data, name}},
                 200, c.what);
    const std::string expected = lines ? header + c.after : c.after;
    EXPECT_EQ(readFile(folder / name), expected) << c.what;
    // What the put-back took is the teacher's to put back once.
    if (c.kind == WriteKind::DropRecords) EXPECT_EQ(removedRecords(folderFd).size(), 1u) << c.what;
    ::close(folderFd);
  }
}

TEST_F(WritePath, ADamagedOrForeignJournalIsRefusedWithNothingWritten) {
  const std::string x = record(3, 764, 647);
  expectStatus(A, {{1, "records", x}}, 200);
  expectStatus(B, {{1, "records", x}}, 200);
  const std::string good = readFile(journal(A));
  std::string flipped = good;
  flipped[30] ^= 1;
  flipped[JournalEntryBytes + 30] ^= 1;
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, 100)},
      {"garbage", std::string(JournalEntryBytes, 'x')},
      {"a bit changed in each entry", flipped},
      {"another tablet's", readFile(journal(B))},
      {"the earlier server's line, cut", "1 0 0" + std::string(40, ' ') + "\n"},
  };
  for (const auto& c : cases) {
    std::ofstream(journal(A), std::ios::binary | std::ios::trunc) << c.text;
    const std::string before = file();
    const HttpResponse response = sync(A, {{1, "records", x}, {2, "records", x}});
    EXPECT_EQ(response.status, 503) << c.what;
    EXPECT_NE(response.body.find("この端末の送信の記録が読めない"), std::string::npos) << c.what;
    EXPECT_EQ(file(), before) << c.what;
    EXPECT_EQ(readFile(journal(A)), c.text) << c.what;
  }
}

// Journals of the servers before this one: the one-line journal, and the
// entry without a put-back's number. The write they name counts as applied,
// and the tablet's next writes go on from it.
TEST_F(WritePath, AnEarlierServersJournalIsReadAsTheLastWriteApplied) {
  const std::string x = record(3, 764, 647), y = record(4, 545, 200);
  JournalEntry done;
  done.generation = 1;
  done.sequence = 7;
  // The entry as the server before this one wrote it: its last number dropped, the check made anew.
  std::string entry = journalText(A, done);
  entry = entry.substr(0, entry.find_last_not_of(" \n") + 1);
  entry = entry.substr(0, entry.rfind(' '));  // the check
  entry = entry.substr(0, entry.rfind(' '));  // the put-back's number
  char check[24];
  std::snprintf(check, sizeof check, " %016llx", static_cast<unsigned long long>(dataDigest(entry)));
  entry += check;
  entry.resize(JournalEntryBytes - 1, ' ');
  const std::string earlier[] = {"7 28 123456" + std::string(52, ' ') + "\n",
                                 std::string(JournalEntryBytes, ' ') + entry + "\n"};
  for (const std::string& text : earlier) {
    fs::remove_all(folder);
    fs::create_directories(folder / ".velkora-devices");
    std::ofstream(journal(A), std::ios::binary) << text;
    expectStatus(A, {{7, "records", x}}, 200);
    EXPECT_EQ(file(), "");
    expectStatus(A, {{7, "records", x}, {8, "records", y}}, 200);
    expectStatus(A, {{8, "records", y}}, 200);
    EXPECT_EQ(file(), y);
  }
}

// A disk that took only part of the newest entry: the one before it tells
// what was applied, since nothing of a write is made before its entry is whole.
TEST_F(WritePath, AJournalEntryCutShortLeavesTheOneBeforeIt) {
  const std::string x = record(3, 764, 647), y = record(4, 545, 200);
  expectStatus(A, {{1, "records", x}}, 200);
  std::string journalText = readFile(journal(A));
  // Entries 1 (write 1 begun) and 2 (write 1 done); entry 3, write 2 begun, torn in slot 1.
  journalText.replace(JournalEntryBytes + 40, 100, std::string(100, '\0'));
  std::ofstream(journal(A), std::ios::binary | std::ios::trunc) << journalText;
  expectStatus(A, {{1, "records", x}, {2, "records", y}}, 200);
  expectStatus(A, {{2, "records", y}}, 200);
  EXPECT_EQ(file(), x + y);
}

TEST_F(WritePath, ATabletWithAnotherBrowsersIdIsToldToTakeItsOwn) {
  const std::string x = record(3, 764, 647), y = record(4, 545, 200), z = record(5, 881, 36);
  expectStatus(A, {{1, "records", x}}, 200);
  // A copy of the same browser, the same id and number, another write.
  HttpResponse response = sync(A, {{1, "records", y}});
  EXPECT_EQ(response.status, 409);
  EXPECT_NE(std::find(response.headers.begin(), response.headers.end(),
                      std::pair<std::string, std::string>("X-Velkora-Device", "fresh")),
            response.headers.end());
  expectStatus(A, {{2, "records", z}}, 200);
  // Numbers that end before the journal's last write.
  EXPECT_EQ(sync(A, {{1, "records", y}}).status, 409);
  // The first browser's own writes sent again are still known as its own.
  expectStatus(A, {{1, "records", x}, {2, "records", z}}, 200);
  // The copy under its new id: its write lands once.
  expectStatus(B, {{1, "records", y}}, 200);
  EXPECT_EQ(file(), x + z + y);
}

TEST_F(WritePath, AFullDiskAnswersNoAndTheWriteSentAgainLandsOnce) {
  const std::string x = record(3, 764, 647), y = record(4, 545, 200), z = record(5, 881, 36);
  std::string earlier;
  for (int i = 0; i < 100; ++i) earlier += record(1, 100 + i, i);  // longer than the tablet's journal
  std::ofstream(folder / File, std::ios::binary) << earlier;
  expectStatus(A, {{1, "records", x}}, 200);
  // The disk takes 20 bytes more: the next two records are cut short.
  const HttpResponse response = syncOnAFullDisk(A, {{2, "records", y + z}}, earlier.size() + x.size() + 20);
  EXPECT_EQ(response.status, 503);
  EXPECT_EQ(file(), earlier + x);  // what was written of it taken off again
  expectStatus(A, {{2, "records", y + z}}, 200);
  expectStatus(A, {{2, "records", y + z}}, 200);
  EXPECT_EQ(file(), earlier + x + y + z);
}

// Lines cut short by a full disk, after one or two of them stood whole: sent
// again, each line is in the log once.
TEST_F(WritePath, LinesCutShortByAFullDiskAreEachWrittenOnce) {
  std::string lines;
  for (int problem = 1; problem <= 3; ++problem)
    lines += "2024-06-03,10:20:30,problem,test,,," + std::to_string(problem) + ",352,7,,,,,,,,,,\n";
  const std::string header = answerLogHeader() + "\n", log = "HLOGA.csv";
  std::string earlier;
  for (int i = 0; i < 20; ++i)
    earlier += "2024-06-02,09:00:00,problem,test,,," + std::to_string(i) + ",100,1,,,,,,,,,,\n";
  const size_t line = lines.size() / 3;
  for (const size_t room : {line / 2, line + line / 2, 2 * line + 3}) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / log, std::ios::binary) << header << earlier;
    const std::vector<Write> writes{{1, "lines", lines, log}};
    EXPECT_EQ(syncOnAFullDisk(A, writes, header.size() + earlier.size() + room).status, 503) << room;
    expectStatus(A, writes, 200);
    expectStatus(A, writes, 200);
    EXPECT_EQ(readFile(folder / log), header + earlier + lines) << room;
  }
}

// A put-back that fails after its records were kept in the history: none of
// them is the teacher's to put back (they are still in the file), and sent
// again it keeps each once.
TEST_F(WritePath, APutBackThatFailsKeepsNothingForTheTeacher) {
  const std::string p = record(1, 352, 7), x = record(3, 764, 647);
  std::string earlier;
  for (int i = 0; i < 100; ++i) earlier += record(1, 100 + i, i);
  std::ofstream(folder / File, std::ios::binary) << earlier << p << x;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The history and the journal fit; the file's new contents do not.
  EXPECT_EQ(syncOnAFullDisk(A, {{1, "drop", p}}, earlier.size()).status, 503);
  EXPECT_EQ(file(), earlier + p + x);
  EXPECT_TRUE(removedRecords(fd).empty());
  expectStatus(A, {{1, "drop", p}}, 200);
  EXPECT_EQ(file(), earlier + x);
  const std::vector<RemovedRecord> removed = removedRecords(fd);
  ASSERT_EQ(removed.size(), 1u);
  std::string message;
  EXPECT_TRUE(restoreRemovedRecord(fd, removed[0].id, message)) << message;
  EXPECT_FALSE(restoreRemovedRecord(fd, removed[0].id, message));
  EXPECT_EQ(file(), earlier + x + p);
  ::close(fd);
}

TEST_F(WritePath, EveryRecordAPutBackTakesIsKeptForTheTeacherToRestore) {
  const std::string p = record(1, 352, 7), x = record(3, 764, 647);
  std::ofstream(folder / File, std::ios::binary) << p << x;
  expectStatus(A, {{1, "drop", p + x}}, 200);  // the whole file goes
  EXPECT_FALSE(fs::exists(folder / File));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<RemovedRecord> removed = removedRecords(fd);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0].record, x);  // the newest first
  EXPECT_EQ(removed[1].record, p);
  EXPECT_EQ(removed[0].device, A);
  EXPECT_EQ(removed[0].file, File);
  EXPECT_LE(std::time(nullptr) - removed[0].removed, 60);

  std::string message;
  EXPECT_TRUE(restoreRemovedRecord(fd, removed[1].id, message)) << message;
  EXPECT_EQ(file(), p);
  EXPECT_FALSE(restoreRemovedRecord(fd, removed[1].id, message));  // only once
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(file(), p);
  ASSERT_EQ(removedRecords(fd).size(), 1u);
  // A put-back sent again takes nothing more, nor keeps anything more.
  expectStatus(A, {{1, "drop", p + x}}, 200);
  EXPECT_EQ(file(), p);
  EXPECT_EQ(removedRecords(fd).size(), 1u);
  ::close(fd);
}

// The history as this server and the one before it wrote it: a put-back's
// records count once it is told made, the earlier server's at once.
TEST_F(WritePath, TheHistoryCountsTheRecordsOfPutBacksMade) {
  auto line = [](char kind, int id) {
    return std::string(1, kind) + " " + std::to_string(id) + " 1717400000 " + A + " 484441544141 " +
           "323032342d30362d3031" + "6001070" + std::to_string(id) + "\n";
  };
  std::ofstream(folder / ".velkora-removed", std::ios::binary)
      << line('R', 1) << line('P', 2) << "A 2 1 -\n"
      << line('P', 3) << "A 3 1 C\n"
      << line('P', 4) << "A 4 1 X\n"
      << line('P', 5) << "A 5";  // its outcome's line cut short: never begun
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  auto listed = [&] {
    std::vector<uint64_t> ids;
    for (const RemovedRecord& r : removedRecords(fd)) ids.push_back(r.id);
    return ids;
  };
  EXPECT_EQ(listed(), (std::vector<uint64_t>{3, 1}));
  settleRemovedRecords(fd, 2, true);
  EXPECT_EQ(listed(), (std::vector<uint64_t>{3, 2, 1}));
  settleRemovedRecords(fd, 4, false);
  EXPECT_EQ(listed(), (std::vector<uint64_t>{3, 2, 1}));
  // The next put-back's lines begin after the line cut short.
  settleRemovedRecords(fd, keepRemovedRecords(fd, A, File, {record(2, 100, 1)}), true);
  EXPECT_EQ(listed(), (std::vector<uint64_t>{6, 3, 2, 1}));
  ::close(fd);
}

// The history cut to its newest when it grows long: a put-back still pending
// among them keeps its records and its outcome's line, and is told after the cut.
TEST_F(WritePath, AHistoryCutShortKeepsThePendingPutBack) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::ofstream history(folder / ".velkora-removed", std::ios::binary);
  for (size_t id = 1; id < 2 * RemovedRecordsKept; ++id)
    history << "R " << id << " 1717400000 " << B << " 484441544141 323032342d30362d3031"
            << "60010700\n";
  history.close();
  const uint64_t pending = keepRemovedRecords(fd, A, File, {record(1, 352, 7)});
  settleRemovedRecords(fd, keepRemovedRecords(fd, B, File, {record(2, 100, 1)}), true);  // the cut
  EXPECT_NE(removedRecords(fd)[1].id, pending);
  settleRemovedRecords(fd, pending, true);
  const std::vector<RemovedRecord> listed = removedRecords(fd);
  ASSERT_EQ(listed.size(), RemovedRecordsKept);
  EXPECT_EQ(listed[0].id, pending + 1);
  EXPECT_EQ(listed[1].id, pending);
  EXPECT_EQ(listed[1].device, A);
  ::close(fd);
}

}  // namespace

TEST(OneServerAFolder, ASecondServerOnADataFolderIsRefusedNamingTheFirst) {
  ScratchDirectory scratch;
  DataFolderLock first(scratch.path());
  first.tell("http://192.0.2.1:8080");
  try {
    DataFolderLock second(scratch.path());
    ADD_FAILURE() << "a second lock was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("pid " + std::to_string(::getpid()) + ", http://192.0.2.1:8080"),
              std::string::npos)
        << error.what();
  }
}

// The same class folder reached through two data folders (one the other's
// class): the second server writes nothing there.
TEST_F(WritePath, ASecondServerWritesNothingInAClassFolderTheFirstWorksIn) {
  const std::string x = record(3, 764, 647);
  expectStatus(A, {{1, "records", x}}, 200);
  const ClassServer second(root, nullptr);
  HttpRequest request;
  request.method = "POST";
  request.path = "/4b/api/sync";
  request.headers["content-type"] = "application/octet-stream";
  request.body = syncBody(A, std::vector<Write>{{1, "records", x}, {2, "records", x}});
  EXPECT_EQ(second.handle(request).status, 503);
  EXPECT_EQ(file(), x);
  expectStatus(A, {{2, "records", x}}, 200);
  EXPECT_EQ(file(), x + x);
}

// Made-up tablet ids from one address: refused past its allowance, while
// another address's new tablet and the known tablets go on.
TEST(NewTablets, EachAddressStartsOnlyItsAllowance) {
  ScratchDirectory scratch;
  const int fd = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ClassStore store(fd, 3);
  auto sync = [&](const std::string& device, uint64_t sequence, const std::string& peer) {
    PupilSync body;
    body.device = device;
    PupilWrite write;
    write.sequence = sequence;
    write.file.utf8 = File;
    write.file.sjis = machine::Text::fromBytes(File);
    write.data = record(3, 764, 647);
    body.writes.push_back(write);
    return store.apply(body, peer).status;
  };
  using Status = SyncOutcome::Status;
  for (const char* device : {"made-up-000000000001", "made-up-000000000002", "made-up-000000000003"})
    EXPECT_EQ(sync(device, 1, "192.0.2.66"), Status::Applied) << device;
  EXPECT_EQ(sync("made-up-000000000004", 1, "192.0.2.66"), Status::Failed);
  EXPECT_EQ(sync("made-up-000000000001", 2, "192.0.2.66"), Status::Applied);  // a known tablet
  EXPECT_EQ(sync("real-tablet-00000001", 1, "192.0.2.10"), Status::Applied);
  EXPECT_EQ(readFile(scratch.path() + "/" + File).size(), 5u * 14);
}

// A class full of tablets: the journals idle for an hour make room for new
// ones, and a retired tablet that comes back is still known by its numbers,
// also after a restart.
TEST(RetiredTablets, IdleJournalsMakeRoomAndTheirTabletsAreStillKnown) {
  ScratchDirectory scratch;
  const fs::path folder = scratch.path();
  const std::string x = record(3, 764, 647), y = record(4, 545, 200), z = record(5, 881, 36);
  std::unique_ptr<ClassStore> store;
  auto reopen = [&](size_t limit) {
    store.reset();
    store = std::make_unique<ClassStore>(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 100, limit);
  };
  reopen(2);
  auto sync = [&](const std::string& device, std::vector<std::pair<uint64_t, std::string>> writes) {
    PupilSync body;
    body.device = device;
    for (const auto& [sequence, data] : writes) {
      PupilWrite write;
      write.sequence = sequence;
      write.file.utf8 = File;
      write.file.sjis = machine::Text::fromBytes(File);
      write.data = data;
      body.writes.push_back(write);
    }
    return store->apply(body, "192.0.2.10").status;
  };
  using Status = SyncOutcome::Status;
  const fs::path journals = folder / ".velkora-devices";
  EXPECT_EQ(sync(A, {{1, x}}), Status::Applied);
  EXPECT_EQ(sync(B, {{1, y}}), Status::Applied);
  const std::string C = "tablet-c-0123456789";
  EXPECT_EQ(sync(C, {{1, z}}), Status::Failed);  // full, and nobody idle
  // A idle for an hour and more.
  const timespec hoursAgo[2] = {{std::time(nullptr) - 7200, 0}, {std::time(nullptr) - 7200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (journals / A).c_str(), hoursAgo, 0), 0);
  // The look that found nobody was less than a minute ago: a store started anew looks at once.
  reopen(2);
  EXPECT_EQ(sync(C, {{1, z}}), Status::Applied);

  EXPECT_FALSE(fs::exists(journals / A));
  reopen(3);
  // A's write sent again is known; a copy of A with another write under its number is not A.
  EXPECT_EQ(sync(A, {{1, x}}), Status::Applied);
  EXPECT_EQ(sync(A, {{1, y}}), Status::ClonedDevice);
  EXPECT_EQ(sync(A, {{1, x}, {2, y}}), Status::Applied);
  EXPECT_EQ(readFile(folder / File), x + y + z + y);
  // A line of the retired list changed: that tablet is refused, not taken for a new one.
  std::string list = readFile(journals / ".retired");
  list[list.find(' ') + 1] ^= 1;
  std::ofstream(journals / ".retired", std::ios::binary | std::ios::trunc) << list;
  fs::remove(journals / A);
  reopen(3);
  EXPECT_EQ(sync(A, {{1, x}, {2, y}}), Status::Failed);
  EXPECT_EQ(readFile(folder / File), x + y + z + y);
}

// The retired list cut to its newest: the tablets retired longest ago are
// forgotten, one whose line failed its check stays refused.
TEST(RetiredTablets, TheListKeepsItsNewestAndItsDamagedLines) {
  ScratchDirectory scratch;
  std::ofstream(scratch.path() + "/.retired", std::ios::binary) << "damaged-tablet-0001 5 x\n";
  const int fd = ::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  {
    RetiredTablets list(fd);
    std::vector<RetiredTablets::Tablet> many;
    char device[32];
    for (size_t i = 0; i < 2 * RetiredTabletsKept; ++i) {
      std::snprintf(device, sizeof device, "old-tablet-%06zu", i);
      many.push_back({device, i + 1, 0});
    }
    list.add(many);
    list.add({{"newest-tablet-0001", 7, 0xabc}});
  }
  const RetiredTablets read(fd);
  RetiredTablets::Tablet found;
  EXPECT_EQ(read.find("damaged-tablet-0001", found), RetiredTablets::Found::Damaged);
  EXPECT_EQ(read.find("old-tablet-000000", found), RetiredTablets::Found::No);
  ASSERT_EQ(read.find("old-tablet-099999", found), RetiredTablets::Found::Yes);
  EXPECT_EQ(found.sequence, 100000u);
  ASSERT_EQ(read.find("newest-tablet-0001", found), RetiredTablets::Found::Yes);
  EXPECT_EQ(found.digest, 0xabcu);
  EXPECT_LT(readFile(fs::path(scratch.path()) / ".retired").size(), RetiredTabletsKept * 64);
  ::close(fd);
}
