/*
 * Tests the login and launch from end to end, and the key source, key set and settings parser on
 * their own. The fixture makes a real RSA key, puts its public half in a JWKS file in a temporary
 * folder and builds a tool that reads it, with a clock the test moves by hand. Most launch tests
 * follow one path: startLogin gives state and nonce, claims builds a good token's content around
 * that nonce, the test changes something, and Key::sign makes the token for launch. Address
 * fetches are played by lambdas, so no network is needed.
 */
#include "platform/lti_tool.h"

#include <cjose/cjose.h>
#include <gtest/gtest.h>
#include <jansson.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

constexpr const char* Issuer = "https://portal.example.jp";
constexpr const char* Client = "velkora-4f1c";
constexpr const char* Deployment = "S_B113210000019";
constexpr const char* Launch = "https://velkora.school.example/lti/launch";
constexpr const char* Pupil = "6f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b";
constexpr const char* Claim = "https://purl.imsglobal.org/spec/lti/claim/";
constexpr int64_t Now = 1'800'000'000;

// An RSA key of a test's own, with its kid.
struct Key {
  // Owns `jwk` and releases it in the destructor, so a Key is handed on by reference or pointer; a
  // copy would release the same key twice.
  explicit Key(const std::string& id) : kid(id) {
    const uint8_t exponent[] = {1, 0, 1};
    jwk = cjose_jwk_create_RSA_random(2048, exponent, sizeof exponent, nullptr);
    cjose_jwk_set_kid(jwk, kid.data(), kid.size(), nullptr);
  }
  ~Key() { cjose_jwk_release(jwk); }
  std::string publicJson() const {
    // `false` leaves the private part out, as in a platform's published set. The text is allocated
    // for the caller, hence the copy and the free.
    char* text = cjose_jwk_to_json(jwk, false, nullptr);
    std::string json = text;
    free(text);
    return json;
  }
  // Makes a compact JWS with this key and its kid in the header. The claims stay the caller's to
  // release. `alg` can be changed so that a valid signature of another algorithm can be tried.
  std::string sign(json_t* claims, const char* alg = CJOSE_HDR_ALG_RS256) const {
    char* payload = json_dumps(claims, JSON_COMPACT);
    cjose_header_t* header = cjose_header_new(nullptr);
    cjose_header_set(header, CJOSE_HDR_ALG, alg, nullptr);
    cjose_header_set(header, CJOSE_HDR_KID, kid.c_str(), nullptr);
    cjose_jws_t* jws = cjose_jws_sign(jwk, header, reinterpret_cast<const uint8_t*>(payload), strlen(payload), nullptr);
    const char* compact = nullptr;
    cjose_jws_export(jws, &compact, nullptr);
    // The exported text belongs to `jws`, so it is copied before the release below.
    std::string token = compact;
    cjose_jws_release(jws);
    cjose_header_release(header);
    free(payload);
    return token;
  }
  std::string kid;
  cjose_jwk_t* jwk = nullptr;
};

