#include "server/class_server.h"

#include "machine/run_time.h"
#include "server/teacher_routes.h"

using namespace machine;

namespace {

constexpr size_t LongestClassId = 32;

HttpResponse textResponse(int status, const std::string& text) {
  HttpResponse response;
  response.status = status;
  response.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
  response.body = text + "\n";
  return response;
}

// The class segment of the path and what follows it ("/4b/api/sync" -> "4b", "/api/sync").
bool splitClass(const std::string& path, std::string& id, std::string& rest) {
  if (path.empty() || path[0] != '/') return false;
  const size_t slash = path.find('/', 1);
  id = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  rest = slash == std::string::npos ? std::string() : path.substr(slash);
  return isClassId(id);
}

bool isTeacherPath(const std::string& rest) { return rest == "/teacher" || rest.rfind("/teacher/", 0) == 0; }

}  // namespace

bool isClassId(const std::string& id) {
  if (id.empty() || id.size() > LongestClassId || id[0] == '-' || id[0] == '_') return false;
  for (const char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

ClassServer::ClassServer(const std::vector<ServedClass>& classes, const PageAssets* page)
    : classes_(classes), page_(page) {
  for (const ServedClass& served : classes_) stores_.push_back(std::make_unique<ClassStore>(served.folder));
}

size_t ClassServer::bodyLimit(const std::string& path) {
  std::string id, rest;
  if (!splitClass(path, id, rest)) return 0;
  if (isTeacherPath(rest)) return TeacherBodyLimit;
  if (rest == "/api/sync") return PupilSyncLimit;
  return 0;
}

HttpResponse ClassServer::handle(const HttpRequest& request) const {
  std::string id, rest;
  size_t index = classes_.size();
  if (splitClass(request.path, id, rest))
    for (size_t i = 0; i < classes_.size(); ++i)
      if (classes_[i].id == id) index = i;
  if (index == classes_.size()) return textResponse(404, "Not found");

  if (rest.empty()) {
    HttpResponse response = textResponse(301, "Moved");
    response.headers.emplace_back("Location", "/" + id + "/");
    return response;
  }
  HttpRequest below = request;
  below.path = rest;
  if (isTeacherPath(rest)) return teacherRoute(classes_[index], below);
  if (rest.rfind("/api/", 0) == 0) return pupilApi(index, below);

  const bool reading = request.method == "GET" || request.method == "HEAD";
  HttpResponse response;
  if (page_ && reading && rest[0] == '/' && page_->answer(rest.substr(1), request, response)) return response;
  return textResponse(404, "Not found");
}

HttpResponse ClassServer::pupilApi(size_t index, const HttpRequest& request) const {
  ClassStore& store = *stores_[index];
  if (request.path == "/api/records") {
    if (request.method != "GET") return textResponse(405, "Method not allowed");
    const auto name = request.query.find("name");
    const std::optional<LearnerFileName> file =
        name == request.query.end() ? std::nullopt : learnerFileName(name->second);
    if (!file || file->kind != LearnerFileKind::WrongAnswers) return textResponse(400, "Not a wrong-answer file");
    try {
      const std::optional<StoredFile> stored = store.wrongAnswers(*file);
      if (!stored) return textResponse(404, "No such file");
      HttpResponse response;
      response.headers = {{"Content-Type", "application/octet-stream"},
                          {"Cache-Control", "no-store"},
                          {"X-Velkora-File", percentEncoded(stored->name)}};
      response.body = stored->bytes;
      return response;
    } catch (const RuntimeError& error) {
      return textResponse(503, error.what());
    }
  }
  if (request.path == "/api/class-list") return classListRoute(classes_[index], request);
  if (request.path == "/api/sync") {
    if (request.method != "POST") return textResponse(405, "Method not allowed");
    if (!fromOwnSite(request, false)) return textResponse(403, "Cross-site request refused");
    if (headerValue(request, "content-type") != "application/octet-stream")
      return textResponse(415, "Unsupported media type");
    const std::optional<PupilSync> sync = parsePupilSync(request.body);
    if (!sync) return textResponse(400, "Refused: not what the drill writes");
    const SyncOutcome outcome = store.apply(*sync);
    HttpResponse response =
        textResponse(outcome.failed ? 503 : 200, "applied " + std::to_string(outcome.applied) +
                                                     (outcome.failed ? "\n" + outcome.message : std::string()));
    response.headers.emplace_back("X-Velkora-Applied", std::to_string(outcome.applied));
    return response;
  }
  return textResponse(404, "Not found");
}
