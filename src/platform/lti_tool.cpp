/*
 * Answers a login with the redirect to the platform, and turns the token that comes back into a
 * launch or a refusal. login stores a PendingLogin under a random state; launch takes it out
 * again, gets the keys of that login's platform, has the signature verified, and only then reads
 * the claims through checkedClaims. A login's index serves for both platforms_ and keys_, which
 * must stay in the same order. mutex_ guards pending_ and usedNonces_, and is not held while keys
 * are got, since that may mean a fetch.
 */
#include "platform/lti_tool.h"

#include <curl/curl.h>
#include <jansson.h>
#include <openssl/rand.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace {

constexpr int64_t LoginSeconds = LtiLoginSeconds;
constexpr int64_t LeewaySeconds = 60;  // for clocks that differ a little
constexpr size_t MostPendingLogins = 20000;
constexpr size_t LongestKeySetFetched = 64 * 1024;
constexpr size_t LongestField = 4096;

constexpr const char* Claim = "https://purl.imsglobal.org/spec/lti/claim/";
constexpr const char* LearnerRole = "http://purl.imsglobal.org/vocab/lis/v2/membership#Learner";
constexpr const char* InstructorRole = "http://purl.imsglobal.org/vocab/lis/v2/membership#Instructor";

const char* const Refused = "学習eポータルからの起動を受け付けられませんでした。";

LtiRefusal refusal(const std::string& why, const std::string& detail) { return {std::string(Refused) + why, detail}; }

// A field over the limit reads as if it were missing, so callers have the empty text alone to deal
// with.
std::string field(const std::map<std::string, std::string>& fields, const char* name) {
  const auto it = fields.find(name);
  return it == fields.end() || it->second.size() > LongestField ? "" : it->second;
}

// '&name=value' for a URL's query, the value percent-encoded by libcurl.
std::string queryPart(const char* name, const std::string& value) {
  // The result is libcurl's and goes back through curl_free. For an empty value the length is 0,
  // which makes libcurl measure the text itself; data() ends in a NUL, so the outcome is empty
  // too.
  char* encoded = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  if (!encoded) throw std::runtime_error("no memory to encode a query");
  std::string out = std::string("&") + name + "=" + encoded;
  curl_free(encoded);
  return out;
}

// Empty for a missing name, a value that is no string, or an `object` that is null or no object,
// since Jansson's getters return null for all of these. Calls can therefore be nested, as in
// text(claim(claims, "context"), "id"), without a check between.
std::string text(json_t* object, const std::string& name) {
  const char* value = json_string_value(json_object_get(object, name.c_str()));
  return value ? value : "";
}
std::string claimText(json_t* claims, const char* name) { return text(claims, std::string(Claim) + name); }
json_t* claim(json_t* claims, const char* name) { return json_object_get(claims, (std::string(Claim) + name).c_str()); }

// `aud` may be one string or an array of them. The comparison is of contents, as clientId is a
// std::string.
bool audienceHolds(json_t* aud, const std::string& clientId) {
  if (json_is_string(aud)) return json_string_value(aud) == clientId;
  size_t index = 0;
  json_t* each = nullptr;
  if (json_is_array(aud)) json_array_foreach(aud, index, each) {
      if (json_is_string(each) && json_string_value(each) == clientId) return true;
    }
  return false;
}

bool rolesHold(json_t* roles, const char* role) {
  size_t index = 0;
  json_t* each = nullptr;
  if (json_is_array(roles)) json_array_foreach(roles, index, each) {
      if (json_is_string(each) && std::string(json_string_value(each)) == role) return true;
    }
  return false;
}

