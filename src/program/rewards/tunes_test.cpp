// The tunes as they sound. The routines are played one by one on a fresh
// machine and their notes compared with the written melody; then two tunes are
// taken from the sound log of a whole run, with the music settings carried from
// one string to the next.
#include "program/rewards/tunes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/sound.h"
#include "test_support/scenario.h"

using namespace machine;

namespace {

// Octave 4 in this machine's numbering, and C of octave 5.
constexpr double C4 = 1047, D4 = 1175, E4 = 1319, F4 = 1397, G4 = 1568, A4 = 1760, C5 = 2093;
constexpr double Rest = 0;
constexpr double StartToneFrequency = 2000;

// A note or a rest of the written melody, its length in quarter notes.
struct Written {
  double frequency;
  double quarters;
};

// The segments a melody makes: a note sounds for 7/8 of its length and is
// silent for the rest; a rest is silent throughout.
std::vector<SoundSegment> segmentsOf(const std::vector<Written>& melody, int tempo) {
  std::vector<SoundSegment> segments;
  double start = 0;
  const auto add = [&](double frequency, double seconds) {
    SoundSegment s;
    s.startSeconds = start;
    s.frequency = frequency;
    s.lengthSeconds = seconds;
    segments.push_back(s);
    start += seconds;
  };
  for (const Written& w : melody) {
    const double seconds = w.quarters * 60 / tempo;
    if (w.frequency == Rest) {
      add(Rest, seconds);
    } else {
      add(w.frequency, seconds * 7 / 8);
      add(Rest, seconds / 8);
    }
  }
  return segments;
}

struct TuneCase {
  const char* name;
  void (*play)();
  int tempo;   // left behind, and the one every note plays at
  int octave;  // left behind
  std::vector<Written> melody;
};

constexpr double Eighth = 0.5, Third = 4.0 / 3, Quarter = 1, Half = 2, Whole = 4;

// clang-format off
const TuneCase TuneCases[] = {
    {"Welcome", playWelcomeTune, 155, 4,
     {{E4, Eighth}, {E4, Eighth}, {E4, Eighth}, {D4, Eighth}, {E4, Eighth}, {D4, Eighth}, {C4, Eighth},
      {C4, Eighth}, {D4, Eighth}, {D4, Eighth}, {D4, Eighth}, {D4, Eighth}, {E4, Eighth}, {E4, Eighth},
      {E4, Eighth}, {Rest, Eighth},
      // The second string sets no tempo: it goes on at the first one's 155.
      {F4, Eighth}, {F4, Eighth}, {F4, Eighth}, {F4, Eighth}, {F4, Eighth}, {Rest, Eighth}, {F4, Eighth},
      {Rest, Eighth}, {G4, Half * 1.5}}},
    {"Opening", playOpeningTune, 255, 4,
     {{E4, Third}, {D4, Eighth}, {C4, Eighth}, {Rest, Eighth}, {D4, Eighth}, {Rest, Eighth}, {E4, Eighth},
      {Rest, Eighth}, {E4, Eighth}, {Rest, Eighth}, {E4, Quarter}, {Rest, Quarter}, {D4, Third}, {Rest, Eighth},
      {E4, Third}, {D4, Eighth}, {C4, Quarter}, {Rest, Quarter}}},
    {"Viewer", playViewerTune, 180, 4,
     {{C4, Eighth}, {C4, Eighth}, {G4, Eighth}, {G4, Eighth}, {A4, Eighth}, {A4, Eighth}, {G4, Eighth},
      {Rest, Eighth}, {F4, Eighth}, {F4, Eighth}, {E4, Eighth}, {E4, Eighth}, {D4, Eighth}, {D4, Eighth},
      {C4, Eighth}, {Rest, Eighth}}},
    {"Exit", playExitTune, 255, 5,
     {{E4, Quarter}, {E4, Quarter}, {F4, Quarter}, {G4, Half}, {Rest, Quarter}, {E4, Quarter}, {E4, Quarter},
      {D4, Quarter}, {C4, Whole}, {Rest, Quarter}, {C5, Eighth}}},
};
// clang-format on

void PrintTo(const TuneCase& c, std::ostream* out) { *out << c.name; }

class Tune : public testing::TestWithParam<TuneCase> {};

TEST_P(Tune, PlaysItsMelodyInTheBackground) {
  const TuneCase& c = GetParam();
  HeadlessHost host;
  startMachine(host);
  c.play();
  EXPECT_EQ(nowSeconds(), 0);  // queued, not waited for
  const std::vector<SoundSegment> expected = segmentsOf(c.melody, c.tempo);
  const std::vector<SoundSegment>& log = host.soundLog();
  ASSERT_EQ(log.size(), expected.size());
  for (size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log[i].frequency, expected[i].frequency);
    EXPECT_NEAR(log[i].lengthSeconds, expected[i].lengthSeconds, 1e-9);
    EXPECT_NEAR(log[i].startSeconds, expected[i].startSeconds, 1e-9);
  }
  EXPECT_EQ(musicSettings().tempo, c.tempo);
  EXPECT_EQ(musicSettings().octave, c.octave);
  EXPECT_TRUE(musicSettings().background);
}

