// The teacher's report of a class of 40 learners with a school year of answer
// logs: 20 tests of 99 problems each, some catalogued error or none, slips
// now and then; about 340 000 lines in all. The folder is made once, straight
// in the log's format; the benchmark reads it and writes the page (or the JSON).
// Beside it, one learner's year decided for the record store's statement.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "files/answer_log_format.h"
#include "host/headless/scratch_directory.h"
#include "program/records/answer_log.h"
#include "teacher/class_report.h"
#include "teacher/report_html.h"
#include "teacher/report_json.h"
#include "teacher/timeline.h"

namespace {

namespace F = AnswerLogFormat;

constexpr int Learners = 40;
// 40 learners with 20 tests each make 800 tests. Each test has at least 398 lines: a start, an
// end, and for each of 99 problems one line shown and three keys. That gives 318 400 lines before
// the wrong keys, which add one line each.
constexpr int TestsEach = 20;

// Puts each value at the index of its column, so the fields may come in any order and a column not
// named stays empty between its commas. Nothing is quoted: a value must hold no comma or line
// break.
std::string line(std::initializer_list<std::pair<F::Column, std::string>> fields) {
  std::array<std::string, F::ColumnCount> columns;
  for (const auto& [column, value] : fields) columns[column] = value;
  std::string text;
  for (size_t i = 0; i < columns.size(); ++i) text += (i ? "," : "") + columns[i];
  return text + "\n";
}

// One learner's year: a test every other week or so from April.
std::string yearOfLog(std::mt19937& random, const CatalogueEntry* error) {
  std::string log = answerLogHeader() + "\n";
  std::uniform_real_distribution<double> chance(0, 1);
  for (int t = 0; t < TestsEach; ++t) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2024 + (t >= 14), (3 + t / 2) % 12 + 1, 1 + t % 2 * 14);
    const std::pair<F::Column, std::string> day{F::Date, date}, time{F::Time, "10:20:30"};
    log += line({day, time, {F::Event, F::Start}, {F::Kind, F::TestKind}, {F::Interval, "5"}});
    int wrong = 0;
    for (int n = 1; n <= 99; ++n) {
      // Starting at 101 leaves at least one subtrahend to draw, as it runs from 100 to m - 1. Both
      // numbers have three digits and the difference is never below 1.
      const int m = std::uniform_int_distribution<int>(101, 999)(random);
      const Subtraction p{m, std::uniform_int_distribution<int>(100, m - 1)(random)};
      const std::pair<F::Column, std::string> number{F::Problem, std::to_string(n)},
          minuend{F::Minuend, std::to_string(p.minuend)}, subtrahend{F::Subtrahend, std::to_string(p.subtrahend)};
      log += line({day, time, {F::Event, F::Shown}, {F::Kind, F::TestKind}, number, minuend, subtrahend});
      const Digits right = correctDigits(p), predicted = error ? error->predict(p) : right;
      for (size_t c = 0; c < 3; ++c) {
        // Where the error predicts nothing for this place, the learner types the right digit.
        int first = isPrediction(predicted[c]) ? predicted[c] : right[c];
        // A slip types the next digit, 9 turning into 0. It can also hide the error: a predicted 6
        // where 7 is right becomes 7.
        if (chance(random) < 0.05) first = (first + 1) % 10;
        // A wrong first digit is followed by the right one, so a place takes one or two key lines
        // and adds at most one to the wrong count.
        for (const int typed : {first, right[c]}) {
          const bool ok = typed == right[c];
          wrong += !ok;
          log += line({day,
                       time,
                       {F::Event, F::Key},
                       {F::Kind, F::TestKind},
                       number,
                       minuend,
                       subtrahend,
                       {F::Ms, "1500"},
                       {F::Place, F::PlaceNames[c]},
                       {F::Typed, std::to_string(typed)},
                       {F::Expected, std::to_string(right[c])},
                       {F::Judged, ok ? F::Right : F::Wrong},
                       {F::AnswerMode, F::NormalMode}});
          if (ok) break;
        }
      }
    }
    // With up to 297 wrong digits in a test the score is held at 0: 130 wrong gives 0, not -30.
    log += line({day,
                 time,
                 {F::Event, F::End},
                 {F::Kind, F::TestKind},
                 {F::Score, std::to_string(std::max(0, 100 - wrong))},
                 {F::Problems, "99"},
                 {F::WrongDigits, std::to_string(wrong)},
                 {F::TileRequests, "0"}});
  }
  return log;
}

struct ClassFolder {
  ScratchDirectory folder;
  size_t lines = 0;
  ClassFolder() {
    // One engine with a fixed seed runs through all learners in turn, so their logs differ but a
    // rerun of the same build makes the same folder.
    std::mt19937 random(2024);
    const auto& entries = catalogue();
    for (int l = 1; l <= Learners; ++l) {
      // Every third learner has no error, 13 of the 40; the others go round the catalogue by their
      // number.
      const CatalogueEntry* error = l % 3 == 0 ? nullptr : &entries[static_cast<size_t>(l) % entries.size()];
      const std::string log = yearOfLog(random, error);
      lines += static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
      // The bare name lands in the current directory, which must be the scratch folder that the
      // benchmark reads. The temporary stream closes at the end of the statement, before any
      // reading.
      std::ofstream("HLOG" + std::to_string(l) + ".csv", std::ios::binary) << log;
    }
  }
};

void BM_ClassReport(benchmark::State& state) {
  // Static, because the library may call this function several times: both variants and every
  // repeat share one folder, built outside the timed loop.
  static const ClassFolder folder;
  const bool json = state.range(0) == 1;
  size_t bytes = 0;
  for (auto _ : state) {
    const ClassReport report = readClassFolder(folder.folder.path());
    const std::string page = json ? reportJson(report, "2025-03-20", {}) : reportHtml(report, "2025-03-20");
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["log_lines"] = static_cast<double>(folder.lines);
  state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ClassReport)->ArgName("json")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The errors a launched pupil's statement names, decided as the report decides
// them, from a school year's log: what the class server adds to the write of a
// test's end line.
void BM_ErrorsNamedForAStatement(benchmark::State& state) {
  std::mt19937 random(2024);
  const std::string log = yearOfLog(random, &catalogue().front());
  size_t named = 0;
  for (auto _ : state) {
    named = errorsNow(followOverTime(parseAnswerLog(log).sessions)).size();
    benchmark::DoNotOptimize(named);
  }
  state.counters["log_lines"] = static_cast<double>(std::count(log.begin(), log.end(), '\n'));
  state.counters["named"] = static_cast<double>(named);
}
BENCHMARK(BM_ErrorsNamedForAStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
