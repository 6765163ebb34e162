/*
 * Checks RS256-signed tokens against a platform's public RSA keys, and keeps those keys fresh.
 * KeySource reads a key set from an https address or a local file, has JwkSet::parse turn it into
 * cjose keys, and caches the result under a mutex. A caller can take a token's key id with
 * tokenKeyId, ask keysFor for a set, and pass the token to verifiedPayload on that set. Functions
 * that can fail return an empty optional and put the reason in error.
 */
#include "platform/jose_keys.h"

#include <cjose/cjose.h>
#include <curl/curl.h>
#include <jansson.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

constexpr size_t LongestKeySet = 64 * 1024;
constexpr int64_t KeptSeconds = 10 * 60;
constexpr int64_t ShortestRefetchSeconds = 30;
constexpr long FetchSeconds = 5;

std::string cjoseError(const cjose_err& error) { return error.message ? error.message : "cjose failed"; }

// Inode, size and modification time together show both an edit in place and a replacement by
// renaming. A file that cannot be examined gives the empty stamp.
std::string fileStamp(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "";
  return std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) + ":" +
         std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

// Curl's write callback: any return other than the number of bytes offered makes curl abort the
// transfer. A body of exactly the limit still fits.
size_t appendBounded(char* data, size_t size, size_t count, void* user) {
  auto* into = static_cast<std::pair<std::string*, size_t>*>(user);
  const size_t bytes = size * count;
  if (into->first->size() + bytes > into->second) return 0;  // too long: curl stops
  into->first->append(data, bytes);
  return bytes;
}

}  // namespace

// Requires exactly three parts split by dots. Only the third, the signature, may be empty.
bool isCompactJws(std::string_view token) {
  size_t parts = 0;
  size_t begin = 0;
  while (true) {
    const size_t dot = std::min(token.find('.', begin), token.size());
    const std::string_view part = token.substr(begin, dot - begin);
    ++parts;
    // Four base64url characters carry three bytes, and a remainder of one character holds just 6
    // bits, less than a byte. So a part of 5 characters is refused, while 6 or 7 pass.
    if ((parts < 3 && part.empty()) || part.size() % 4 == 1) return false;
    for (const char c : part)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    if (dot == token.size()) return parts == 3;
    if (parts == 3) return false;
    begin = dot + 1;
  }
}

// Keys that are not RSA, are meant for another use or fail to import are skipped, so one odd entry
// does not spoil the set. A set left with no key is an error.
std::optional<JwkSet> JwkSet::parse(std::string_view jwks, std::string& error) {
  json_error_t parseError;
  json_t* root = json_loadb(jwks.data(), jwks.size(), 0, &parseError);
  if (!root) {
    error = std::string("the key set is no JSON: ") + parseError.text;
    return std::nullopt;
  }
  JwkSet set;
  json_t* keys = json_object_get(root, "keys");
  size_t index = 0;
  json_t* key = nullptr;
  if (json_is_array(keys)) {
    json_array_foreach(keys, index, key) {
      const char* kty = json_string_value(json_object_get(key, "kty"));
      const char* use = json_string_value(json_object_get(key, "use"));
      if (!kty || std::string(kty) != "RSA" || (use && std::string(use) != "sig")) continue;
      cjose_err importError;
      cjose_jwk_t* jwk = cjose_jwk_import_json(reinterpret_cast<cjose_header_t*>(key), &importError);
      if (!jwk) continue;
      const char* kid = json_string_value(json_object_get(key, "kid"));
      // The shared pointer lets copies of a set share one cjose key, released with the last copy.
      // A key without an id is kept under the empty one.
      set.keys_.push_back({kid ? kid : "", std::shared_ptr<cjose_jwk_t>(jwk, cjose_jwk_release)});
    }
  }
  json_decref(root);
  if (set.keys_.empty()) {
    error = "the key set holds no RSA signing key";
    return std::nullopt;
  }
  return set;
}

bool JwkSet::hasKey(const std::string& kid) const {
  for (const Key& key : keys_)
    if (key.kid == kid) return true;
  return false;
}