// A grade code of the Japan profile's shape: a few ASCII letters and digits.
std::string gradeCode(const std::string& text) {
  if (text.empty() || text.size() > 8) return "";
  for (const char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return "";
  return text;
}

int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The launch's claims checked, with the launch they make; the refusal when one is wrong.
LtiLaunchAnswer checkedClaims(json_t* claims, const LtiPlatform& platform, const std::string& nonce,
                              const std::string& targetLinkUri, int64_t now) {
  // The claims must come from a payload whose signature has been verified. The checks run in order
  // and the first to fail gives the refusal; answer.launch is set only after the last one.
  LtiLaunchAnswer answer;
  const std::string issuer = text(claims, "iss");
  if (issuer != platform.issuer)
    return {std::nullopt,
            refusal("発行元が登録されたポータルと違います。", "iss '" + issuer + "' is not " + platform.issuer)};
  json_t* aud = json_object_get(claims, "aud");
  const std::string azp = text(claims, "azp");
  // json_array_size is 0 for a plain string, so azp is required only when an array names two or
  // more audiences. If azp is given at all, it must be this client.
  if (!audienceHolds(aud, platform.clientId) || (json_array_size(aud) > 1 && azp.empty()) ||
      (!azp.empty() && azp != platform.clientId))
    return {std::nullopt,
            refusal("このツールあての起動ではありません。", "aud/azp does not name client " + platform.clientId)};
  json_t* exp = json_object_get(claims, "exp");
  json_t* iat = json_object_get(claims, "iat");
  if (!json_is_integer(exp) || !json_is_integer(iat))
    return {std::nullopt, refusal("有効期限がありません。", "exp or iat missing")};
  // With the leeway of 60, a token with exp 1000 is taken up to second 1060 and refused from 1061.
  if (json_integer_value(exp) + LeewaySeconds < now)
    return {std::nullopt, refusal("有効期限が切れています。もう一度ポータルから開いてください。",
                                  "expired at " + std::to_string(json_integer_value(exp)))};
  // At now = 1000 an iat from 400 to 1060 is taken: up to ten minutes old, or up to the leeway
  // ahead of this clock.
  if (json_integer_value(iat) - LeewaySeconds > now || json_integer_value(iat) + LoginSeconds < now)
    return {std::nullopt, refusal("発行の時刻が正しくありません。", "iat " + std::to_string(json_integer_value(iat)))};
  if (text(claims, "nonce") != nonce)
    return {std::nullopt, refusal("この起動は使用済みか、別のログインのものです。", "nonce does not match the login")};
  const std::string deployment = claimText(claims, "deployment_id");
  bool known = false;
  for (const std::string& id : platform.deploymentIds) known = known || id == deployment;
  if (!known)
    return {std::nullopt,
            refusal("配備IDが登録されていません。", "deployment_id '" + deployment + "' is not registered")};
  if (claimText(claims, "message_type") != "LtiResourceLinkRequest")
    return {std::nullopt, refusal("起動の種類が違います。", "message_type '" + claimText(claims, "message_type") +
                                                                "' is not LtiResourceLinkRequest")};
  if (claimText(claims, "version") != "1.3.0")
    return {std::nullopt,
            refusal("LTI の版が違います。", "version '" + claimText(claims, "version") + "' is not 1.3.0")};
  if (claimText(claims, "target_link_uri") != targetLinkUri)
    return {std::nullopt, refusal("起動先が違います。", "target_link_uri is not the login's " + targetLinkUri)};
  const std::string resourceLink = text(claim(claims, "resource_link"), "id");
  if (resourceLink.empty()) return {std::nullopt, refusal("リソースリンクがありません。", "resource_link.id missing")};
  json_t* roles = claim(claims, "roles");
  // Instructor wins when both roles are listed. Other roles are passed over, and having neither of
  // the two is refused.
  const bool instructor = rolesHold(roles, InstructorRole);
  if (!instructor && !rolesHold(roles, LearnerRole))
    return {std::nullopt, refusal("児童か先生の役割が必要です。", "roles hold neither Learner nor Instructor")};
  const std::string subject = text(claims, "sub");
  if (!isUuid(subject))
    return {std::nullopt,
            refusal("利用者のIDがありません。", "sub '" + subject + "' is no OneRoster sourcedId (UUID)")};
  const std::string context = text(claim(claims, "context"), "id");
  if (context.empty()) return {std::nullopt, refusal("クラスの情報がありません。", "context.id missing")};
  const std::string guid = text(claim(claims, "tool_platform"), "guid");
  // The guid is compared only when the platform's section registers one. A missing claim reads as
  // empty and then fails.
  if (!platform.guid.empty() && guid != platform.guid)
    return {std::nullopt, refusal("登録されたポータルからの起動ではありません。",
                                  "tool_platform.guid '" + guid + "' is not the registered " + platform.guid)};

  LtiLaunch launch;
  launch.role = instructor ? LtiRole::Instructor : LtiRole::Learner;
  launch.issuer = issuer;
  launch.clientId = platform.clientId;
  launch.deploymentId = deployment;
  launch.subject = subject;
  launch.contextId = context;
  launch.resourceLinkId = resourceLink;
  launch.platformGuid = guid;
  launch.grade = gradeCode(text(claim(claims, "custom"), "grade"));
  launch.name = text(claims, "name");
  answer.launch = launch;
  return answer;
}

}  // namespace

