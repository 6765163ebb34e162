// The class server's request handling with any request: the routes, the names
// and the bodies. Whatever comes, no exception escapes, and nothing is written
// but a learner's files of the class asked for and its tablets' journal.
//
// The input: the method, the path and the name argument each on a line of its
// own, and the body after them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "server/class_server.h"

using namespace machine;

namespace fs = std::filesystem;

namespace {

const fs::path& root() {
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / ("velkora-server-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made / "4b");
    fs::create_directories(made / "4c");
    return made;
  }();
  return folder;
}

std::string_view line(std::string_view& input) {
  const size_t end = input.find('\n');
  const std::string_view taken = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return taken;
}

// A learner's file, or the history of what put-backs removed from them.
bool isLearnerFile(const std::string& name) {
  return name.rfind("HDATA", 0) == 0 || name.rfind("HLOG", 0) == 0 || name == ".velkora-removed";
}

void checkFolder() {
  for (const auto& entry : fs::recursive_directory_iterator(root())) {
    const fs::path relative = fs::relative(entry.path(), root());
    const std::string top = relative.begin()->string();
    const std::string name = entry.path().filename().string();
    const bool allowed =
        (top == "4b" || top == "4c") &&
        (entry.is_directory() ? name == ".velkora-devices" || relative == top
                              : isLearnerFile(name) || entry.path().parent_path().filename() == ".velkora-devices");
    if (!allowed && relative != top) std::abort();
  }
}

// Each input starts from empty classes, as each run of the others starts from an empty folder.
void emptyClasses() {
  std::error_code ignored;  // a class's journals are made with its first write
  for (const char* classId : {"4b", "4c"})
    for (const fs::path folder : {root() / classId, root() / classId / ".velkora-devices"})
      for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.is_regular_file()) fs::remove(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ClassServer server(root(), nullptr);
  emptyClasses();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  HttpRequest request;
  request.method = std::string(line(input));
  request.path = std::string(line(input));
  request.query["name"] = std::string(line(input));
  request.headers["content-type"] = "application/octet-stream";
  request.body = std::string(input.substr(0, ClassServer::bodyLimit(request.path)));
  const HttpResponse response = server.handle(request);
  if (response.status < 200 || response.status > 599) std::abort();
  checkFolder();
  return 0;
}