// The value stays percent-encoded, which does no harm to states and nonces, as they are hex. In
// '?scope=openid&state=ab', '&state=' is found at 13 and the value begins at 13 + 5 + 2 = 20, past
// the '&' and the '='.
std::string queryValue(const std::string& url, const std::string& name) {
  const size_t at =
      url.find("&" + name + "=") != std::string::npos ? url.find("&" + name + "=") : url.find("?" + name + "=");
  if (at == std::string::npos) return "";
  const size_t begin = at + name.size() + 2;
  const size_t end = url.find('&', begin);
  return url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

class LtiToolTest : public testing::Test {
 protected:
  void SetUp() override {
    // The random part of the name keeps tests running at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("velkora-lti-" + randomToken(6));
    fs::create_directories(folder);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a launch reads it.
    std::ofstream(folder / "jwks.json") << "{\"keys\":[" << portalKey.publicJson() << "]}";
    makeTool("");
  }
  // The tool of one platform, which registers `guid` for its launches (empty: none).
  void makeTool(const std::string& guid) {
    // The values go by the order of LtiPlatform's members; the two empty ones are the record store
    // and its credentials. The section does not pass through parseLtiPlatforms, so its checks do
    // not apply here.
    LtiPlatform platform{
        Issuer, Client, {Deployment}, "https://portal.example.jp/auth", (folder / "jwks.json").string(), "", ""};
    platform.guid = guid;
    // The clock reads the fixture's `now` at each call, so a test moves time by changing that
    // member. The new tool starts with no pending logins: a login must be made after makeTool, not
    // before.
    tool = std::make_unique<LtiTool>(std::vector<LtiPlatform>{platform}, [this] { return now; });
  }
  // The launch of the claims of a fresh login, changed by `change`.
  LtiLaunchAnswer launchWith(const std::function<void(json_t*)>& change) {
    // The login comes first because its nonce must be in the claims, and the change comes before
    // signing so that the signature covers it. `change` may alter the object but must not release
    // it.
    const Started login = startLogin();
    json_t* c = claims(login.nonce);
    change(c);
    LtiLaunchAnswer answer = tool->launch(portalKey.sign(c), login.state, login.browser);
    json_decref(c);
    return answer;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::map<std::string, std::string> loginFields() const {
    // The blank in 'm 1' is there to show that the message hint is percent-encoded on its way out.
    return {{"iss", Issuer},       {"login_hint", "hint-1"},          {"target_link_uri", Launch},
            {"client_id", Client}, {"lti_deployment_id", Deployment}, {"lti_message_hint", "m 1"}};
  }

  // A login made: its state, nonce and browser.
  struct Started {
    std::string state, nonce, browser;
  };
  Started startLogin() {
    // The empty browser id stands for a first visit, so login makes a new one. EXPECT is used
    // below since ASSERT needs a function that returns void.
    const LtiLoginAnswer answer = tool->login(loginFields(), Launch, "");
    EXPECT_FALSE(answer.redirect.empty()) << answer.refusal.detail;
    return {queryValue(answer.redirect, "state"), queryValue(answer.redirect, "nonce"), answer.browser};
  }

  // The claims of a good launch of a pupil.
  json_t* claims(const std::string& nonce) const {
    // The caller owns the object and releases it. json_object_set_new takes over each value, so
    // those are not released apart.
    json_t* c = json_object();
    json_object_set_new(c, "iss", json_string(Issuer));
    json_object_set_new(c, "aud", json_string(Client));
    json_object_set_new(c, "sub", json_string(Pupil));
    // exp and iat are counted from the constant `Now`, not from the movable `now`; a test that
    // moves the clock sets both again.
    json_object_set_new(c, "exp", json_integer(Now + 300));
    json_object_set_new(c, "iat", json_integer(Now - 5));
    json_object_set_new(c, "nonce", json_string(nonce.c_str()));
    json_object_set_new(c, "name", json_string("山田 太郎"));
    // Adds a claim under the LTI prefix and, like json_object_set_new, takes over the value.
    auto claim = [&](const char* name, json_t* value) {
      json_object_set_new(c, (std::string(Claim) + name).c_str(), value);
    };
    claim("message_type", json_string("LtiResourceLinkRequest"));
    claim("version", json_string("1.3.0"));
    claim("deployment_id", json_string(Deployment));
    claim("target_link_uri", json_string(Launch));
    claim("resource_link", json_pack("{s:s}", "id", "link-1"));
    claim("roles", json_pack("[s]", "http://purl.imsglobal.org/vocab/lis/v2/membership#Learner"));
    claim("context", json_pack("{s:s, s:s}", "id", "c0ffee00-0000-4000-8000-000000000003", "title", "3年1組"));
    claim("tool_platform", json_pack("{s:s}", "guid", "portal-guid-1"));
    claim("custom", json_pack("{s:s}", "grade", "P3"));
    return c;
  }

  fs::path folder;
  Key portalKey{"portal-1"};
  int64_t now = Now;
  std::unique_ptr<LtiTool> tool;
};

TEST_F(LtiToolTest, LoginAnswersWithTheAuthorisationRequest) {
  const LtiLoginAnswer answer = tool->login(loginFields(), Launch, "");
  ASSERT_FALSE(answer.redirect.empty());
  // rfind with position 0 matches at the very start only. That pins the join as well: the
  // configured address has no query, so '?' must be followed by 'scope' with no '&' between.
  EXPECT_EQ(answer.redirect.rfind("https://portal.example.jp/auth?scope=openid&", 0), 0u) << answer.redirect;
  for (const char* part : {"response_type=id_token", "response_mode=form_post", "prompt=none", "client_id=velkora-4f1c",
                           "login_hint=hint-1", "lti_message_hint=m%201",
                           "redirect_uri=https%3A%2F%2Fvelkora.school.example%2Flti%2Flaunch"})
    EXPECT_NE(answer.redirect.find(part), std::string::npos) << part;
  // 64 characters are the 32 random bytes in hex.
  EXPECT_EQ(queryValue(answer.redirect, "state").size(), 64u);
  EXPECT_EQ(queryValue(answer.redirect, "nonce").size(), 64u);
  EXPECT_EQ(answer.browser.size(), 64u);
  // A browser that has its id keeps it.
  EXPECT_EQ(tool->login(loginFields(), Launch, answer.browser).browser, answer.browser);
}

TEST_F(LtiToolTest, LoginRefusesWhatIsNotRegistered) {
  // One field of a good login is replaced in each case, and `detail` is a piece of the log text
  // that tells which check refused it. An unknown client_id gives the same text as an unknown
  // issuer, because the platform is looked up by both together.
  struct Case {
    const char* field;
    const char* value;
    const char* detail;
  };
  for (const Case& c : std::vector<Case>{{"iss", "https://other.example.jp", "unknown issuer"},
                                         {"client_id", "someone-else", "unknown issuer"},
                                         {"target_link_uri", "https://elsewhere.example/lti/launch", "target_link_uri"},
                                         {"lti_deployment_id", "S_B999999999999", "lti_deployment_id"},
                                         {"login_hint", "", "login_hint"}}) {
    auto fields = loginFields();
    fields[c.field] = c.value;
    const LtiLoginAnswer answer = tool->login(fields, Launch, "");
    EXPECT_TRUE(answer.redirect.empty()) << c.field;
    EXPECT_NE(answer.refusal.detail.find(c.detail), std::string::npos) << c.field << ": " << answer.refusal.detail;
    EXPECT_EQ(answer.refusal.message.rfind("学習eポータルからの起動を受け付けられませんでした。", 0), 0u);
  }
}

TEST_F(LtiToolTest, APupilsLaunchGivesWhoAndWhere) {
  const Started login = startLogin();
  json_t* c = claims(login.nonce);
  const LtiLaunchAnswer answer = tool->launch(portalKey.sign(c), login.state, login.browser);
  // The token is a copy in text form, so the claims can go once the launch has been made.
  json_decref(c);
  ASSERT_TRUE(answer.launch) << answer.refusal.detail;
  EXPECT_EQ(answer.launch->role, LtiRole::Learner);
  EXPECT_EQ(answer.launch->subject, Pupil);
  EXPECT_EQ(answer.launch->contextId, "c0ffee00-0000-4000-8000-000000000003");
  EXPECT_EQ(answer.launch->deploymentId, Deployment);
  EXPECT_EQ(answer.launch->resourceLinkId, "link-1");
  EXPECT_EQ(answer.launch->platformGuid, "portal-guid-1");
  EXPECT_EQ(answer.launch->grade, "P3");
  EXPECT_EQ(answer.launch->name, "山田 太郎");
}

TEST_F(LtiToolTest, AnInstructorIsLaunchedAsOne) {
  const Started login = startLogin();
  json_t* c = claims(login.nonce);
  // The second role is neither of the two the tool looks for and must not get in the way. Setting
  // the claim again replaces the learner's role.
  json_object_set_new(c, (std::string(Claim) + "roles").c_str(),
                      json_pack("[s,s]", "http://purl.imsglobal.org/vocab/lis/v2/membership#Instructor",
                                "http://purl.imsglobal.org/vocab/lis/v2/institution/person#Faculty"));
  // An empty browser id stands for a browser that sent no cookie; the launch is then held to its
  // state and nonce alone.
  const LtiLaunchAnswer answer = tool->launch(portalKey.sign(c), login.state, "");
  json_decref(c);
  ASSERT_TRUE(answer.launch) << answer.refusal.detail;
  EXPECT_EQ(answer.launch->role, LtiRole::Instructor);
}

// Each launch changed in one thing from a good one, and refused for it.
TEST_F(LtiToolTest, RefusesEveryLaunchThatIsNotRight) {
  const Key stranger("portal-1");  // the platform's kid, another key
  // `signer` null means the portal's own key. The stranger bears the same kid, so a key is found
  // for its token and the refusal has to come from the signature itself.
  struct Case {
    const char* name;
    std::function<void(json_t*)> change;
    const char* detail;
    const Key* signer = nullptr;
    const char* alg = CJOSE_HDR_ALG_RS256;
  };
  // The change holds its value through a shared_ptr, because a std::function gets copied into the
  // cases and the copies must share one owner. The object takes over what it is given, so it gets
  // a deep copy and the shared value stays intact.
  auto set = [](std::string name, json_t* made) {
    const std::shared_ptr<json_t> value(made, json_decref);
    return [=](json_t* c) { json_object_set_new(c, name.c_str(), json_deep_copy(value.get())); };
  };
  auto setClaim = [&](const char* name, json_t* made) { return set(std::string(Claim) + name, made); };
  auto drop = [](std::string name) { return [=](json_t* c) { json_object_del(c, name.c_str()); }; };
  // Each text in the third column must turn up in the refusal's detail, which shows that the
  // intended check refused and not another one. The times allow for the leeway: exp at Now - 120
  // is over even with 60 seconds added, and iat at Now + 600 is still ahead with 60 taken off.
  // PS256 is signed with the portal's own key, so only the algorithm is at fault.
  const std::vector<Case> cases = {
      {"a wrong key", [](json_t*) {}, "verifies the signature", &stranger},
      {"another algorithm", [](json_t*) {}, "not RS256", nullptr, CJOSE_HDR_ALG_PS256},
      {"an unknown issuer", set("iss", json_string("https://other.example.jp")), "iss"},
      {"a wrong audience", set("aud", json_string("someone-else")), "aud"},
      {"an audience of two without azp", set("aud", json_pack("[s,s]", Client, "other")), "aud"},
      {"another azp", set("azp", json_string("other")), "aud"},
      {"an expired token", set("exp", json_integer(Now - 120)), "expired"},
      {"one issued later", set("iat", json_integer(Now + 600)), "iat"},
      {"another nonce", set("nonce", json_string("not-the-login's")), "nonce"},
      {"no deployment", drop(std::string(Claim) + "deployment_id"), "deployment_id"},
      {"another deployment", setClaim("deployment_id", json_string("S_B999999999999")), "deployment_id"},
      {"another message type", setClaim("message_type", json_string("LtiDeepLinkingRequest")), "message_type"},
      {"no resource link", drop(std::string(Claim) + "resource_link"), "resource_link"},
      {"version 1.1", setClaim("version", json_string("1.1")), "version"},
      {"another target", setClaim("target_link_uri", json_string("https://elsewhere.example/")), "target_link_uri"},
      {"no role", setClaim("roles", json_pack("[]")), "roles"},
      {"a subject that is no sourcedId", set("sub", json_string("taro")), "sub"},
      {"no context", drop(std::string(Claim) + "context"), "context"},
  };
  for (const Case& c : cases) {
    // A fresh login for each case, as launch uses up the state even when it refuses.
    const Started login = startLogin();
    json_t* claimSet = claims(login.nonce);
    c.change(claimSet);
    const LtiLaunchAnswer answer =
        tool->launch((c.signer ? *c.signer : portalKey).sign(claimSet, c.alg), login.state, "");
    json_decref(claimSet);
    EXPECT_FALSE(answer.launch) << c.name;
    EXPECT_NE(answer.refusal.detail.find(c.detail), std::string::npos) << c.name << ": " << answer.refusal.detail;
    EXPECT_FALSE(answer.refusal.message.empty()) << c.name;
  }
}

// The portal's guid, when its section names one, is the launch's: another
// portal's launch with this one's issuer and keys is refused.
TEST_F(LtiToolTest, ThePlatformsGuidIsCheckedWhenRegistered) {
  // With no guid registered, anything the launch says passes. With one registered, a different
  // guid, an empty one and a missing claim must all be refused; the tool reads the last two alike,
  // as empty text.
  struct Case {
    const char* registered;
    const char* claimed;  // null: no tool_platform claim
    bool launched;
  };
  for (const Case& c : std::vector<Case>{{"", "portal-guid-1", true},
                                         {"", nullptr, true},
                                         {"portal-guid-1", "portal-guid-1", true},
                                         {"portal-guid-1", "portal-guid-2", false},
                                         {"portal-guid-1", "", false},
                                         {"portal-guid-1", nullptr, false}}) {
    // The tool is rebuilt for each case, since the guid is part of the platform it was made with.
    makeTool(c.registered);
    const LtiLaunchAnswer answer = launchWith([&](json_t* claimSet) {
      const std::string name = std::string(Claim) + "tool_platform";
      if (c.claimed) json_object_set_new(claimSet, name.c_str(), json_pack("{s:s}", "guid", c.claimed));
      else json_object_del(claimSet, name.c_str());
    });
    const std::string what = std::string(c.registered) + " / " + (c.claimed ? c.claimed : "none");
    EXPECT_EQ(answer.launch.has_value(), c.launched) << what << ": " << answer.refusal.detail;
    if (!c.launched) {
      // Both sides of the refusal are checked: the log's detail names the claim, and the person
      // gets the line meant for this case.
      EXPECT_NE(answer.refusal.detail.find("tool_platform.guid"), std::string::npos) << what;
      EXPECT_NE(answer.refusal.message.find("登録されたポータルからの起動ではありません"), std::string::npos) << what;
    }
  }
}

// The grade is kept as a code for the log, never a reason to refuse: a pupil
// of another grade, or a portal that sends none, launches all the same.
TEST_F(LtiToolTest, TheGradeIsKeptWhenItIsACodeAndRefusesNothing) {
  // `custom` is handed to the launch's claims and released along with them, so each case can be
  // used once.
  struct Case {
    json_t* custom;  // null: no custom claim
    const char* kept;
  };
  // The integer 3 is no string and reads as empty. The text with a line break and the ten
  // characters of 'P3P3P3P3P3' are both over the limit of eight. All of these, like the missing
  // claim, still launch.
  for (const Case& c : std::vector<Case>{{json_pack("{s:s}", "grade", "P3"), "P3"},
                                         {json_pack("{s:s}", "grade", "P5"), "P5"},
                                         {json_pack("{s:s}", "grade", "J1"), "J1"},
                                         {json_pack("{s:i}", "grade", 3), ""},
                                         {json_pack("{s:s}", "grade", "P3\nvelkora: lti: forged"), ""},
                                         {json_pack("{s:s}", "grade", "P3P3P3P3P3"), ""},
                                         {json_pack("{}"), ""},
                                         {nullptr, ""}}) {
    // The text for the messages is made now, because c.custom is gone by the time launchWith
    // returns.
    char* dumped = c.custom ? json_dumps(c.custom, JSON_COMPACT) : nullptr;
    const std::string shown = dumped ? dumped : "none";
    free(dumped);
    const LtiLaunchAnswer answer = launchWith([&](json_t* claimSet) {
      const std::string name = std::string(Claim) + "custom";
      if (c.custom) json_object_set_new(claimSet, name.c_str(), c.custom);
      else json_object_del(claimSet, name.c_str());
    });
    ASSERT_TRUE(answer.launch) << shown << ": " << answer.refusal.detail;
    EXPECT_EQ(answer.launch->grade, c.kept) << shown;
  }
}

TEST_F(LtiToolTest, AStateIsUsedOnceByTheBrowserThatStartedIt) {
  const Started login = startLogin();
  json_t* c = claims(login.nonce);
  const std::string token = portalKey.sign(c);
  json_decref(c);
  // An unknown state touches no pending login, so the first login is still there for the next
  // line.
  EXPECT_FALSE(tool->launch(token, "0123", "").launch) << "a state never given";
  // The id has the right length but is not the one given out, so the refusal comes from the
  // comparison with the login's browser. It comes after the state was taken out.
  EXPECT_FALSE(tool->launch(token, login.state, std::string(64, 'a')).launch) << "another browser's";
  // The state is gone with that try, as with a replay of a good launch.
  EXPECT_NE(tool->launch(token, login.state, login.browser).refusal.detail.find("state"), std::string::npos);

  const Started second = startLogin();
  json_t* again = claims(second.nonce);
  EXPECT_TRUE(tool->launch(portalKey.sign(again), second.state, second.browser).launch);
  // The claims are signed anew, yet the state is already used, so the login is not found.
  EXPECT_FALSE(tool->launch(portalKey.sign(again), second.state, second.browser).launch) << "replayed";
  json_decref(again);
  // The first login's token with a fresh state: its nonce is not the new login's.
  const Started third = startLogin();
  // State, browser and signature are all good here. The token still carries the first login's
  // nonce, and that alone gives it away.
  EXPECT_NE(tool->launch(token, third.state, third.browser).refusal.detail.find("nonce"), std::string::npos);
}

// Anyone may post a token: one of any shape is refused, and never reaches a decoder that aborts on it.
TEST_F(LtiToolTest, RefusesATokenOfAnyOtherShape) {
  // These have too few or too many parts, an empty header or payload, a character outside
  // base64url such as the blank or the '=', or an impossible length. 'abcde' has five characters,
  // one more than a multiple of four, and no base64url text has such a length; nor has the single
  // 'e'.
  for (const std::string& token :
       {std::string("a"), std::string("a.b"), std::string("a.b.c.d"), std::string(".b.c"), std::string("a..c"),
        std::string("abcde.eyJ9.c2ln"), std::string("eyJhbGciOiJSUzI1NiJ9.e.c2ln"), std::string("ey J9.eyJ9.c2ln"),
        std::string("eyJ9.eyJ9.c2ln=")}) {
    // The login is a good one, so that the refusal can be for the token and not for the state.
    const Started login = startLogin();
    const LtiLaunchAnswer answer = tool->launch(token, login.state, "");
    EXPECT_FALSE(answer.launch) << token;
    EXPECT_NE(answer.refusal.detail.find("compact JWS"), std::string::npos) << token << ": " << answer.refusal.detail;
  }
  // An empty last part still has the shape; isCompactJws says nothing about whether a signature is
  // there or holds.
  EXPECT_TRUE(isCompactJws("eyJ9.eyJ9."));
  json_t* empty = json_object();
  EXPECT_TRUE(isCompactJws(portalKey.sign(empty)));
  json_decref(empty);
}

TEST_F(LtiToolTest, AStateLastsTenMinutes) {
  const Started login = startLogin();
  // 660 seconds, past the 600 that a login is kept. The token's own times are moved along below,
  // so the age of the login is the one thing wrong.
  now += 11 * 60;
  json_t* c = claims(login.nonce);
  json_object_set_new(c, "iat", json_integer(now));
  json_object_set_new(c, "exp", json_integer(now + 300));
  const LtiRefusal refusal = tool->launch(portalKey.sign(c), login.state, "").refusal;
  EXPECT_NE(refusal.detail.find("state"), std::string::npos);
  EXPECT_TRUE(refusal.startAgain) << "nothing wrong but the time: the pupil begins anew at the portal";
  json_decref(c);
}

TEST_F(LtiToolTest, APlatformsNewKeyIsReadFromItsFileAtOnce) {
  const Key next("portal-2");
  // The old key stays in the file beside the new one, as when a platform changes keys. The file is
  // rewritten after the tool was built, and the token's kid, 'portal-2', is found only in the new
  // text.
  std::ofstream(folder / "jwks.json", std::ios::trunc)
      << "{\"keys\":[" << portalKey.publicJson() << "," << next.publicJson() << "]}";
  const Started login = startLogin();
  json_t* c = claims(login.nonce);
  const LtiLaunchAnswer answer = tool->launch(next.sign(c), login.state, "");
  json_decref(c);
  EXPECT_TRUE(answer.launch) << answer.refusal.detail;
}

// Kept ten minutes; a key not held is fetched at once (the platform's new
// key), and then not again for half a minute, however many tokens name one.
TEST(KeySource, AnAddressIsFetchedAgainAfterAWhileOrForANewKey) {
  const Key key("k1"), next("k2");
  // The lambdas below hold these variables by reference, so changing `clock`, `jwks` or `down`
  // later changes what the source sees at its next call.
  int fetches = 0;
  int64_t clock = 0;
  std::string jwks = "{\"keys\":[" + key.publicJson() + "]}";
  std::optional<std::string> down;  // the address's failure, when it fails
  KeySource source(
      "https://portal.example.jp/jwks", [&] { return clock; },
      [&](const std::string&, std::string& error) {
        // Counted before the failure is looked at, so a fetch that fails shows up in the number
        // too.
        ++fetches;
        if (down) error = *down;
        return down ? std::nullopt : std::optional<std::string>(jwks);
      });
  std::string error;
  EXPECT_TRUE(source.keysFor("k1", error));
  // The same key at the same second must come from what is held, leaving the count at one.
  EXPECT_TRUE(source.keysFor("k1", error));
  EXPECT_EQ(fetches, 1);
  // Only 5 seconds have passed, so the second fetch is due to the key not held and not to the age
  // of the set.
  clock += 5;
  jwks = "{\"keys\":[" + key.publicJson() + "," + next.publicJson() + "]}";
  ASSERT_TRUE(source.keysFor("k2", error));  // the platform's new key: fetched at once
  EXPECT_EQ(fetches, 2);
  EXPECT_TRUE(source.keysFor("k2", error)->hasKey("k2"));
  // All three ask at second 5, the very second of the last fetch for an unknown key. Their answers
  // are not looked at, only the count.
  for (const char* madeUp : {"k3", "k4", "k5"}) source.keysFor(madeUp, error);
  EXPECT_EQ(fetches, 2) << "no fetch for a key not held within half a minute of the last";
  // The clock is now at 36, which is 31 seconds after the fetch for 'k2': just past the half
  // minute, yet well within the ten minutes of the ordinary refresh.
  clock += 31;
  source.keysFor("k6", error);
  EXPECT_EQ(fetches, 3);
  // An address that is down: the keys fetched before go on serving.
  down = "connection refused";
  // An hour makes the held set old, so a fetch is tried and fails. The count of 4 proves the try,
  // and the keys returned are those held from before.
  clock += 3600;
  EXPECT_TRUE(source.keysFor("k1", error));
  EXPECT_EQ(fetches, 4);
}

TEST(KeySource, AnAddressDownFromTheStartGivesNoKeys) {
  // Unlike the test above there is no earlier set to fall back on, so the failure reaches the
  // caller, and with it the reason that the fetch gave.
  KeySource source(
      "https://portal.example.jp/jwks", [] { return int64_t{0}; },
      [](const std::string& address, std::string& error) {
        error = address + ": Couldn't connect to server";
        return std::optional<std::string>();
      });
  std::string error;
  EXPECT_FALSE(source.keysFor("k1", error));
  EXPECT_NE(error.find("Couldn't connect"), std::string::npos) << error;
}

TEST(JwkSet, TakesOnlyRsaSigningKeys) {
  std::string error;
  EXPECT_FALSE(JwkSet::parse("not json", error));
  // A set with nothing but a symmetric key holds no usable key and is refused like a text that is
  // no JSON.
  EXPECT_FALSE(JwkSet::parse("{\"keys\":[{\"kty\":\"oct\",\"k\":\"c2VjcmV0\"}]}", error));
  const Key key("k");
  const std::optional<JwkSet> set =
      JwkSet::parse("{\"keys\":[{\"kty\":\"oct\",\"k\":\"c2VjcmV0\"}," + key.publicJson() + "]}", error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(set->size(), 1u);
}

TEST(LtiPlatforms, ReadsTheSectionsOfTheFile) {
  std::string error;
  // The text has a comment and a blank line, one section with `keys` as an address and all its
  // optional settings but ca-file, and one with `keys` as a file and none of them.
  const auto platforms = parseLtiPlatforms(
      "# the city's portal\n[platform]\nissuer = https://portal.example.jp\nclient-id = velkora-4f1c\n"
      "deployment-ids = S_B113210000019 S_B113210000020\nauthorization = https://portal.example.jp/auth\n"
      "keys = https://portal.example.jp/jwks\nrecord-store = https://portal.example.jp/xapi/\n"
      "record-store-credentials = /etc/velkora/xapi.secret\nguid = portal-guid-1\n\n[platform]\nissuer = "
      "https://other.example.jp\n"
      "client-id = v\ndeployment-ids = D1\nauthorization = https://other.example.jp/a\nkeys = /etc/velkora/o.json\n",
      error);
  ASSERT_TRUE(platforms) << error;
  ASSERT_EQ(platforms->size(), 2u);
  EXPECT_EQ((*platforms)[0].deploymentIds, (std::vector<std::string>{"S_B113210000019", "S_B113210000020"}));
  EXPECT_EQ((*platforms)[0].recordStoreCredentials, "/etc/velkora/xapi.secret");
  EXPECT_EQ((*platforms)[1].keys, "/etc/velkora/o.json");
  EXPECT_EQ((*platforms)[0].guid, "portal-guid-1");
  // Nothing carries over from the section before: a setting left out stays empty.
  EXPECT_EQ((*platforms)[1].guid, "");
}

TEST(LtiPlatforms, SaysWhatIsWrongAndWhere) {
  const std::string good =
      "[platform]\nissuer = https://p.example\nclient-id = c\ndeployment-ids = d\nauthorization = https://p.example/a\n"
      "keys = /k.json\n";
  struct Case {
    std::string text;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {"", "no [platform]"},
           {"issuer = https://p.example\n", "line 1: a setting before"},
           {good + "colour = red\n", "line 7: unknown setting 'colour'"},
           {good + "just words\n", "line 7: neither"},
           {good + "issuer = http://p.example\n", "issuer is not an https address"},
           {good + "authorization = https://\n", "authorization"},
           {good + "keys = jwks.json\n", "keys is neither"},
           {good + "record-store = ftp://x\n", "record-store is not"},
           {good + "deployment-ids =\n", "deployment-ids is missing"},
           {good + good, "the same issuer and client-id"},
       }) {
    std::string error;
    EXPECT_FALSE(parseLtiPlatforms(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