std::string randomToken(size_t bytes) {
  // Each byte gives two hex digits, high half first, so 32 bytes make the 64 characters that login
  // expects of a browser id. A generator that fails throws rather than yield a guessable value.
  std::vector<unsigned char> random(bytes);
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) throw std::runtime_error("no random bytes");
  static const char* const Hex = "0123456789abcdef";
  std::string out;
  for (const unsigned char byte : random) {
    out += Hex[byte >> 4];
    out += Hex[byte & 15];
  }
  return out;
}

bool isUuid(const std::string& text) {
  // The length is tested first, so the four hyphen places exist. Digits may be of either case, and
  // the version and variant digits are not looked at.
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return true;
}

LtiTool::LtiTool(std::vector<LtiPlatform> platforms, Clock clock, KeySource::Fetch fetch)
    : platforms_(std::move(platforms)), clock_(clock ? std::move(clock) : Clock(systemSeconds)) {
  // The body uses clock_, not `clock`, which may have been moved from. A `fetch` that was passed
  // in serves all platforms; otherwise each gets its own with its caFile copied in, so the
  // function holds no reference into platforms_.
  for (const LtiPlatform& platform : platforms_) {
    KeySource::Fetch fetchKeys = fetch;
    if (!fetchKeys)
      fetchKeys = [caFile = platform.caFile](const std::string& address, std::string& error) {
        return fetchHttps(address, LongestKeySetFetched, caFile, error);
      };
    keys_.push_back(std::make_unique<KeySource>(platform.keys, clock_, fetchKeys));
  }
}

// The caller must hold mutex_. A login is kept through its 600th second. A nonce is dropped once
// exp plus the leeway is past, the same moment from which checkedClaims refuses its token as
// expired, so forgetting it reopens nothing.
void LtiTool::forgetOld(int64_t now) {
  for (auto it = pending_.begin(); it != pending_.end();)
    it = now - it->second.started > LoginSeconds ? pending_.erase(it) : std::next(it);
  for (auto it = usedNonces_.begin(); it != usedNonces_.end();)
    it = it->second < now ? usedNonces_.erase(it) : std::next(it);
}

LtiLoginAnswer LtiTool::login(const std::map<std::string, std::string>& fields, const std::string& launchAddress,
                              const std::string& browser) {
  LtiLoginAnswer answer;
  const std::string issuer = field(fields, "iss");
  const std::string clientId = field(fields, "client_id");
  const std::string loginHint = field(fields, "login_hint");
  const std::string target = field(fields, "target_link_uri");
  const std::string deployment = field(fields, "lti_deployment_id");
  std::optional<size_t> found;
  for (size_t i = 0; i < platforms_.size(); ++i) {
    // client_id may be left out while the issuer has a single section; with several the login is
    // refused rather than guessed at.
    if (platforms_[i].issuer != issuer || (!clientId.empty() && platforms_[i].clientId != clientId)) continue;
    if (found) {
      answer.refusal =
          refusal("ポータルのクライアントIDがありません。", "several clients of " + issuer + ": no client_id");
      return answer;
    }
    found = i;
  }
  if (!found) {
    answer.refusal =
        refusal("登録されていないポータルです。", "unknown issuer '" + issuer + "' client '" + clientId + "'");
    return answer;
  }
  const LtiPlatform& platform = platforms_[*found];
  if (loginHint.empty()) {
    answer.refusal = refusal("ログインの情報が足りません。", "login_hint missing");
    return answer;
  }
  if (target != launchAddress) {
    answer.refusal = refusal("起動先が違います。", "target_link_uri '" + target + "' is not " + launchAddress);
    return answer;
  }
  if (!deployment.empty()) {
    bool known = false;
    for (const std::string& id : platform.deploymentIds) known = known || id == deployment;
    if (!known) {
      answer.refusal =
          refusal("配備IDが登録されていません。", "lti_deployment_id '" + deployment + "' is not registered");
      return answer;
    }
  }
  const std::string state = randomToken(32);
  // A browser id of 64 characters is kept, so logins begun in several tabs share one cookie; any
  // other length gets a new id.
  PendingLogin login{*found, randomToken(32), browser.size() == 64 ? browser : randomToken(32), target, clock_()};
  answer.browser = login.browser;
  // Each part begins with '&'. An address without a query gets '?' first, giving
  // '/auth?&scope=openid', and the erase below makes it '/auth?scope=openid'. One that has a query
  // already, such as '/auth?x=1', just goes on with '&scope=openid'.
  answer.redirect = platform.authorization + (platform.authorization.find('?') == std::string::npos ? "?" : "") +
                    queryPart("scope", "openid") + queryPart("response_type", "id_token") +
                    queryPart("response_mode", "form_post") + queryPart("prompt", "none") +
                    queryPart("client_id", platform.clientId) + queryPart("redirect_uri", launchAddress) +
                    queryPart("login_hint", loginHint) + queryPart("state", state) + queryPart("nonce", login.nonce);
  if (const std::string hint = field(fields, "lti_message_hint"); !hint.empty())
    answer.redirect += queryPart("lti_message_hint", hint);
  if (answer.redirect.find("?&") != std::string::npos) answer.redirect.erase(answer.redirect.find("?&") + 1, 1);

  const std::lock_guard<std::mutex> lock(mutex_);
  // Old logins go first, so that the limit counts live ones. The first entry of the map is the one
  // with the smallest state, which is random: the login dropped is an arbitrary one, not the
  // oldest.
  forgetOld(login.started);
  if (pending_.size() >= MostPendingLogins) pending_.erase(pending_.begin());  // a flood: some logins start over
  pending_[state] = std::move(login);
  return answer;
}

