#include "server/teacher_routes.h"

HttpResponse teacherRoute(const ServedClass&, const HttpRequest&) {
  HttpResponse response;
  response.status = 404;
  response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  response.body = "Not found\n";
  return response;
}
