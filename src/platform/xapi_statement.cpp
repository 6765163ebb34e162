/*
 * Builds the JSON text of an xAPI statement from a FinishedActivity and makes a repeatable UUID
 * from a seed. The result object is filled first, then packed into the statement, which takes it
 * over, so releasing the statement releases the whole tree. Duration and timestamp appear only
 * when both stored times can be read. Times are taken in the process's time zone.
 */
#include "platform/xapi_statement.h"

#include <jansson.h>
#include <openssl/sha.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr const char* Extension = "https://velkora.example.org/xapi/extensions/";

// Seconds since 1970 of a local "YYYY-MM-DD HH:MM:SS", with its ISO 8601 text; false when it is none.
bool localTime(const std::string& text, std::time_t& when, std::string& iso) {
  std::tm parts{};
  // Fewer than six numbers means no time, so an empty or date-only text returns false.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                  &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6)
    return false;
  // struct tm counts years from 1900 and months from 0: 2024-06 becomes 124 and 5.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  // -1 lets mktime work out whether summer time applies; it also normalises the parts, which
  // strftime then prints.
  parts.tm_isdst = -1;
  when = std::mktime(&parts);
  if (when == -1) return false;
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S%z", &parts);
  iso = buffer;
  iso.insert(iso.size() - 2, ":");  // +0900 -> +09:00
  return true;
}

// An ISO 8601 duration. 215 seconds gives 215 / 60 % 60 = 3 and 215 % 60 = 35, so PT3M35S; 3600
// gives PT1H0M0S, and a negative span PT0S.
std::string duration(long seconds) {
  if (seconds < 0) seconds = 0;
  std::string text = "PT";
  if (seconds >= 3600) text += std::to_string(seconds / 3600) + "H";
  if (seconds >= 60) text += std::to_string(seconds / 60 % 60) + "M";
  return text + std::to_string(seconds % 60) + "S";
}

// Returns a new reference, which the "o" in the statement's format takes over.
json_t* languageMap(const char* japanese, const char* english) {
  return json_pack("{s:s, s:s}", "ja-JP", japanese, "en-US", english);
}

}  // namespace

std::string statementIdOf(const std::string& seed) {
  unsigned char hash[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), hash);
  // SHA-256 gives 32 bytes, of which the first 16 make the id; the masks overwrite only the
  // version and variant bits, so 0xFF becomes 0x5F here and 0xBF in byte 8.
  hash[6] = static_cast<unsigned char>((hash[6] & 0x0F) | 0x50);  // version 5: made from a name
  hash[8] = static_cast<unsigned char>((hash[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static const char* const Hex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) {
    // Hyphens before these bytes give the groups 8-4-4-4-12, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += Hex[hash[i] >> 4];
    id += Hex[hash[i] & 15];
  }
  return id;
}

std::string xapiStatement(const FinishedActivity& finished, const std::string& id) {
  std::time_t started = 0, ended = 0;
  std::string startIso, endIso;
  const bool timed = localTime(finished.startedAt, started, startIso) && localTime(finished.endedAt, ended, endIso);

  json_t* result = json_object();
  json_object_set_new(result, "completion", json_true());
  if (!finished.score.empty()) {
    // std::stod throws on text that is no number or is out of range; the statement then goes out
    // without a score.
    try {
      json_object_set_new(result, "score", json_pack("{s:f}", "raw", std::stod(finished.score)));
    } catch (const std::exception&) {
    }
  }
  if (timed) json_object_set_new(result, "duration", json_string(duration(static_cast<long>(ended - started)).c_str()));
  json_t* extensions = json_pack("{s:i, s:i}", (std::string(Extension) + "problems").c_str(), finished.problems,
                                 (std::string(Extension) + "wrong-digits").c_str(), finished.wrongDigits);
  // What the answers show of the pupil is part of the result, not of its circumstances (the context).
  if (!finished.errors.empty()) {
    json_t* errors = json_array();
    for (const FinishedActivity::NamedError& error : finished.errors)
      json_array_append_new(errors,
                            json_pack("{s:s, s:{s:s}}", "id", error.id.c_str(), "name", "ja-JP", error.label.c_str()));
    json_object_set_new(extensions, (std::string(Extension) + "systematic-errors").c_str(), errors);
  }
  json_object_set_new(result, "extensions", extensions);

  // The arguments must follow the format in order, number and type, since the compiler does not
  // check them against it. "s" copies a string, "o" takes over a reference.
  json_t* statement = json_pack(
      "{s:s, s:{s:s, s:{s:s, s:s}}, s:{s:s, s:o}, s:{s:s, s:s, s:{s:o, s:s}}, s:o, s:{s:s, s:s, s:{s:[{s:s, s:s}]}}}",
      "id", id.c_str(),  //
      "actor", "objectType", "Agent", "account", "homePage", finished.issuer.c_str(), "name", finished.subject.c_str(),
      "verb", "id", "http://adlnet.gov/expapi/verbs/completed", "display", languageMap("完了した", "completed"),
      "object", "objectType", "Activity", "id", finished.activity.c_str(), "definition", "name",
      finished.test ? languageMap("3けたのひき算 テスト", "three-digit subtraction: test")
                    : languageMap("3けたのひき算 やり直し", "three-digit subtraction: re-presentation"),
      "type", "http://adlnet.gov/expapi/activities/assessment",  //
      "result", result,                                          //
      "context", "platform", "Velkora", "language", "ja-JP", "contextActivities", "category", "objectType", "Activity",
      "id", CourseOfStudyCode);
  if (timed) json_object_set_new(statement, "timestamp", json_string(endIso.c_str()));
  // Sorted keys make equal statements equal text. The caller owns the buffer, hence the free; a
  // failed dump returns an empty string.
  char* text = json_dumps(statement, JSON_COMPACT | JSON_SORT_KEYS);
  std::string json = text ? text : "";
  free(text);
  json_decref(statement);
  return json;
}