LtiLaunchAnswer LtiTool::launch(const std::string& idToken, const std::string& state, const std::string& browser) {
  PendingLogin login;
  const int64_t now = clock_();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    forgetOld(now);
    // An empty state is treated like an unknown one. Finding and erasing happen under one lock, so
    // of two requests with the same state only one gets the login.
    const auto it = state.empty() ? pending_.end() : pending_.find(state);
    if (it == pending_.end()) {
      LtiRefusal lost = refusal("ログインの手続きが見つかりません。もう一度ポータルから開いてください。",
                                "state unknown, used or expired");
      lost.startAgain = true;
      return {std::nullopt, lost};
    }
    login = it->second;
    pending_.erase(it);  // a state is used once, whatever the launch brings
  }
  if (!browser.empty() && browser != login.browser)
    return {std::nullopt, refusal("ログインを始めたブラウザーと違います。", "state cookie of another browser")};
  if (idToken.empty() || idToken.size() > 64 * 1024)
    return {std::nullopt, refusal("起動の情報がありません。", "no id_token, or one too long")};

  std::string error;
  // The kid is read from a header not yet verified. It serves only to choose or refresh keys;
  // verifiedPayload decides whether the token holds.
  const std::optional<JwkSet> keys = keys_[login.platform]->keysFor(tokenKeyId(idToken), error);
  if (!keys)
    return {std::nullopt,
            refusal("ポータルの署名の鍵を受け取れませんでした。しばらくしてから、もう一度ポータルから開いてください。",
                    "the platform's keys: " + error)};
  const std::optional<std::string> payload = keys->verifiedPayload(idToken, error);
  if (!payload) return {std::nullopt, refusal("署名を確かめられません。", error)};
  json_error_t parseError;
  json_t* claims = json_loadb(payload->data(), payload->size(), 0, &parseError);
  // json_loadb gives null for text that is no JSON, which json_is_object refuses and json_decref
  // ignores. `claims` is released on both ways out.
  if (!json_is_object(claims)) {
    json_decref(claims);
    return {std::nullopt, refusal("起動の情報が読めません。", "the id_token's payload is no JSON object")};
  }
  LtiLaunchAnswer answer = checkedClaims(claims, platforms_[login.platform], login.nonce, login.targetLinkUri, now);
  // Taken before the claims are released. If exp was no integer this value means nothing, but then
  // the launch was refused and the return below comes before its use.
  const int64_t expires = json_integer_value(json_object_get(claims, "exp")) + LeewaySeconds;
  json_decref(claims);
  if (!answer.launch) return answer;

  const std::lock_guard<std::mutex> lock(mutex_);
  // The nonce is recorded only once all the claims have passed; emplace tells in one step whether
  // it was there already.
  if (!usedNonces_.emplace(login.nonce, expires).second)
    return {std::nullopt, refusal("この起動は使用済みです。", "nonce used before")};
  return answer;
}
