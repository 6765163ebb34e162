// The pupils' writes as sequences of syncs from three tablets on one learner:
// records appended (any bytes the drill may write), put-backs of records the
// file holds, lines of the answer log, answers lost and the writes sent again
// with later ones, and syncs that meet a full disk (any file cut at any byte)
// and are sent again. After each sync answered 200 the wrong-answer file and
// the log must be the model's: each write applied once, in the order the
// server first took it, whatever was sent again.
//
// The input, a byte at a time: the tablet (low two bits), what it does (the
// next two), whether the disk is full (the next), then what that needs (a
// record's varying bytes, which records a put-back takes, how many lines, the
// room left on the disk).
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/answer_log_line.h"
#include "server/class_server.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t RecordBytes = 14;
const std::string File = "HDATAA";
const std::string Log = "HLOGA.csv";

const fs::path& root() {
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / ("velkora-sync-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made / "4b");
    return made;
  }();
  return folder;
}

struct Write {
  enum Kind { Records, Drop, Lines };
  uint64_t sequence;
  Kind kind;
  std::string data;
};

struct Tablet {
  std::string device;
  std::vector<Write> waiting;  // not yet answered 200, oldest first
  uint64_t next = 1;
  uint64_t modelled = 0;  // the last of its writes the model applied
};

class Input {
 public:
  explicit Input(std::string_view bytes) : bytes_(bytes) {}
  bool empty() const { return bytes_.empty(); }
  uint8_t take() {
    if (bytes_.empty()) return 0;
    const auto byte = static_cast<uint8_t>(bytes_[0]);
    bytes_.remove_prefix(1);
    return byte;
  }

 private:
  std::string_view bytes_;
};

// A record the drill could write: a day of June 2024, a problem of at most
// three digits a side with no negative difference, from two input bytes.
std::string record(Input& input) {
  const int low = input.take();
  const int minuend = 100 + (low | (input.take() & 3) << 8) % 900;
  const int subtrahend = input.take() % (minuend + 1);
  const int day = 1 + input.take() % 30;
  std::string bytes = "2024-06-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
  for (const int number : {minuend, subtrahend}) {
    bytes += static_cast<char>(number & 0xFF);
    bytes += static_cast<char>(number >> 8);
  }
  return bytes;
}

// Lines as the drill writes them, each of its own (the drill's hold the time).
std::string lines(int count) {
  static int problem = 0;
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "2024-06-03,10:20:30,problem,test,,," + std::to_string(++problem % 100000) + ",352,7,,,,,,,,,,\n";
  return text;
}

std::string body(const Tablet& tablet) {
  std::string text = "velkora-sync 1 " + tablet.device + "\n";
  for (const Write& write : tablet.waiting) {
    const std::string& name = write.kind == Write::Lines ? Log : File;
    const char* kind = write.kind == Write::Drop ? " drop " : write.kind == Write::Lines ? " lines " : " records ";
    text += std::to_string(write.sequence) + kind + std::to_string(name.size()) + " " +
            std::to_string(write.data.size()) + "\n" + name + write.data;
  }
  return text;
}

struct Model {
  std::string records;
  std::string log;  // its lines, without the header
};

void applyToModel(const Write& write, Model& both) {
  if (write.kind == Write::Lines) {
    both.log += write.data;
    return;
  }
  std::string& model = both.records;
  if (write.kind == Write::Records) {
    model += write.data;
    return;
  }
  // Each record leaves once, where it first stands.
  std::vector<std::string> leaving;
  for (size_t at = 0; at < write.data.size(); at += RecordBytes) leaving.push_back(write.data.substr(at, RecordBytes));
  std::string kept;
  for (size_t at = 0; at < model.size(); at += RecordBytes) {
    const std::string held = model.substr(at, RecordBytes);
    bool left = false;
    for (std::string& r : leaving)
      if (r == held) {
        r.clear();
        left = true;
        break;
      }
    if (!left) kept += held;
  }
  model = kept;
}

