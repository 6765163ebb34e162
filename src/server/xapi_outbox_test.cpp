// The statements the outbox keeps for a launched pupil's finished test name the
// errors the teacher's report names for that pupil, no other.
#include "server/xapi_outbox.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <filesystem>
#include <map>

#include "host/headless/scratch_directory.h"
#include "teacher/class_report.h"
#include "test_support/file_bytes.h"
#include "test_support/simulated_pupil.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Issuer = "https://portal.example.jp";
// Must match the key used in the statement; under another key errorsOfStatement would find nothing
// and return an empty list.
constexpr const char* Errors = "https://velkora.example.org/xapi/extensions/systematic-errors";

// The ids in a kept statement's extension of errors, in order.
std::vector<std::string> errorsOfStatement(const fs::path& file) {
  // The first line of a kept file is the issuer, not JSON, so parsing starts after it.
  const std::string text = readFile(file);
  json_t* statement = json_loads(text.substr(text.find('\n') + 1).c_str(), 0, nullptr);
  std::vector<std::string> ids;
  // jansson returns null for a missing key and accepts null as the object, so a statement without
  // the extension gives an empty list. These references are borrowed: the one json_decref below
  // frees the whole tree.
  json_t* named = json_object_get(json_object_get(json_object_get(statement, "result"), "extensions"), Errors);
  size_t index = 0;
  json_t* each = nullptr;
  json_array_foreach(named, index, each) ids.emplace_back(json_string_value(json_object_get(each, "id")));
  json_decref(statement);
  return ids;
}

// A missing statement folder gives an empty list. The order of the files is unspecified, so
// callers must not rely on it.
std::vector<fs::path> keptStatements(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code none;
  for (const auto& entry : fs::directory_iterator(folder / StatementFolderName, none)) files.push_back(entry.path());
  return files;
}

TEST(XapiOutbox, AFinishedTestNamesTheErrorsTheReportNames) {
  ScratchDirectory scratch;
  const fs::path folder = fs::current_path();
  struct Case {
    const char* learner;
    const char* error;  // followed in every problem; none for a pupil who knows the procedure
  };
  const std::vector<Case> cases = {{"SFL", "smaller-from-larger"}, {"BND", "borrow-no-decrement"}, {"OK", nullptr}};
  for (const Case& c : cases) {
    SimulatedPupil pupil;
    pupil.learner = c.learner;
    pupil.error = c.error ? catalogueEntry(c.error) : nullptr;
    pupil.slipRate = 0;
    HeadlessHost host;
    const ScriptResult result = playSimulatedTest(pupil, host);
    ASSERT_EQ(result.status, 0) << result.message;
  }
  const ClassReport report = readClassFolder(folder.string());
  ASSERT_EQ(report.learners.size(), cases.size());

  // The platform must have the pupil's issuer and a record store, or keepStatementsOf returns
  // without writing. start is not called, so nothing is sent and the files stay to be read.
  XapiOutbox outbox(
      {LtiPlatform{
          Issuer, "c", {"d"}, "https://portal.example.jp/auth", "/k.json", "https://portal.example.jp/xapi/", "", ""}},
      folder.parent_path());
  for (const LearnerReport& learner : report.learners) {
    const std::string log = readFile(folder / ("HLOG" + learner.name + ".csv"));
    // Starts the search before the final newline: in "a\nb\n", of size 4, it looks back from 2,
    // finds the newline at 1 and gives 2, where "b\n" begins.
    const size_t lastLine = log.rfind('\n', log.size() - 2) + 1;
    const Launched launched{false,        {"3a", folder},
                            learner.name, "6f1e2d3c-0000-4000-8000-000000000001",
                            Issuer,       "https://school.example:8443"};
    outbox.keepStatementsOf(launched, log.substr(lastLine), log);
    const std::vector<fs::path> kept = keptStatements(folder);
    ASSERT_EQ(kept.size(), 1u) << learner.name;

    // Built from the report's own timeline, while the outbox parses the log anew; the comparison
    // covers the order as well.
    std::vector<std::string> named;
    for (const CatalogueEntry* entry : errorsNow(learner.timeline)) named.emplace_back(entry->id);
    EXPECT_EQ(errorsOfStatement(kept[0]), named) << learner.name;
    // Keeps the check above from passing on two empty lists: the pupils who follow an error must
    // have one named.
    EXPECT_EQ(named.empty(), learner.name == "OK") << learner.name;

    // The same line again (a sync sent twice) keeps the same statement, byte for byte.
    const std::string first = readFile(kept[0]);
    // A changed id would leave two files, and a changed text would show in the comparison of
    // bytes.
    outbox.keepStatementsOf(launched, log.substr(lastLine), log);
    ASSERT_EQ(keptStatements(folder).size(), 1u);
    EXPECT_EQ(readFile(kept[0]), first);
    // The learners share one folder, so the next one's count of 1 needs it empty again.
    fs::remove(kept[0]);
  }
}