INSTANTIATE_TEST_SUITE_P(Tunes, Tune, testing::ValuesIn(TuneCases),
                         [](const testing::TestParamInfo<TuneCase>& info) { return std::string(info.param.name); });

double endOf(const SoundSegment& s) { return s.startSeconds + s.lengthSeconds; }

// The segments from `first` on that belong to a tune: all but the start tone.
std::vector<SoundSegment> tuneSegments(const std::vector<SoundSegment>& log, size_t first = 0) {
  std::vector<SoundSegment> tune;
  for (size_t i = first; i < log.size(); ++i)
    if (log[i].frequency != StartToneFrequency) tune.push_back(log[i]);
  return tune;
}

TEST(Tunes, WelcomeTuneLastsAboutFiveSecondsEightAtTempo155) {
  Scenario scenario;
  const ScriptResult result = scenario.run(Script().idle());
  ASSERT_EQ(result.status, 0) << result.message;
  const std::vector<SoundSegment> tune = tuneSegments(scenario.host.soundLog());
  ASSERT_FALSE(tune.empty());
  // 24 eighths, pauses included, and a dotted half, all at 155 quarters a minute.
  const double eighth = 30.0 / 155;
  EXPECT_NEAR(endOf(tune.back()) - tune.front().startSeconds, 24 * eighth + 6 * eighth, 0.005);
  EXPECT_NEAR(endOf(tune.back()) - tune.front().startSeconds, 5.8, 0.01);
  // The second string sets no tempo: from its first F on it still plays at 155.
  size_t firstF = 0;
  while (firstF < tune.size() && tune[firstF].frequency != F4) ++firstF;
  ASSERT_LT(firstF, tune.size());
  EXPECT_NEAR(endOf(tune.back()) - tune[firstF].startSeconds, 8 * eighth + 6 * eighth, 0.005);
  EXPECT_NEAR(tune[firstF].lengthSeconds, eighth * 7 / 8, 0.001);
  // It ends on the dotted half G, seven eighths of it sounding.
  ASSERT_GE(tune.size(), 2u);
  const SoundSegment& lastNote = tune[tune.size() - 2];
  EXPECT_EQ(lastNote.frequency, G4);
  EXPECT_NEAR(lastNote.lengthSeconds, 6 * eighth * 7 / 8, 0.001);
  EXPECT_EQ(musicSettings().tempo, 155);
  EXPECT_TRUE(musicSettings().background);
}

TEST(Tunes, ExitTuneEndsAnOctaveHigher) {
  Scenario scenario;
  size_t before = 0;
  const ScriptResult result =
      scenario.run(Script().idle().check([&] { before = scenario.host.soundLog().size(); }).key("GRPH+E").idle());
  ASSERT_EQ(result.status, 0) << result.message;
  ASSERT_TRUE(result.programEnded);
  const std::vector<SoundSegment> tune = tuneSegments(scenario.host.soundLog(), before);
  ASSERT_GE(tune.size(), 2u);
  // 14 and a half quarters at 255 a minute.
  EXPECT_NEAR(endOf(tune.back()) - tune.front().startSeconds, 14.5 * 60 / 255, 0.005);
  EXPECT_EQ(tune[tune.size() - 2].frequency, C5);
  EXPECT_EQ(musicSettings().octave, 5);
  EXPECT_EQ(musicSettings().tempo, 255);
}

}  // namespace
