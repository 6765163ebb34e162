// The square wave of the SDL host: a bell or a tone sounds instead of the music
// while it lasts, and the music goes on by its own times underneath.
#include "host/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace machine;

namespace {

// At 1024 samples a second, 128 Hz changes sign every 4 samples, 64 Hz every
// 8 and 256 Hz every 2; every time below is a whole number of samples.
constexpr int SampleRate = 1024;

constexpr SoundLane Bell = SoundLane::Bell, Tone = SoundLane::Tone;

SoundSegment segment(double start, double frequency, double length, SoundLane lane = SoundLane::Music) {
  SoundSegment s;
  s.startSeconds = start;
  s.frequency = frequency;
  s.lengthSeconds = length;
  s.lane = lane;
  return s;
}

struct Rendered {
  std::vector<float> samples;

  // The lengths of the runs of one sign that lie wholly inside samples
  // [from, to); {0} when the stretch is silent throughout.
  std::set<int> halfPeriods(int from, int to) const {
    std::set<int> runs;
    bool silent = true;
    int runStart = -1;
    for (int i = from; i < to; ++i) {
      const float s = samples[static_cast<size_t>(i)];
      if (s != 0) silent = false;
      if (i > from && (s > 0) != (samples[static_cast<size_t>(i - 1)] > 0)) {
        if (runStart >= 0) runs.insert(i - runStart);
        runStart = i;
      }
    }
    if (silent) return {0};
    return runs;
  }
};

Rendered render(const std::vector<SoundSegment>& segments, double seconds) {
  auto lanes = std::make_unique<SquareWave::Rings>();
  for (const SoundSegment& s : segments) EXPECT_TRUE((*lanes)[static_cast<size_t>(s.lane)].push(s));
  SquareWave wave(SampleRate);
  Rendered out;
  out.samples.resize(static_cast<size_t>(seconds * SampleRate));
  // In blocks, as the audio callback asks for them.
  constexpr int Block = 100;
  for (size_t at = 0; at < out.samples.size(); at += Block) {
    const int count = static_cast<int>(std::min<size_t>(Block, out.samples.size() - at));
    wave.render(*lanes, static_cast<double>(at) / SampleRate, out.samples.data() + at, count, 0.5f);
  }
  return out;
}

using Runs = std::set<int>;

TEST(SquareWave, ABellSoundsOverTheMusicWhichKeepsItsTimes) {
  // 128 Hz for samples 0 to 320, then 64 Hz to 640; a bell from 288 to 352.
  const Rendered r =
      render({segment(0, 128, 0.3125), segment(0.3125, 64, 0.3125), segment(0.28125, 256, 0.0625, Bell)}, 0.75);
  EXPECT_EQ(r.halfPeriods(8, 286), Runs{4});
  EXPECT_EQ(r.halfPeriods(290, 350), Runs{2});
  // The second note began under the bell; it is heard when the bell ends, and ends on time.
  EXPECT_EQ(r.halfPeriods(354, 638), Runs{8});
  EXPECT_EQ(r.halfPeriods(642, 768), Runs{0});
}

TEST(SquareWave, ATonesRestLetsTheMusicThroughAndABellSoundsOverTheTone) {
  // 64 Hz for samples 0 to 512; tones of 128 Hz from 128 to 192 and 256 to 320
  // with a rest of the tone lane between them; a bell from 160 to 224.
  const Rendered r = render({segment(0, 64, 0.5), segment(0.125, 128, 0.0625, Tone), segment(0.1875, 0, 0.0625, Tone),
                             segment(0.25, 128, 0.0625, Tone), segment(0.15625, 256, 0.0625, Bell)},
                            0.5);
  EXPECT_EQ(r.halfPeriods(8, 126), Runs{8});
  EXPECT_EQ(r.halfPeriods(130, 158), Runs{4});
  EXPECT_EQ(r.halfPeriods(162, 222), Runs{2});
  EXPECT_EQ(r.halfPeriods(234, 254), Runs{8});
  EXPECT_EQ(r.halfPeriods(258, 318), Runs{4});
  EXPECT_EQ(r.halfPeriods(330, 510), Runs{8});
}

TEST(SquareWave, BellsFollowEachOtherOverARest) {
  // A rest for samples 0 to 512; bells from 128 to 192, 192 to 256 and 384 to 448.
  const Rendered r = render({segment(0, 0, 0.5), segment(0.125, 256, 0.0625, Bell), segment(0.1875, 256, 0.0625, Bell),
                             segment(0.375, 256, 0.0625, Bell)},
                            0.625);
  EXPECT_EQ(r.halfPeriods(0, 126), Runs{0});
  EXPECT_EQ(r.halfPeriods(130, 254), Runs{2});
  EXPECT_EQ(r.halfPeriods(258, 382), Runs{0});
  EXPECT_EQ(r.halfPeriods(386, 446), Runs{2});
  EXPECT_EQ(r.halfPeriods(450, 640), Runs{0});
}

TEST(SquareWave, ABellAfterTheMusicHasEndedLeavesSilenceBehind) {
  // 128 Hz for samples 0 to 128; a bell from 256 to 320.
  const Rendered r = render({segment(0, 128, 0.125), segment(0.25, 256, 0.0625, Bell)}, 0.5);
  EXPECT_EQ(r.halfPeriods(8, 126), Runs{4});
  EXPECT_EQ(r.halfPeriods(130, 254), Runs{0});
  EXPECT_EQ(r.halfPeriods(258, 318), Runs{2});
  EXPECT_EQ(r.halfPeriods(322, 512), Runs{0});
}

// The stream renders ahead in blocks: bells that reach it after their start
// sound whole from the next sample rendered, and the ones behind follow them.
TEST(SquareWave, BellsQueuedAfterTheirStartSoundWholeOneAfterTheOther) {
  auto lanes = std::make_unique<SquareWave::Rings>();
  SquareWave wave(SampleRate);
  Rendered r;
  r.samples.resize(640);
  wave.render(*lanes, 0, r.samples.data(), 128, 0.5f);
  // Queued while samples 0 to 128 were already rendered: from 64 to 128 and 128 to 192.
  for (const double start : {0.0625, 0.125}) EXPECT_TRUE((*lanes)[2].push(segment(start, 256, 0.0625, Bell)));
  wave.render(*lanes, 0.125, r.samples.data() + 128, 512, 0.5f);
  EXPECT_EQ(r.halfPeriods(0, 128), Runs{0});
  EXPECT_EQ(r.halfPeriods(130, 254), Runs{2});  // the first from 128, the second right behind it
  EXPECT_EQ(r.halfPeriods(258, 640), Runs{0});
}

// A wrong digit's bells are queued one by one, each as the one before it ends,
// with the small gaps of the program's loop; each reaches the stream after the
// block holding its start was rendered. They sound with the gaps they were
// queued with, not at the blocks' starts; a bell after a pause starts on time.
TEST(SquareWave, AChainOfLateBellsKeepsItsGapsAndABellAfterAPauseIsOnTime) {
  constexpr int Block = 32, BellSamples = 64, Gap = 2;
  constexpr int Lateness = 31;  // the first is queued one sample after its block began
  std::vector<int> starts;
  for (int start = 33; starts.size() < 6; start += BellSamples + Gap) starts.push_back(start);
  const int afterPause = starts.back() + BellSamples + 200;
  starts.push_back(afterPause);
  auto lanes = std::make_unique<SquareWave::Rings>();
  SquareWave wave(SampleRate);
  Rendered r;
  r.samples.resize(1024);
  size_t queued = 0;
  for (int at = 0; at < 1024; at += Block) {
    // What the program queued while the block before this one played; the
    // bell after the pause comes early enough for its own block.
    while (queued < starts.size() &&
           (starts[queued] <= at || (starts[queued] == afterPause && at + Block > afterPause)))
      EXPECT_TRUE((*lanes)[2].push(
          segment(starts[queued++] / double(SampleRate), 256, BellSamples / double(SampleRate), Bell)));
    wave.render(*lanes, at / double(SampleRate), r.samples.data() + at, Block, 0.5f);
  }
  int previousEnd = 0;
  for (size_t i = 0; i < starts.size(); ++i) {
    const int sounds = starts[i] + (i + 1 < starts.size() ? Lateness : 0);
    SCOPED_TRACE(testing::Message() << "bell " << i << " queued for sample " << starts[i]);
    EXPECT_EQ(r.halfPeriods(previousEnd, sounds), Runs{0});
    EXPECT_EQ(r.halfPeriods(sounds + 1, sounds + BellSamples - 1), Runs{2});
    previousEnd = sounds + BellSamples;
  }
  EXPECT_EQ(r.halfPeriods(previousEnd, 1024), Runs{0});
}

// The stream falls behind the host's clock (a stall) and its clock is put
// forward: the bell that sounds goes on whole instead of losing what the jump
// passed over.
TEST(SquareWave, ABellGoesOnWholeWhenTheStreamsClockIsPutForward) {
  auto lanes = std::make_unique<SquareWave::Rings>();
  EXPECT_TRUE((*lanes)[2].push(segment(0.0625, 256, 0.125, Bell)));  // samples 64 to 192
  SquareWave wave(SampleRate);
  Rendered r;
  r.samples.resize(384);
  wave.render(*lanes, 0, r.samples.data(), 128, 0.5f);
  wave.moveTimeline(0.25);
  wave.render(*lanes, 0.375, r.samples.data() + 128, 256, 0.5f);
  EXPECT_EQ(r.halfPeriods(0, 62), Runs{0});
  EXPECT_EQ(r.halfPeriods(66, 190), Runs{2});
  EXPECT_EQ(r.halfPeriods(194, 384), Runs{0});
  EXPECT_EQ(std::count_if(r.samples.begin() + 64, r.samples.begin() + 192, [](float s) { return s != 0; }), 128);
}

// The volume of the settings goes by the square of its share of full scale;
// what lies outside 0 to 100 is held at the ends, and muted is silence.
TEST(Volume, TheAmplitudeGoesWithTheSquareOfTheShare) {
  const float full = volumeAmplitude(100, false);
  EXPECT_GT(full, 0.0f);
  const std::pair<int, float> cases[] = {{0, 0.0f},   {10, 0.01f}, {50, 0.25f}, {70, 0.49f},
                                         {100, 1.0f}, {-5, 0.0f},  {140, 1.0f}};
  for (const auto& [percent, share] : cases)
    EXPECT_NEAR(volumeAmplitude(percent, false), full * share, 1e-6) << percent;
  EXPECT_EQ(volumeAmplitude(70, true), 0.0f);
}

}  // namespace