std::string fileNow(const std::string& name) {
  std::ifstream in(root() / "4b" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

HttpResponse send(const ClassServer& server, const Tablet& tablet) {
  HttpRequest request;
  request.method = "POST";
  request.path = "/4b/api/sync";
  request.headers["content-type"] = "application/octet-stream";
  request.body = body(tablet);
  return server.handle(request);
}

// The sync on a disk that takes files up to `room` bytes long and no more.
HttpResponse sendOnAFullDisk(const ClassServer& server, const Tablet& tablet, size_t room) {
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{}, full{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  full = limit;
  full.rlim_cur = room;
  ::setrlimit(RLIMIT_FSIZE, &full);
  const HttpResponse response = send(server, tablet);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  return response;
}

uint64_t appliedOf(const HttpResponse& response) {
  for (const auto& [name, value] : response.headers)
    if (name == "X-Velkora-Applied") return std::stoull(value);
  return 0;
}

void takeAnswered(Tablet& tablet, uint64_t applied, Model& model) {
  for (const Write& write : tablet.waiting)
    if (write.sequence > tablet.modelled && write.sequence <= applied) applyToModel(write, model);
  tablet.modelled = std::max(tablet.modelled, applied);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ignored;
  fs::remove_all(root() / "4b", ignored);
  fs::create_directories(root() / "4b");
  // A server of its own for each input: its store settles nothing of the one before.
  const ClassServer server(root(), nullptr);
  std::vector<Tablet> tablets(3);
  for (size_t i = 0; i < tablets.size(); ++i) tablets[i].device = "fuzz-tablet-000000" + std::to_string(i);
  Model model;
  Input input(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int steps = 0; !input.empty() && steps < 64; ++steps) {
    const uint8_t choice = input.take();
    Tablet& tablet = tablets[(choice & 3) % tablets.size()];
    const int action = (choice >> 2) & 3;
    if (action <= 1) {  // a record or two appended
      std::string records = record(input);
      if (action == 1) records += record(input);
      tablet.waiting.push_back({tablet.next++, Write::Records, records});
    } else if (action == 2 && !model.records.empty()) {  // a put-back of records the file holds now
      const std::string& held = model.records;
      const size_t count = held.size() / RecordBytes;
      std::string leaving = held.substr(input.take() % count * RecordBytes, RecordBytes);
      if (input.take() & 1) leaving += held.substr(input.take() % count * RecordBytes, RecordBytes);
      tablet.waiting.push_back({tablet.next++, Write::Drop, leaving});
    } else if (action == 3) {  // lines of the answer log
      tablet.waiting.push_back({tablet.next++, Write::Lines, lines(1 + input.take() % 3)});
    }
    if (tablet.waiting.empty()) continue;
    if (choice & 0x10) {
      // The disk full somewhere in this sync's file, at any byte; then sent again.
      const std::string& target = tablet.waiting.back().kind == Write::Lines ? Log : File;
      const HttpResponse response = sendOnAFullDisk(server, tablet, fileNow(target).size() + input.take() % 200);
      if (response.status != 200 && response.status != 503) std::abort();
      takeAnswered(tablet, appliedOf(response), model);
    }
    const HttpResponse response = send(server, tablet);
    if (response.status != 200) std::abort();  // every write here is one the drill could send
    const uint64_t applied = appliedOf(response);
    takeAnswered(tablet, applied, model);
    // The answer lost (the next bit): the tablet sends these again with its next writes.
    if (!(input.take() & 0x80)) {
      std::vector<Write> still;
      for (const Write& write : tablet.waiting)
        if (write.sequence > applied) still.push_back(write);
      tablet.waiting = still;
    }
    if (fileNow(File) != model.records) std::abort();
    const std::string log = fileNow(Log);
    if (log != (log.empty() && model.log.empty() ? "" : answerLogHeader() + "\n" + model.log)) std::abort();
  }
  return 0;
}
