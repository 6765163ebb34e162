#include "server/class_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "machine/run_time.h"
#include "server/folder_access.h"
#include "server/folder_file.h"
#include "server/launch_sessions.h"
#include "server/lti_routes.h"
#include "server/teacher_routes.h"
#include "server/xapi_outbox.h"
#include "teacher/report_text.h"

using namespace machine;

namespace fs = std::filesystem;

namespace {

// Bytes of a class's name: 21 full-width characters, far more than a school writes.
constexpr size_t LaunchTicketLimit = 256;
constexpr size_t LongestAnswerLog = size_t{16} << 20;

HttpResponse textResponse(int status, const std::string& text) {
  HttpResponse response;
  response.status = status;
  response.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
  response.body = text + "\n";
  return response;
}

// What the pupils' page and its browser are told, in the words the page shows on its strip.
constexpr const char* NoSuchAddress = "そのアドレスはありません。";
constexpr const char* FromAnotherSite = "ほかのサイトのページからは受け付けません。";
constexpr const char* NotTheDrillsForm = "ドリルが送る形ではないため、受け付けません。";
constexpr const char* NotAWrongAnswerFile = "誤答の記録のファイルの名前ではありません。";
constexpr const char* NoRecordsYet = "この学習者の誤答の記録は、まだありません。";

// A request of a method the address does not take, with the one it takes.
HttpResponse wrongMethod(const char* allowed) {
  HttpResponse response = textResponse(405, wrongMethodText(allowed));
  response.headers.emplace_back("Allow", allowed);
  return response;
}

// The class segment of the path and what follows it ("/4b/api/sync" -> "4b", "/api/sync").
bool splitClass(const std::string& path, std::string& id, std::string& rest) {
  if (path.empty() || path[0] != '/') return false;
  // "/4b" leaves `rest` empty while "/4b/" leaves "/"; handle tells them apart to redirect the
  // first.
  const size_t slash = path.find('/', 1);
  id = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  rest = slash == std::string::npos ? std::string() : path.substr(slash);
  return isClassId(id);
}

// Matches the whole segment, so that "/teachers" is not taken for the teacher's pages.
bool isTeacherPath(const std::string& rest) { return rest == "/teacher" || rest.rfind("/teacher/", 0) == 0; }

bool holdsLearnerFiles(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("HDATA", 0) == 0 || name.rfind("HLOG", 0) == 0) return true;
  }
  return false;
}

// The class's name from its folder's, as it is when it can be one.
std::string classIdOf(const std::string& folderName) {
  return isClassId(folderName) && !isReservedClassId(folderName) ? folderName : "class";
}

}  // namespace

ClassServer::ClassServer(const fs::path& data, const PageAssets* page, LtiTool* lti, XapiOutbox* statements)
    : data_(data), page_(page), lti_(lti), statements_(statements) {
  dataFd_ = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dataFd_ < 0) throw std::system_error(errno, std::generic_category(), data.string());
  if (holdsLearnerFiles(data)) {
    std::error_code ignored;
    own_ = ServedClass{classIdOf(fs::weakly_canonical(data, ignored).filename().string()), data, data};
  }
}

ClassServer::~ClassServer() { ::close(dataFd_); }

