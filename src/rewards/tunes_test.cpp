// The tunes as they sound: their lengths and pitches from the sound log of a
// whole run, with the music settings carried from one string to the next.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound.h"
#include "shell/scenario_support.h"

namespace {

constexpr double F4 = 1397, G4 = 1568, C5 = 2093;
constexpr double StartToneFrequency = 2000;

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
