// The class server's addresses for the school's portal, the same for every
// class: /lti/login (the login initiation, GET or POST) and /lti/launch (the
// id_token's POST), and /lti/teacher?ticket=T where a launched teacher's
// browser comes to be signed in. A launch finds its class by the context's
// sourcedId in the class folders' rosters, and a pupil by the sourcedId.
#pragma once

#include <vector>

#include "platform/lti_tool.h"
#include "server/http_exchange.h"
#include "server/served_class.h"

constexpr size_t LtiBodyLimit = 64 * 1024;  // an id_token with its form

bool isLtiPath(const std::string& path);
// `classes` are the classes the server serves now.
HttpResponse ltiRoute(LtiTool& tool, const std::vector<ServedClass>& classes, const HttpRequest& request);
