// One HTTP request as the server's routes see it, and the answer a route gives.
// The HTTP library fills these in; no route ever parses HTTP itself.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method;                          // "GET", "POST", ...
  std::string path;                            // decoded path below the class's prefix, e.g. "/teacher/files"
  std::map<std::string, std::string> query;    // decoded query arguments
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;                            // at most the route's limit; larger bodies never reach a route
  std::string peer;                            // the client's address, for slowing sign-in attempts
  bool secure = false;                         // served over TLS
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // e.g. Content-Type, Set-Cookie
  std::string body;
  // A body too large to hold, sent as it is made: `streamSize` bytes that
  // `stream` gives in order from an offset (their count; less than 1 when it
  // cannot go on, and the exchange is broken off). Used instead of `body` when set.
  std::function<ssize_t(uint64_t offset, char* buffer, size_t length)> stream;
  uint64_t streamSize = 0;
};

// A header's value; empty when the request has none.
std::string headerValue(const HttpRequest& request, const std::string& name);
// This server's own origin as a browser names it ("http://host:port").
std::string ownOrigin(const HttpRequest& request);
// Whether a browser says the request comes from this server's own pages: a
// page of another site may neither write a pupil's records nor act for a
// teacher. `typedAddress` also takes a request the user started by typing the
// address (Sec-Fetch-Site "none").
bool fromOwnSite(const HttpRequest& request, bool typedAddress);
// What a request of another method is told, in Japanese: "GET", "POST" or "GET, HEAD" is what the address takes.
std::string wrongMethodText(const std::string& allowed);
// The values of the request's cookies of that name, in their order.
std::vector<std::string> cookies(const HttpRequest& request, const std::string& name);
// The longest form body read; a longer one reads as no fields.
constexpr size_t LongestFormBody = 256 * 1024;
// An HTML form's body (application/x-www-form-urlencoded), decoded; empty when it is too long.
std::map<std::string, std::string> formFields(const std::string& body);
// Text for a URL's path or query, or a header's RFC 5987 value: every byte but
// letters, digits and - _ . ~ as %XX.
std::string percentEncoded(const std::string& text);
// A path segment as browsers write it in an address ("4%E5%B9%B42%E7%B5%84"),
// so that a cookie's Path and a typed address agree: what they escape is
// escaped, nothing else.
std::string pathSegment(const std::string& text);