std::optional<std::string> JwkSet::verifiedPayload(std::string_view token, std::string& error) const {
  if (!isCompactJws(token)) {
    error = "the id_token is no compact JWS of base64url parts";
    return std::nullopt;
  }
  cjose_err failure;
  cjose_jws_t* jws = cjose_jws_import(token.data(), token.size(), &failure);
  if (!jws) {
    error = "the id_token is no JWS: " + cjoseError(failure);
    return std::nullopt;
  }
  std::optional<std::string> payload;
  cjose_header_t* header = cjose_jws_get_protected(jws);
  const char* alg = header ? cjose_header_get(header, CJOSE_HDR_ALG, &failure) : nullptr;
  const char* kidText = header ? cjose_header_get(header, CJOSE_HDR_KID, &failure) : nullptr;
  const std::string kid = kidText ? kidText : "";
  // The algorithm is fixed here before any key is tried, so the token's own header cannot choose
  // another.
  if (!alg || std::string(alg) != CJOSE_HDR_ALG_RS256) {
    error = std::string("the id_token is signed with ") + (alg ? alg : "no algorithm") + ", not RS256";
  } else {
    // Set ahead of the loop and left in place on success, so callers must judge by the returned
    // optional, not by error.
    error = kid.empty() ? "no key of the platform verifies the signature"
                        : "the platform has no key '" + kid + "' that verifies the signature";
    for (const Key& key : keys_) {
      // A token without a key id is tried against every key in turn; one with an id only against
      // keys of that id.
      if (!kid.empty() && key.kid != kid) continue;
      if (!cjose_jws_verify(jws, key.jwk.get(), &failure)) continue;
      uint8_t* plaintext = nullptr;
      size_t length = 0;
      // The plaintext belongs to jws, so it is copied before the release below.
      if (cjose_jws_get_plaintext(jws, &plaintext, &length, &failure))
        payload = std::string(reinterpret_cast<const char*>(plaintext), length);
      break;
    }
  }
  cjose_jws_release(jws);
  return payload;
}

// Nothing is verified here: the id serves only to pick keys. An empty result means a malformed
// token or one without an id.
std::string tokenKeyId(std::string_view token) {
  if (!isCompactJws(token)) return "";
  cjose_err failure;
  cjose_jws_t* jws = cjose_jws_import(token.data(), token.size(), &failure);
  if (!jws) return "";
  cjose_header_t* header = cjose_jws_get_protected(jws);
  const char* kid = header ? cjose_header_get(header, CJOSE_HDR_KID, &failure) : nullptr;
  std::string found = kid ? kid : "";
  cjose_jws_release(jws);
  return found;
}

KeySource::KeySource(std::string where, Clock clock, Fetch fetch)
    : where_(std::move(where)), clock_(std::move(clock)), fetch_(std::move(fetch)) {}

std::optional<std::string> KeySource::read(std::string& error) const {
  if (where_.rfind("https://", 0) == 0) return fetch_(where_, error);
  std::ifstream in(where_, std::ios::binary);
  if (!in) {
    error = "cannot read the key file " + where_;
    return std::nullopt;
  }
  // One byte of room beyond the limit tells a file of exactly 65536 bytes, which passes, from a
  // longer one.
  std::string text(LongestKeySet + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > LongestKeySet) {
    error = "the key file " + where_ + " is too long";
    return std::nullopt;
  }
  return text;
}

// The lock covers the refresh too, so callers arriving together do not each fetch. The set is
// returned as a copy, which stays valid when a later call replaces the cache.
std::optional<JwkSet> KeySource::keysFor(const std::string& kid, std::string& error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = clock_();
  const bool isFile = where_.rfind("https://", 0) != 0;
  // Taken before the file is read: a change made during the reading then shows as a different
  // stamp on the next call.
  const std::string stamp = isFile ? fileStamp(where_) : "";
  // Keys fetched at second 1000 are stale from second 1600 on; a file is also read again as soon
  // as its stamp differs.
  bool stale = !cached_ || now - fetched_ >= KeptSeconds || (isFile && stamp != fileStamp_);
  // An unknown id may mean the platform has changed its keys, so it forces an early fetch. After
  // one at second 1010 the next can come at 1040, however many unknown ids arrive between, and a
  // failed fetch counts as well.
  if (!stale && !kid.empty() && !cached_->hasKey(kid) &&
      (!fetchedForKey_ || now - *fetchedForKey_ >= ShortestRefetchSeconds)) {
    stale = true;
    fetchedForKey_ = now;
  }
  if (stale) {
    const std::optional<std::string> text = read(error);
    std::optional<JwkSet> fresh = text ? JwkSet::parse(*text, error) : std::nullopt;
    if (fresh) {
      cached_ = std::move(fresh);
      fetched_ = now;
      fileStamp_ = stamp;
    } else if (!cached_) {
      return std::nullopt;
    }
    // Keys that cannot be fetched now: the ones before go on serving.
  }
  return cached_;
}

std::optional<std::string> fetchHttps(const std::string& address, size_t limit, const std::string& caFile,
                                      std::string& error) {
  // A static local is initialized once, even with several threads calling, so curl's global setup
  // runs a single time.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  CURL* curl = ready ? curl_easy_init() : nullptr;
  if (!curl) {
    error = "libcurl cannot start";
    return std::nullopt;
  }
  std::string body;
  std::pair<std::string*, size_t> into{&body, limit};
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are not followed, so such an answer ends in the status check below as an error.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, FetchSeconds);
  // Keeps curl from using signals for its timeouts, which is unsuitable in a program with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBounded);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &into);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // A body over the limit also ends here, as the callback's refusal makes curl report a write
  // error.
  if (result != CURLE_OK) {
    error = address + ": " + curl_easy_strerror(result);
    return std::nullopt;
  }
  if (status != 200) {
    error = address + ": HTTP " + std::to_string(status);
    return std::nullopt;
  }
  return body;
}
