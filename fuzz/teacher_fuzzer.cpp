// The teacher's routes with any request a signed-in teacher's browser, or
// anyone else, could send: any path, query, form or file body, with and
// without the session's cookie and token. Nothing may crash, and nothing but
// the class's own files may be written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/teacher_access.h"
#include "server/teacher_routes.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
  ServedClass served;
  std::string cookie, token;
  fs::path outside;
};

const Fixture& fixture() {
  static const Fixture made = [] {
    Fixture f;
    const fs::path root = fs::temp_directory_path() / ("velkora-teacher-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(root / "4b");
    static fs::path removed;
    removed = root;
    std::atexit([] { fs::remove_all(removed); });
    f.served = {"4b", root / "4b"};
    f.outside = root;
    std::string error;
    setTeacherPassword(f.served.folder, "sakura-2024", error);
    f.cookie = teacherAccess().openSession(f.served);
    f.token = *teacherAccess().formToken(f.served, f.cookie);
    return f;
  }();
  return made;
}

const char* const Paths[] = {
    "/teacher/",          "/teacher/sign-in",    "/teacher/sign-out",
    "/teacher/report",    "/teacher/files",      "/teacher/file",
    "/teacher/files.zip", "/teacher/class-list", "/teacher/class-list/import",
    "/teacher/qr",        "/teacher/qr.svg",     "/teacher/password",
};
// Names an upload may write: the class folder stays small however long the run.
const char* const Names[] = {"HDATA12", "HLOG12.csv", "HDATA", "../HDATA1", "HDATAやまだ", ".teacher-password"};

// Takes the text up to the next zero byte.
std::string field(const uint8_t*& data, size_t& size) {
  std::string text;
  while (size > 0 && *data != 0) {
    text += static_cast<char>(*data++);
    --size;
  }
  if (size > 0) {
    ++data;
    --size;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Fixture& f = fixture();
  if (size < 2) return 0;
  const uint8_t route = data[0], flags = data[1];
  data += 2;
  size -= 2;
  HttpRequest request;
  request.method = flags & 1 ? "POST" : "GET";
  request.path = flags & 2 ? field(data, size) : Paths[route % (sizeof Paths / sizeof *Paths)];
  request.peer = "192.0.2.1";
  request.headers["host"] = "server.school:8080";
  if (flags & 4) request.headers["cookie"] = "velkora-teacher=" + f.cookie;
  if (flags & 8) request.headers["x-velkora-token"] = f.token;
  if (flags & 16) request.headers["content-type"] = "application/x-www-form-urlencoded";
  if (flags & 32) request.headers["origin"] = field(data, size);
  request.query["name"] = flags & 64 ? Names[route % (sizeof Names / sizeof *Names)] : field(data, size);
  if (flags & 128) request.query["replace"] = "1";
  request.body.assign(reinterpret_cast<const char*>(data), size);
  const HttpResponse response = teacherRoute(f.served, request);
  if (response.status < 100 || response.status > 599) __builtin_trap();
  // A download is sent whole, as the browser takes it: its length as told.
  if (response.stream) {
    char buffer[4096];
    uint64_t sent = 0;
    for (ssize_t got; sent < response.streamSize && (got = response.stream(sent, buffer, sizeof buffer)) > 0;)
      sent += static_cast<uint64_t>(got);
    if (sent != response.streamSize) __builtin_trap();
  }
  // Nothing lands beside the class folder.
  for (const auto& entry : fs::directory_iterator(f.outside))
    if (entry.path() != f.served.folder) __builtin_trap();
  return 0;
}
