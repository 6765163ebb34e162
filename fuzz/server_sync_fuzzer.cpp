// The pupils' writes as sequences of syncs from three tablets on one learner:
// records appended (any bytes the drill may write), put-backs of records the
// file holds, answers lost and the writes sent again with later ones. After
// each sync the wrong-answer file must be the model's: each write applied once,
// in the order the server first took it, whatever was sent again.
//
// The input, a byte at a time: the tablet (low two bits), what it does (the
// next two), then what that needs (a record's varying bytes, which records a
// put-back takes).
#include <algorithm>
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

#include "server/class_server.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t RecordBytes = 14;
const std::string File = "HDATAA";

const fs::path& root() {
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / ("velkora-sync-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made / "4b");
    return made;
  }();
  return folder;
}

struct Write {
  uint64_t sequence;
  bool drop;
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

std::string body(const Tablet& tablet) {
  std::string text = "velkora-sync 1 " + tablet.device + "\n";
  for (const Write& write : tablet.waiting)
    text += std::to_string(write.sequence) + (write.drop ? " drop " : " records ") + std::to_string(File.size()) + " " +
            std::to_string(write.data.size()) + "\n" + File + write.data;
  return text;
}

void applyToModel(const Write& write, std::string& model) {
  if (!write.drop) {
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

std::string fileNow() {
  std::ifstream in(root() / "4b" / File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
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
  std::string model;
  Input input(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int steps = 0; !input.empty() && steps < 64; ++steps) {
    const uint8_t choice = input.take();
    Tablet& tablet = tablets[(choice & 3) % tablets.size()];
    const int action = (choice >> 2) & 3;
    if (action <= 1) {  // a record or two appended
      std::string records = record(input);
      if (action == 1) records += record(input);
      tablet.waiting.push_back({tablet.next++, false, records});
    } else if (action == 2 && !model.empty()) {  // a put-back of records the file holds now
      const size_t count = model.size() / RecordBytes;
      std::string leaving = model.substr(input.take() % count * RecordBytes, RecordBytes);
      if (input.take() & 1) leaving += model.substr(input.take() % count * RecordBytes, RecordBytes);
      tablet.waiting.push_back({tablet.next++, true, leaving});
    }
    if (tablet.waiting.empty()) continue;
    HttpRequest request;
    request.method = "POST";
    request.path = "/4b/api/sync";
    request.headers["content-type"] = "application/octet-stream";
    request.body = body(tablet);
    const HttpResponse response = server.handle(request);
    if (response.status != 200) std::abort();  // every write here is one the drill could send
    uint64_t applied = 0;
    for (const auto& [name, value] : response.headers)
      if (name == "X-Velkora-Applied") applied = std::stoull(value);
    for (const Write& write : tablet.waiting)
      if (write.sequence > tablet.modelled && write.sequence <= applied) applyToModel(write, model);
    tablet.modelled = std::max(tablet.modelled, applied);
    // The answer lost (the next bit): the tablet sends these again with its next writes.
    if (!(input.take() & 0x80)) {
      std::vector<Write> still;
      for (const Write& write : tablet.waiting)
        if (write.sequence > applied) still.push_back(write);
      tablet.waiting = still;
    }
    if (fileNow() != model) std::abort();
  }
  return 0;
}
