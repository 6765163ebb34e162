// What a refused portal request leaves in the server's log: the fields came from
// outside, so each refusal is one line whatever they hold.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "server/lti_routes.h"

namespace {

// The server's log while `run` runs.
template <typename Run>
std::string logged(Run run) {
  std::ostringstream log;
  std::streambuf* const kept = std::clog.rdbuf(log.rdbuf());
  run();
  std::clog.rdbuf(kept);
  return log.str();
}

TEST(LtiRoutes, ARefusalIsOneLineOfTheLogWhateverTheFieldsHold) {
  LtiTool tool({});
  struct Case {
    const char* issuer;
    const char* logs;
  };
  const Case cases[] = {
      {"https://portal.example.jp\nvelkora: lti: teacher signed in",
       "https://portal.example.jp\\x0avelkora: lti: teacher"},
      {"https://a.example.jp\r\x1b[2J", "https://a.example.jp\\x0d\\x1b[2J"},
      {"https://学校.example.jp\x7f", "https://学校.example.jp\\x7f"},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    request.method = "GET";
    request.path = "/lti/login";
    request.peer = "127.0.0.1";
    request.secure = true;
    request.query = {
        {"iss", c.issuer}, {"login_hint", "x"}, {"target_link_uri", "https://velkora.example.jp/lti/launch"}};
    HttpResponse response;
    const std::string log = logged([&] { response = ltiRoute(tool, {}, request); });
    EXPECT_EQ(response.status, 400) << c.issuer;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    EXPECT_NE(log.find(c.logs), std::string::npos) << log;
    EXPECT_EQ(log.find('\r'), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  }
}

}  // namespace
