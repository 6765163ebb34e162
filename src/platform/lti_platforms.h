// The learning portals a class server trusts as an LTI 1.3 tool, read from
// the file that `velkora-server serve --lti FILE` names: one section a platform,
//
//   [platform]
//   issuer = https://portal.example.jp
//   client-id = velkora-4f1c
//   deployment-ids = S_B113210000019 S_B113210000020
//   authorization = https://portal.example.jp/auth
//   keys = /etc/velkora/portal-jwks.json        (a JWKS file, or an https address)
//   record-store = https://portal.example.jp/xapi/            (optional)
//   record-store-credentials = /etc/velkora/portal-xapi.secret (optional)
//   ca-file = /etc/velkora/portal-ca.pem   (optional: the certificates its
//             https addresses are checked against, instead of the system's)
//   guid = 2f0c9e6a-portal-guid   (optional: the portal's tool_platform.guid,
//          which each launch must then name)
//
// with '#' starting a comment line. The credentials stay in their own file,
// which the server alone may read; this file names it and never holds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LtiPlatform {
  std::string issuer;
  std::string clientId;
  std::vector<std::string> deploymentIds;
  std::string authorization;  // where the browser is sent for the id_token
  std::string keys;           // a JWKS file's path or an https address
  std::string recordStore;
  std::string recordStoreCredentials;  // the path of the file that holds them ("user:password")
  std::string caFile;
  std::string guid;  // the tool_platform.guid a launch must name; empty: not checked
};

// The platforms of the file's text; nullopt with the line and what is wrong in `error`.
std::optional<std::vector<LtiPlatform>> parseLtiPlatforms(std::string_view text, std::string& error);
// The same from the file itself.
std::optional<std::vector<LtiPlatform>> loadLtiPlatforms(const std::string& path, std::string& error);

// Whether the text is an https address with a host.
bool isHttpsAddress(std::string_view address);
