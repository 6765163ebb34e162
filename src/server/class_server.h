// The class server's routes: a class at /<class>/ (its page, the pupils' api/
// and the teacher's pages below teacher/), nothing outside the classes.
//
// The classes are the folders of the data folder as they are when a request
// comes: a class folder made while the server runs (by hand, or by `velkora
// password`) is served at once, and one removed is no longer served. A class
// is a plain folder directly in the data folder (no symbolic link) whose name
// is a class's address segment (isClassId); and the data folder itself, named
// after its own folder, when it holds learner files as the server starts.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/lti_tool.h"
#include "server/class_id.h"
#include "server/class_store.h"
#include "server/http_exchange.h"
#include "server/page_assets.h"
#include "server/served_class.h"

class XapiOutbox;
struct Launched;
struct PupilSync;

class ClassServer {
 public:
  // `page` may be null: then the server serves no page, only the routes;
  // `lti` null: no launch from a school's portal; `statements` null: no
  // statements of launched pupils for the portal's record store.
  // Throws std::system_error when the data folder cannot be opened.
  ClassServer(const std::filesystem::path& data, const PageAssets* page, LtiTool* lti = nullptr,
              XapiOutbox* statements = nullptr);
  ~ClassServer();
  ClassServer(const ClassServer&) = delete;
  ClassServer& operator=(const ClassServer&) = delete;

  // The request's path is the whole path of the address, decoded.
  HttpResponse handle(const HttpRequest& request) const;

  // The largest body the route of that path takes; a larger one never reaches it.
  static size_t bodyLimit(const std::string& path);

  // The classes the data folder holds now, by their address segment.
  std::vector<ServedClass> classes() const;

 private:
  // A class found for a request, with what tells its folder from a later one of the same name.
  struct FoundClass {
    ServedClass served;
    struct stat folder {};
    bool own = false;  // the data folder itself
  };
  std::optional<FoundClass> find(const std::string& id) const;
  // The class's store, made when the class is first written to; null when its folder cannot be opened.
  std::shared_ptr<ClassStore> storeOf(const FoundClass& found) const;
  HttpResponse pupilApi(const FoundClass& found, const HttpRequest& request) const;
  void keepStatements(const Launched& pupil, const PupilSync& sync, uint64_t applied) const;

  std::filesystem::path data_;
  int dataFd_ = -1;
  std::optional<ServedClass> own_;
  const PageAssets* page_;
  LtiTool* lti_;
  XapiOutbox* statements_;
  mutable std::mutex storesMutex_;
  mutable std::map<std::string, std::shared_ptr<ClassStore>> stores_;  // by the class's id
  mutable std::shared_ptr<ClassStore> ownStore_;
};

// The pupils' sync body may hold this much: a tablet sends a longer backlog in parts.
inline constexpr size_t PupilSyncLimit = 1024 * 1024;
