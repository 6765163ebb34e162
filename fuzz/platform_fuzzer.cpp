// What the school's platforms hand the server, whatever it holds: a register's
// CSV, a OneRoster bulk set, the platforms file, a class folder's roster file
// and a posted id_token. Nothing throws, nothing reads past its input.
//
// The input's first byte says which; the rest is the text. A OneRoster set is
// its files apart by a form feed, in the order of the names below.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/csv_reader.h"
#include "platform/lti_platforms.h"
#include "platform/lti_tool.h"
#include "platform/oneroster.h"
#include "server/class_roster.h"

namespace {

LtiTool& tool() {
  static LtiTool made({LtiPlatform{"https://portal.example.jp",
                                   "client",
                                   {"S_B113210000019"},
                                   "https://portal.example.jp/auth",
                                   "/nonexistent/jwks.json",
                                   "",
                                   "",
                                   ""}},
                      [] { return int64_t{1'800'000'000}; });
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  switch (data[0] % 5) {
    case 0: readCsv(text); break;
    case 1: parseLtiPlatforms(text, error); break;
    case 2: parseClassRoster(text); break;
    case 3: {
      std::map<std::string, std::string> files;
      const char* const names[] = {"manifest.csv", "classes.csv", "users.csv", "enrollments.csv"};
      size_t at = 0;
      for (const char* name : names) {
        const size_t end = std::min(text.find('\f', at), text.size());
        files[name] = std::string(text.substr(at, end - at));
        at = std::min(end + 1, text.size());
      }
      readOneRoster(files, error);
      break;
    }
    default: {
      const LtiLoginAnswer login = tool().login(
          {{"iss", "https://portal.example.jp"}, {"login_hint", "h"}, {"target_link_uri", "https://tool/lti/launch"}},
          "https://tool/lti/launch", "");
      const size_t state = login.redirect.find("state=");
      tool().launch(std::string(text), state == std::string::npos ? "" : login.redirect.substr(state + 6, 64), "");
    }
  }
  return 0;
}
