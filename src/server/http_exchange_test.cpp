// Whether a request comes from the server's own pages, as a browser tells it
// by Origin and Sec-Fetch-Site: a page of another site may not write.
#include "server/http_exchange.h"

#include <gtest/gtest.h>

namespace {

TEST(FromOwnSite, OnlyTheServersOwnOriginAndSiteAreTaken) {
  struct Case {
    const char* origin;  // nullptr: none sent
    const char* site;    // nullptr: none sent
    bool secure, typed, own;
  } cases[] = {
      {"http://server.school:8080", "same-origin", false, false, true},
      {nullptr, nullptr, false, false, true},  // an older browser, or a program of the school's
      {"https://server.school:8080", nullptr, true, false, true},
      // Origins that merely hold the server's host are other sites.
      {"http://server.school:8080.elsewhere.example", nullptr, false, false, false},
      {"http://evil-server.school:8080", nullptr, false, false, false},
      {"http://elsewhere.example/http://server.school:8080", nullptr, false, false, false},
      {"http://server.school", nullptr, false, false, false},
      {"http://server.school:80800", nullptr, false, false, false},
      {"https://server.school:8080", nullptr, false, false, false},  // another scheme
      {"http://server.school:8080", nullptr, true, false, false},
      {"null", nullptr, false, false, false},
      {"", nullptr, false, false, false},
      // Sec-Fetch-Site: another site never; typed into the address bar only where that is asked for.
      {nullptr, "cross-site", false, false, false},
      {nullptr, "same-site", false, false, false},
      {nullptr, "none", false, false, false},
      {nullptr, "none", false, true, true},
      {"http://elsewhere.example", "none", false, true, false},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    request.secure = c.secure;
    request.headers["host"] = "server.school:8080";
    if (c.origin) request.headers["origin"] = c.origin;
    if (c.site) request.headers["sec-fetch-site"] = c.site;
    EXPECT_EQ(fromOwnSite(request, c.typed), c.own)
        << (c.origin ? c.origin : "no origin") << ", " << (c.site ? c.site : "no site") << (c.typed ? ", typed" : "");
  }
  HttpRequest noHost;
  noHost.headers["origin"] = "http://";
  EXPECT_FALSE(fromOwnSite(noHost, false));
}

}  // namespace
