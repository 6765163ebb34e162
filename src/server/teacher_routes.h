// The teacher's pages of a class: every path under /<class>/teacher/ (and
// /<class>/teacher itself) is answered here.
#pragma once

#include "server/http_exchange.h"
#include "server/served_class.h"

HttpResponse teacherRoute(const ServedClass& served, const HttpRequest& request);