// A tablet that was offline syncs two tests at once: each statement names what
// the report named at its own end, not what the later test made of it.
TEST(XapiOutbox, EachTestOfOneSyncNamesTheErrorsOfItsOwnEnd) {
  ScratchDirectory scratch;
  const fs::path folder = fs::current_path();
  for (const CatalogueEntry* error :
       {catalogueEntry("smaller-from-larger"), static_cast<const CatalogueEntry*>(nullptr)}) {
    SimulatedPupil pupil;
    pupil.learner = "TWO";
    pupil.error = error;
    pupil.slipRate = 0;
    // Different days let the two statements be told apart by their timestamps below.
    pupil.start.day = error ? 8 : 15;
    HeadlessHost host;
    const ScriptResult result = playSimulatedTest(pupil, host);
    ASSERT_EQ(result.status, 0) << result.message;
  }
  const std::string log = readFile(folder / "HLOGTWO.csv");
  const LearnerReport learner = readClassFolder(folder.string()).learners.at(0);
  ASSERT_EQ(learner.sessions.size(), 2u);
  std::vector<std::string> namedAtLast;
  for (const CatalogueEntry* entry : errorsNow(learner.timeline)) namedAtLast.emplace_back(entry->id);
  // If both tests led to the same names, the last checks could not tell errors taken at the first
  // test's end from errors taken from the whole log.
  ASSERT_NE(namedAtLast, std::vector<std::string>{"smaller-from-larger"}) << "the right test changes what is named";

  XapiOutbox outbox(
      {LtiPlatform{
          Issuer, "c", {"d"}, "https://portal.example.jp/auth", "/k.json", "https://portal.example.jp/xapi/", "", ""}},
      folder.parent_path());
  const Launched launched{
      false, {"3a", folder}, "TWO", "6f1e2d3c-0000-4000-8000-000000000001", Issuer, "https://school.example:8443"};
  // All lines after the log's first go in as just written, so one call meets both end lines.
  outbox.keepStatementsOf(launched, log.substr(log.find('\n') + 1), log);
  std::map<std::string, std::vector<std::string>> byDay;  // the statements' errors by their timestamp's day
  for (const fs::path& file : keptStatements(folder)) {
    const std::string text = readFile(file);
    // The searched text, from quote to quote, is 13 characters long; the 10 after it are the date,
    // as in 2000-01-08.
    byDay[text.substr(text.find("\"timestamp\":\"") + 13, 10)] = errorsOfStatement(file);
  }
  ASSERT_EQ(byDay.size(), 2u);
  // The map sorts by date, so begin is the earlier test, played with the error, and rbegin the
  // later one.
  EXPECT_EQ(byDay.begin()->second, std::vector<std::string>{"smaller-from-larger"});
  EXPECT_EQ(byDay.rbegin()->second, namedAtLast);
}

}  // namespace