std::vector<ServedClass> ClassServer::classes() const {
  std::vector<ServedClass> found;
  if (DIR* entries = ::fdopendir(::dup(dataFd_))) {
    ::rewinddir(entries);  // a dup shares the offset that the listing before left at the end
    while (const dirent* entry = ::readdir(entries))
      if (const std::optional<FoundClass> served = isClassId(entry->d_name) ? find(entry->d_name) : std::nullopt)
        if (!served->own) found.push_back(served->served);
    ::closedir(entries);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  if (own_ && std::none_of(found.begin(), found.end(), [&](const auto& c) { return c.id == own_->id; }))
    found.insert(found.begin(), *own_);
  return found;
}

// One look at the folder's entry a request: no listing of the data folder.
std::optional<ClassServer::FoundClass> ClassServer::find(const std::string& id) const {
  if (!isClassId(id) || isReservedClassId(id)) return std::nullopt;
  FoundClass found;
  if (::fstatat(dataFd_, id.c_str(), &found.folder, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(found.folder.st_mode)) {
    found.served = {id, data_ / id, data_};
    return found;
  }
  if (own_ && own_->id == id && ::fstat(dataFd_, &found.folder) == 0) {
    found.served = *own_;
    found.own = true;
    return found;
  }
  return std::nullopt;
}

std::shared_ptr<ClassStore> ClassServer::storeOf(const FoundClass& found) const {
  const std::lock_guard<std::mutex> lock(storesMutex_);
  std::shared_ptr<ClassStore>& store = found.own ? ownStore_ : stores_[found.served.id];
  if (store && store->worksIn(found.folder)) return store;
  // A class's first write, or its folder made anew: a store of its own. A
  // request still working in the one before keeps that alive until it ends.
  store.reset();
  const int fd = found.own
                     ? ::dup(dataFd_)
                     : ::openat(dataFd_, found.served.id.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // What keeps the server from a class goes to its log, for the IT person.
  if (fd < 0) {
    reportClassFolderProblem(found.served);
    return nullptr;
  }
  try {
    store = std::make_shared<ClassStore>(fd);
  } catch (const std::system_error& error) {
    // Another server in the folder is no problem of its modes.
    if (reportClassFolderProblem(found.served).empty())
      std::fprintf(stderr, "velkora-server: class %s: %s\n", found.served.id.c_str(), error.what());
    return nullptr;
  }
  return store;
}

size_t ClassServer::bodyLimit(const std::string& path) {
  if (isLtiPath(path)) return LtiBodyLimit;
  std::string id, rest;
  if (!splitClass(path, id, rest)) return 0;
  if (isTeacherPath(rest)) return teacherBodyLimit(rest);
  if (rest == "/api/sync") return PupilSyncLimit;
  if (rest == "/api/launch") return LaunchTicketLimit;
  return 0;
}

HttpResponse ClassServer::handle(const HttpRequest& request) const {
  if (isLtiPath(request.path)) return lti_ ? ltiRoute(*lti_, classes(), request) : textResponse(404, NoSuchAddress);
  std::string id, rest;
  const std::optional<FoundClass> found = splitClass(request.path, id, rest) ? find(id) : std::nullopt;
  if (!found) return textResponse(404, "そのクラスはありません。アドレスのクラスの名前を確かめてください。");

  if (rest.empty()) {
    HttpResponse response = textResponse(301, "/" + id + "/ へ移りました。");
    response.headers.emplace_back("Location", "/" + pathSegment(id) + "/");
    return response;
  }
  HttpRequest below = request;
  below.path = rest;
  if (isTeacherPath(rest)) return teacherRoute(found->served, below);
  if (rest.rfind("/api/", 0) == 0) return pupilApi(*found, below);

  const bool reading = request.method == "GET" || request.method == "HEAD";
  HttpResponse response;
  if (page_ && reading && rest[0] == '/' && page_->answer(rest.substr(1), request, response)) return response;
  return textResponse(404, "そのページはありません。");
}

namespace {

// The page of a pupil launched from the school's portal brings its ticket
// (once) for the session it then holds: {"learner": ..., "session": ...}.
HttpResponse launchedPupil(const ServedClass& served, const HttpRequest& request) {
  if (request.method != "POST") return wrongMethod("POST");
  if (!fromOwnSite(request, false)) return textResponse(403, FromAnotherSite);
  const std::optional<Launched> launched = launchSessions().redeemTicket(request.body);
  if (!launched || launched->teacher || launched->served.id != served.id || launched->served.folder != served.folder)
    return textResponse(403, "この起動は使用済みか、期限が切れています。もう一度ポータルから開いてください。");
  HttpResponse response = textResponse(200, "");
  response.headers[0].second = "application/json; charset=utf-8";
  response.body = "{\"learner\":" + jsonString(launched->learner) +
                  ",\"session\":" + jsonString(launchSessions().openPupilSession(*launched)) + "}";
  return response;
}

// Whether the file is one of the learner's own.
bool isLearnersFile(const LearnerFileName& file, const std::string& learner) {
  const std::optional<LearnerFileName> own =
      learnerFileName((file.kind == LearnerFileKind::WrongAnswers ? "HDATA" + learner : "HLOG" + learner + ".csv"));
  return own && own->utf8 == file.utf8;
}

}  // namespace

// A launched pupil's finished tests and re-presentations, from the answer log lines now on the disk.
void ClassServer::keepStatements(const Launched& pupil, const PupilSync& sync, uint64_t applied) const {
  for (const PupilWrite& write : sync.writes) {
    if (write.kind != WriteKind::AppendLines || write.sequence > applied) continue;
    if (!statements_->makesStatements(pupil, write.data)) continue;
    const std::optional<std::string> log = readRegularFile(pupil.served.folder / write.file.utf8, LongestAnswerLog);
    if (log) statements_->keepStatementsOf(pupil, write.data, *log);
  }
}

HttpResponse ClassServer::pupilApi(const FoundClass& found, const HttpRequest& request) const {
  if (request.path == "/api/class-list") return classListRoute(found.served, request);
  if (request.path == "/api/launch") return launchedPupil(found.served, request);
  if (request.path != "/api/records" && request.path != "/api/sync") return textResponse(404, NoSuchAddress);
  // A launched pupil's page names its session: it may touch that learner's files alone.
  std::optional<Launched> launched;
  if (const std::string session = headerValue(request, "x-velkora-launch"); !session.empty()) {
    launched = launchSessions().pupilSession(session);
    if (!launched || launched->served.id != found.served.id || launched->served.folder != found.served.folder)
      return textResponse(403, "ポータルからの起動が切れています。もう一度ポータルから開いてください。");
  }
  const std::shared_ptr<ClassStore> kept = storeOf(found);
  if (!kept) return textResponse(503, "このクラスのフォルダーに書けません");
  ClassStore& store = *kept;
  if (request.path == "/api/records") {
    if (request.method != "GET") return wrongMethod("GET");
    const auto name = request.query.find("name");
    const std::optional<LearnerFileName> file =
        name == request.query.end() ? std::nullopt : learnerFileName(name->second);
    if (!file || file->kind != LearnerFileKind::WrongAnswers) return textResponse(400, NotAWrongAnswerFile);
    if (launched && !isLearnersFile(*file, launched->learner))
      return textResponse(403, "ほかの人のファイルは読めません");
    try {
      const std::optional<StoredFile> stored = store.wrongAnswers(*file);
      if (!stored) return textResponse(404, NoRecordsYet);
      HttpResponse response;
      response.headers = {{"Content-Type", "application/octet-stream"},
                          {"Cache-Control", "no-store"},
                          {"X-Velkora-File", percentEncoded(stored->name)}};
      response.body = stored->bytes;
      return response;
    } catch (const RuntimeError& error) {
      std::fprintf(stderr, "velkora-server: class %s: %s cannot be read: %s\n", found.served.id.c_str(),
                   file->utf8.c_str(), error.what());
      return textResponse(503, std::string("誤答の記録を読めませんでした（") + error.what() + "）。");
    }
  }
  if (request.path == "/api/sync") {
    if (request.method != "POST") return wrongMethod("POST");
    if (!fromOwnSite(request, false)) return textResponse(403, FromAnotherSite);
    if (headerValue(request, "content-type") != "application/octet-stream") return textResponse(415, NotTheDrillsForm);
    const std::optional<PupilSync> sync = parsePupilSync(request.body);
    if (!sync) return textResponse(400, "ドリルが書く記録ではないため、受け付けません");
    if (launched)
      for (const PupilWrite& write : sync->writes)
        if (!isLearnersFile(write.file, launched->learner))
          return textResponse(403, "ほかの人のファイルには書けません");
    const SyncOutcome outcome = store.apply(*sync, request.peer);
    const bool applied = outcome.status == SyncOutcome::Status::Applied;
    const bool cloned = outcome.status == SyncOutcome::Status::ClonedDevice;
    if (!outcome.reason.empty())
      std::fprintf(stderr, "velkora-server: class %s: %s\n", found.served.id.c_str(), outcome.reason.c_str());
    if (outcome.status == SyncOutcome::Status::Failed) reportClassFolderProblem(found.served);
    if (launched && statements_) keepStatements(*launched, *sync, outcome.applied);
    HttpResponse response =
        textResponse(applied  ? 200
                     : cloned ? 409
                              : 503,
                     "applied " + std::to_string(outcome.applied) + (applied ? std::string() : "\n" + outcome.message));
    response.headers.emplace_back("X-Velkora-Applied", std::to_string(outcome.applied));
    // The page takes a new id of its own and sends its writes again under it.
    if (cloned) response.headers.emplace_back("X-Velkora-Device", "fresh");
    return response;
  }
  return textResponse(404, NoSuchAddress);
}
