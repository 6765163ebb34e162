// A platform's signing keys (a JWKS) and the check of a token signed with
// them. cjose does the JOSE and OpenSSL the RSA: nothing of the signature is
// computed here. Only RS256 is taken, whatever the token's header asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cjose_jwk_int cjose_jwk_t;

class JwkSet {
 public:
  // The RSA signing keys of a JWKS text; nullopt with the reason in `error`.
  static std::optional<JwkSet> parse(std::string_view jwks, std::string& error);
  size_t size() const { return keys_.size(); }
  bool hasKey(const std::string& kid) const;

  // The payload of a compact JWS signed RS256 by one of the keys (the one its
  // `kid` names, or any when it names none); nullopt with the reason in `error`.
  std::optional<std::string> verifiedPayload(std::string_view token, std::string& error) const;

 private:
  struct Key {
    std::string kid;
    std::shared_ptr<cjose_jwk_t> jwk;
  };
  std::vector<Key> keys_;
};

// Where a platform's keys come from: a file, read again when it changes, or an
// https address, fetched again after a while, and at once when a token names a
// key it does not have yet (a platform's new key); such a fetch at most once
// in a while, so that tokens naming made-up keys do not hammer the platform.
class KeySource {
 public:
  using Clock = std::function<int64_t()>;  // seconds
  using Fetch = std::function<std::optional<std::string>(const std::string& address, std::string& error)>;
  explicit KeySource(std::string where, Clock clock, Fetch fetch);

  // The keys to check a token whose header names `kid` (empty: none); nullopt with the reason in `error`.
  std::optional<JwkSet> keysFor(const std::string& kid, std::string& error);

 private:
  std::optional<std::string> read(std::string& error) const;

  std::string where_;
  Clock clock_;
  Fetch fetch_;
  std::mutex mutex_;
  std::optional<JwkSet> cached_;
  int64_t fetched_ = 0;
  std::optional<int64_t> fetchedForKey_;  // the last fetch for a key not held
  std::string fileStamp_;
};

// The text at an https address by libcurl: no other scheme, no redirect, a few
// seconds at most, and no more than `limit` bytes; checked against the
// certificates of `caFile` when given; nullopt with the reason in `error`.
std::optional<std::string> fetchHttps(const std::string& address, size_t limit, const std::string& caFile,
                                      std::string& error);

// Whether the text has the shape of a compact JWS: three parts of base64url
// (the signature's may be empty) apart by dots. cjose's decoder is handed
// nothing else: it aborts the process on some lengths of a part.
bool isCompactJws(std::string_view token);
// The `kid` of a compact JWS's protected header; empty when it has none or is no JWS.
std::string tokenKeyId(std::string_view token);
