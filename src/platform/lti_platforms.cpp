/*
 * Reads a settings text into a list of platform sections and refuses it whole at the first thing
 * wrong. loadLtiPlatforms takes the bytes up to a limit and hands them to parseLtiPlatforms, which
 * goes line by line and fills the section opened last. Once the text is used up, each section goes
 * through problemOf and is compared with those before it, so settings may stand in any order
 * within their section. Nothing is kept between calls.
 */
#include "platform/lti_platforms.h"

#include <fstream>
#include <sstream>

namespace {

constexpr size_t LongestFile = 256 * 1024;
constexpr size_t LongestValue = 2048;

// '\r' counts as blank, so a file with CRLF line ends reads the same as one with LF. A text of
// blanks alone gives an empty one.
std::string trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return "";
  const size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string word; in >> word;) found.push_back(word);
  return found;
}

// What a section lacks or holds wrong; empty when it will do.
std::string problemOf(const LtiPlatform& platform) {
  if (!isHttpsAddress(platform.issuer)) return "issuer is not an https address";
  if (platform.clientId.empty()) return "client-id is missing";
  if (platform.deploymentIds.empty()) return "deployment-ids is missing";
  if (!isHttpsAddress(platform.authorization)) return "authorization is not an https address";
  if (platform.keys.empty() || (platform.keys[0] != '/' && !isHttpsAddress(platform.keys)))
    return "keys is neither an absolute file path nor an https address";
  // An optional setting is checked when it holds something; 'record-store =' with no value counts
  // as not given.
  if (!platform.recordStore.empty() && !isHttpsAddress(platform.recordStore))
    return "record-store is not an https address";
  if (!platform.recordStoreCredentials.empty() && platform.recordStoreCredentials[0] != '/')
    return "record-store-credentials is not an absolute file path";
  if (!platform.caFile.empty() && platform.caFile[0] != '/') return "ca-file is not an absolute file path";
  return "";
}

}  // namespace

bool isHttpsAddress(std::string_view address) {
  constexpr std::string_view Scheme = "https://";
  if (address.substr(0, Scheme.size()) != Scheme || address.size() == Scheme.size()) return false;
  const char first = address[Scheme.size()];
  if (first == '/' || first == ':' || first == '@') return false;
  // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as control
  // characters.
  for (const char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>') return false;
  return true;
}

std::optional<std::vector<LtiPlatform>> parseLtiPlatforms(std::string_view text, std::string& error) {
  std::vector<LtiPlatform> platforms;
  std::vector<size_t> startLines;
  size_t lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string line = trimmed(text.substr(0, end));
    // On a last line without '\n', `end` is npos: the substr above took all that was left, and the
    // whole text is dropped here, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so the number in an error is the line's
    // place in the file.
    ++lineNumber;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (line.empty() || line[0] == '#') continue;
    if (line == "[platform]") {
      platforms.emplace_back();
      startLines.push_back(lineNumber);
      continue;
    }
    // The first '=' divides name from value, so an address with 'a=b' in its query stays whole.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      error = where + "neither [platform] nor name = value";
      return std::nullopt;
    }
    if (platforms.empty()) {
      error = where + "a setting before the first [platform]";
      return std::nullopt;
    }
    const std::string name = trimmed(std::string_view(line).substr(0, equals));
    const std::string value = trimmed(std::string_view(line).substr(equals + 1));
    if (value.size() > LongestValue) {
      error = where + "the value is too long";
      return std::nullopt;
    }
    // Settings go to the section opened last. A name given twice keeps its later value, and a
    // second deployment-ids replaces the list rather than adding to it.
    LtiPlatform& platform = platforms.back();
    if (name == "issuer") {
      platform.issuer = value;
    } else if (name == "client-id") {
      platform.clientId = value;
    } else if (name == "deployment-ids") {
      platform.deploymentIds = words(value);
    } else if (name == "authorization") {
      platform.authorization = value;
    } else if (name == "keys") {
      platform.keys = value;
    } else if (name == "record-store") {
      platform.recordStore = value;
    } else if (name == "record-store-credentials") {
      platform.recordStoreCredentials = value;
    } else if (name == "ca-file") {
      platform.caFile = value;
    } else if (name == "guid") {
      platform.guid = value;
    } else {
      error = where + "unknown setting '" + name + "'";
      return std::nullopt;
    }
  }
  for (size_t i = 0; i < platforms.size(); ++i) {
    const std::string problem = problemOf(platforms[i]);
    const std::string where = "the [platform] of line " + std::to_string(startLines[i]) + ": ";
    if (!problem.empty()) {
      error = where + problem;
      return std::nullopt;
    }
    // One issuer may have several sections as long as their client ids differ; LtiTool::login then
    // needs the client_id to tell them apart.
    for (size_t j = 0; j < i; ++j)
      if (platforms[j].issuer == platforms[i].issuer && platforms[j].clientId == platforms[i].clientId) {
        error = where + "the same issuer and client-id as the one of line " + std::to_string(startLines[j]);
        return std::nullopt;
      }
  }
  if (platforms.empty()) error = "no [platform] section";
  return platforms.empty() ? std::nullopt : std::optional(platforms);
}

std::optional<std::vector<LtiPlatform>> loadLtiPlatforms(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  // One byte more than the limit is asked for: 262145 bytes read means too long, while a file of
  // exactly 262144 passes. A shorter file ends the read early, and gcount gives its true size.
  std::string text(LongestFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > LongestFile) {
    error = path + " is too long";
    return std::nullopt;
  }
  std::optional<std::vector<LtiPlatform>> platforms = parseLtiPlatforms(text, error);
  if (!platforms) error = path + ": " + error;
  return platforms;
}
