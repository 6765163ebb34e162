/*
 * Checks statements by parsing the JSON back with jansson and looking values up by key, so key
 * order and spacing do not matter, apart from one test that searches the raw text. The tests of
 * statements start from the record of finishedTest and change just the fields they are about.
 */
#include "platform/xapi_statement.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>

namespace {

// The times lie 3 minutes 35 seconds apart, which the duration check relies on. `test` keeps its
// default of true and `errors` stays empty.
FinishedActivity finishedTest() {
  FinishedActivity finished;
  finished.issuer = "https://portal.example.jp";
  finished.subject = "6f1e2d3c-0000-4000-8000-000000000001";
  finished.activity = "https://school.example:8443/3a/test";
  finished.startedAt = "2024-06-03 10:20:30";
  finished.endedAt = "2024-06-03 10:24:05";
  finished.score = "92.5";
  finished.problems = 10;
  finished.wrongDigits = 2;
  return finished;
}

TEST(XapiStatement, SaysWhoDidWhatInWhichUnitWithWhatResult) {
  // The stored times are local, so the expected +09:00 holds only with the zone fixed before the
  // statement is built.
  setenv("TZ", "Asia/Tokyo", 1);
  const std::string id = statementIdOf("a finished test");
  json_t* statement = json_loads(xapiStatement(finishedTest(), id).c_str(), 0, nullptr);
  ASSERT_TRUE(statement);
  // Follows the keys down from the statement. An array yields its first element whatever the key,
  // which is why the category path has an empty one. A missing or non-string value gives an empty
  // string, so a wrong path fails the comparison.
  auto text = [&](std::initializer_list<const char*> path) {
    json_t* value = statement;
    for (const char* key : path) value = json_is_array(value) ? json_array_get(value, 0) : json_object_get(value, key);
    return json_is_string(value) ? std::string(json_string_value(value)) : std::string();
  };
  EXPECT_EQ(text({"id"}), id);
  EXPECT_EQ(text({"actor", "account", "homePage"}), "https://portal.example.jp");
  EXPECT_EQ(text({"actor", "account", "name"}), "6f1e2d3c-0000-4000-8000-000000000001");
  EXPECT_EQ(text({"verb", "id"}), "http://adlnet.gov/expapi/verbs/completed");
  EXPECT_EQ(text({"object", "id"}), "https://school.example:8443/3a/test");
  EXPECT_EQ(text({"context", "contextActivities", "category", "", "id"}), "https://w3id.org/jp-cos/8250233121100000");
  EXPECT_EQ(text({"result", "duration"}), "PT3M35S");
  EXPECT_EQ(text({"timestamp"}), "2024-06-03T10:24:05+09:00");
  // The score is a JSON number, for which text() would return an empty string.
  EXPECT_DOUBLE_EQ(
      json_real_value(json_object_get(json_object_get(json_object_get(statement, "result"), "score"), "raw")), 92.5);
  json_decref(statement);
  unsetenv("TZ");
}

TEST(XapiStatement, TheSameActivityHasTheSameIdAndAnotherAnother) {
  const std::string id = statementIdOf("line one");
  EXPECT_EQ(id, statementIdOf("line one"));
  EXPECT_NE(id, statementIdOf("line two"));
  // Must hold before the characters are indexed. Position 14 starts the third group (8 + 1 + 4 +
  // 1) and 19 the fourth, whose top bits 10 allow only 8, 9, a or b.
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '5');  // made from a name
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
}

TEST(XapiStatement, ARepresentationHasNoScore) {
  FinishedActivity finished = finishedTest();
  finished.test = false;
  finished.score = "";
  const std::string json = xapiStatement(finished, statementIdOf("x"));
  // The quotes make the search match the key itself. The Japanese is found as it stands because
  // jansson writes UTF-8 unescaped unless asked for ASCII.
  EXPECT_EQ(json.find("\"score\""), std::string::npos);
  EXPECT_NE(json.find("やり直し"), std::string::npos);
}

// The errors the report names go in the result's extensions, in their order,
// each with its id and its label; a pupil with none named has no such entry.
TEST(XapiStatement, CarriesTheErrorsTheReportNames) {
  // Spelled out in full, so a change of the prefix or key in the statement fails here.
  constexpr const char* Errors = "https://velkora.example.org/xapi/extensions/systematic-errors";
  struct Case {
    const char* what;
    std::vector<FinishedActivity::NamedError> errors;
  };
  for (const Case& c : std::vector<Case>{
           {"none named", {}},
           {"one", {{"smaller-from-larger", "ひけない位で、下の数から上の数をひく"}}},
           {"two, the strongest first",
            {{"borrow-no-decrement", "くり下げた位をへらさない"}, {"zero-minus-n-is-n", "0−n を n とする"}}},
       }) {
    FinishedActivity finished = finishedTest();
    finished.errors = c.errors;
    json_t* statement = json_loads(xapiStatement(finished, statementIdOf("x")).c_str(), 0, nullptr);
    ASSERT_TRUE(statement) << c.what;
    json_t* named = json_object_get(json_object_get(json_object_get(statement, "result"), "extensions"), Errors);
    // With no errors the key itself must be absent; an empty array would fail.
    if (c.errors.empty()) {
      EXPECT_EQ(named, nullptr) << c.what;
    } else {
      // jansson gives size 0 for a null array, so a missing entry stops here, before the elements
      // are read.
      ASSERT_EQ(json_array_size(named), c.errors.size()) << c.what;
      for (size_t i = 0; i < c.errors.size(); ++i) {
        json_t* error = json_array_get(named, i);
        EXPECT_STREQ(json_string_value(json_object_get(error, "id")), c.errors[i].id.c_str()) << c.what;
        EXPECT_STREQ(json_string_value(json_object_get(json_object_get(error, "name"), "ja-JP")),
                     c.errors[i].label.c_str())
            << c.what;
      }
    }
    json_decref(statement);
  }
}

}  // namespace
