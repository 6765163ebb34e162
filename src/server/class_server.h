// The class server's routes: a class at /<class>/ (its page, the pupils' api/
// and the teacher's pages below teacher/), nothing outside the classes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/class_store.h"
#include "server/http_exchange.h"
#include "server/page_assets.h"
#include "server/served_class.h"

class ClassServer {
 public:
  // `page` may be null: then the server serves no page, only the routes.
  ClassServer(const std::vector<ServedClass>& classes, const PageAssets* page);

  // The request's path is the whole path of the address, decoded.
  HttpResponse handle(const HttpRequest& request) const;

  // The largest body the route of that path takes; a larger one never reaches it.
  static size_t bodyLimit(const std::string& path);

  const std::vector<ServedClass>& classes() const { return classes_; }

 private:
  HttpResponse pupilApi(size_t index, const HttpRequest& request) const;

  std::vector<ServedClass> classes_;
  std::vector<std::unique_ptr<ClassStore>> stores_;
  const PageAssets* page_;
};

// Whether the text can be a class's address segment: 1 to 32 of a to z, 0 to
// 9, '-' and '_', starting with a letter or digit.
bool isClassId(const std::string& id);

// The pupils' sync body may hold this much: a tablet sends a longer backlog in parts.
inline constexpr size_t PupilSyncLimit = 1024 * 1024;
