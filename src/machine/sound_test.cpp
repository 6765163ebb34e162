#include "machine/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/machine.h"

using namespace machine;

namespace {

class SoundTest : public ::testing::Test {
 protected:
  SoundTest() { startMachine(host); }

  // A fresh host and machine for the next case of a table.
  void restart() {
    host = HeadlessHost{};
    startMachine(host);
  }

  const std::vector<SoundSegment>& log() const { return host.soundLog(); }

  double totalSeconds() const {
    double total = 0;
    for (const SoundSegment& segment : log()) total += segment.lengthSeconds;
    return total;
  }

  std::vector<double> soundingFrequencies() const {
    std::vector<double> frequencies;
    for (const SoundSegment& segment : log())
      if (segment.frequency != 0) frequencies.push_back(segment.frequency);
    return frequencies;
  }

  // Every segment starts where the one before it ended.
  void expectBackToBack() const {
    for (size_t i = 1; i < log().size(); ++i)
      EXPECT_NEAR(log()[i].startSeconds, log()[i - 1].startSeconds + log()[i - 1].lengthSeconds, 1e-9) << i;
  }

  HeadlessHost host;
};

// Octave 4 in this machine's numbering: the top octave halved twice.
constexpr double C4 = 1047, D4 = 1175, E4 = 1319, C5 = 2093;

TEST_F(SoundTest, ABackgroundStringQueuesItsNotesBackToBackAndReturnsAtOnce) {
  // At tempo 240 a quarter note is a quarter of a second.
  playMusic("MB T240 L8C D4. P8 L2E >C");
  EXPECT_EQ(nowSeconds(), 0);
  expectBackToBack();
  EXPECT_NEAR(totalSeconds(), 0.125 + 0.375 + 0.125 + 0.5 + 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(soundQueueEnd(), 1.625);
  EXPECT_EQ(soundingFrequencies(), (std::vector<double>{C4, D4, E4, C5}));
  EXPECT_EQ(musicSettings().octave, 5);
  EXPECT_EQ(musicSettings().length, 2);
  EXPECT_TRUE(musicSettings().background);
}

TEST_F(SoundTest, PitchOfNotesAndNumbers) {
  struct Case {
    const char* music;
    double frequency;
  };
  const Case cases[] = {
      {"O6C", 4186},
      {"O6B", 7902},
      {"O6A#", 7459},
      {"O5C#", 2218},  // 4435 / 2 = 2217.5, a half rounded up
      {"O4C", 1047},
      {"O4A", 1760},
      {"o4a", 1760},
      {"O0C", 66},     // 2093, 1047, 524, 262, 131, 66: rounded at every
                       // halving
      {"O4C-", 988},   // B of octave 3
      {"O4B+", 2093},  // C of octave 5
      {"O4E#", 1397},
      {"O4D-", 1109},
      {"O4G+", 1662},
      {"N1", 66},
      {"N49", 1047},
      {"N84", 7902},
      {"N58", 1760},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.music);
    restart();
    playMusic(c.music);
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().front().frequency, c.frequency);
  }
}

TEST_F(SoundTest, LengthsDotsPausesAndTempo) {
  struct Case {
    const char* music;
    double seconds;  // at the start settings a quarter note is half a second
  };
  const Case cases[] = {
      {"C", 0.5},
      {"C8", 0.25},
      {"C1", 2},
      {"C64", 0.03125},
      {"L3C", 2.0 / 3},
      {"C.", 0.75},
      {"C..", 0.875},
      {"C4...", 0.9375},
      {"L2 C .", 1.5},
      {"P4", 0.5},
      {"P1", 2},
      {"P0", 0},
      {"N0", 0.5},
      {"L8N0", 0.25},
      {"L16P8", 0.25},
      {"T60C", 1},
      {"T240C", 0.25},
      {"T32L64C", 240.0 / (32 * 64)},
      {"T255L1C", 240.0 / 255},
      {"  \tC  ", 0.5},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.music);
    restart();
    playMusic(c.music);
    EXPECT_NEAR(totalSeconds(), c.seconds, 1e-9);
    EXPECT_NEAR(nowSeconds(), c.seconds, 0.0011);  // foreground: back when it has sounded
  }
}

TEST_F(SoundTest, ArticulationSplitsANoteIntoSoundAndSilence) {
  struct Case {
    const char* music;
    std::vector<double> frequencies;
    std::vector<double> lengths;
  };
  const std::vector<Case> cases = {
      {"MN C", {C4, 0}, {0.4375, 0.0625}},
      {"MS C", {C4, 0}, {0.375, 0.125}},
      {"ML C", {C4}, {0.5}},
      {"ML N0", {0}, {0.5}},
      {"MS P4", {0}, {0.5}},  // a pause is silent throughout
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.music);
    restart();
    playMusic(c.music);
    ASSERT_EQ(log().size(), c.frequencies.size());
    for (size_t i = 0; i < log().size(); ++i) {
      EXPECT_EQ(log()[i].frequency, c.frequencies[i]);
      EXPECT_NEAR(log()[i].lengthSeconds, c.lengths[i], 1e-9);
    }
  }
}

TEST_F(SoundTest, OctaveStepsStopAtTheEnds) {
  struct Case {
    const char* music;
    int octave;
  };
  const Case cases[] = {{"O6>", 6}, {"O0<", 0}, {"O3>", 4}, {">", 5}, {"<<<<<<<<", 0}, {">>>>>>>> <", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.music);
    restart();
    playMusic(c.music);
    EXPECT_EQ(musicSettings().octave, c.octave);
  }
}

TEST_F(SoundTest, BadStringIsRefusedWholeAndChangesNothing) {
  const char* const cases[] = {
      "L0",
      "L65",
      "O7",
      "N85",
      "T31",
      "T256",
      "P65",
      "C0",
      "C65",
      "C+65",
      "L",
      "O",
      "N",
      "T",
      "P",  // a value is required
      "H",
      "Z",
      "M",
      "MX",
      "X",
      "XTUNE;",
      "C;",
      "C,D",
      "!",
      "O0C-",
      "O6B#",                   // no semitone below the lowest C or above the highest B
      "T200 L8 O2 MB C D E Q",  // a fault at the end: the good part before it sounds nothing either
      "L99999999999999999999",
  };
  for (const char* music : cases) {
    SCOPED_TRACE(music);
    restart();
    try {
      playMusic(music);
      ADD_FAILURE() << "accepted";
    } catch (const RuntimeError& error) {
      EXPECT_STREQ(error.what(), RuntimeMessage::IllegalArgument);
    }
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(soundQueueEnd(), 0);
    EXPECT_EQ(musicSettings().tempo, 120);
    EXPECT_EQ(musicSettings().length, 4);
    EXPECT_EQ(musicSettings().octave, 4);
    EXPECT_FALSE(musicSettings().background);
  }
}

TEST_F(SoundTest, SettingsPersistFromStringToStringUntilTheMachineStartsAgain) {
  playMusic("t200 l8 o3 ms mb");
  playMusic("C");
  ASSERT_EQ(log().size(), 2u);
  EXPECT_EQ(log()[0].frequency, 524);
  EXPECT_NEAR(log()[0].lengthSeconds, 0.15 * 3 / 4, 1e-9);
  EXPECT_EQ(nowSeconds(), 0);  // still in the background

  startMachine(host);
  const MusicSettings& settings = musicSettings();
  EXPECT_EQ(settings.tempo, 120);
  EXPECT_EQ(settings.length, 4);
  EXPECT_EQ(settings.octave, 4);
  EXPECT_EQ(settings.articulation, MusicSettings::Articulation::Normal);
  EXPECT_FALSE(settings.background);
}

TEST_F(SoundTest, ForegroundWaitsBehindBackgroundMusic) {
  playMusic("MB C");
  EXPECT_EQ(nowSeconds(), 0);
  EXPECT_DOUBLE_EQ(soundQueueEnd(), 0.5);
  playMusic("MF D");
  ASSERT_EQ(log().size(), 4u);
  EXPECT_DOUBLE_EQ(log()[2].startSeconds, 0.5);  // queued behind C
  EXPECT_GE(nowSeconds(), 1.0);
  EXPECT_LT(nowSeconds(), 1.002);
}

TEST_F(SoundTest, MusicQueuedLaterStartsNoEarlierThanNow) {
  playMusic("MB C");
  delayMs(2000);
  playMusic("D");
  EXPECT_NEAR(log()[2].startSeconds, 2.0, 0.002);
}

TEST_F(SoundTest, BeepsSoundOneAfterTheOther) {
  beep();
  beep();
  beep();
  ASSERT_EQ(log().size(), 3u);
  expectBackToBack();
  for (const SoundSegment& segment : log()) {
    EXPECT_EQ(segment.lane, SoundLane::Bell);
    EXPECT_GT(segment.frequency, 0);
    EXPECT_GT(segment.lengthSeconds, 0);
  }
  // Each beep waited for the one before it, so the third was queued when the second had ended.
  EXPECT_GE(nowSeconds(), log()[1].startSeconds + log()[1].lengthSeconds);
  EXPECT_LT(nowSeconds(), log()[2].startSeconds + log()[2].lengthSeconds);
}

// The lanes keep separate times: bells and tones sound over the music at once,
// a tone waits only for a bell still sounding, and the music keeps its times.
TEST_F(SoundTest, BellsAndTonesSoundOverBackgroundMusic) {
  playMusic("MB C D");  // a second of music
  beep();
  beep();
  tone(98, 2);
  std::vector<SoundSegment> bells, tones, music;
  for (const SoundSegment& segment : log())
    (segment.lane == SoundLane::Bell ? bells : segment.lane == SoundLane::Tone ? tones : music).push_back(segment);
  ASSERT_EQ(bells.size(), 2u);
  EXPECT_EQ(bells[0].startSeconds, 0);
  EXPECT_NEAR(bells[1].startSeconds, bells[0].lengthSeconds, 1e-9);
  EXPECT_LT(nowSeconds(), 0.5);
  ASSERT_EQ(music.size(), 4u);
  EXPECT_EQ(music[0].startSeconds, 0);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].startSeconds, 2 * bells[0].lengthSeconds, 1e-9);
  EXPECT_DOUBLE_EQ(soundQueueEnd(), 1.0);

  // Music given after a tone is heard after it, not under it.
  restart();
  tone(440, 9);
  playMusic("MB C");
  ASSERT_EQ(log().size(), 3u);
  EXPECT_EQ(log()[1].lane, SoundLane::Music);
  EXPECT_DOUBLE_EQ(log()[1].startSeconds, 9 / ClockTicksPerSecond);

  // Music or a tone that finds the queue empty lets the bell end first, as the
  // low tone after the wrong-digit bells does, and then waits for itself alone.
  restart();
  beep();
  playMusic("C");
  ASSERT_EQ(log().size(), 3u);
  EXPECT_NEAR(log()[1].startSeconds, log()[0].lengthSeconds, 1e-9);
  EXPECT_NEAR(nowSeconds(), log()[0].lengthSeconds + 0.5, 0.0011);
}

TEST_F(SoundTest, TonesQueueBehindEachOtherAndReturnAtOnce) {
  tone(2000, 2);
  tone(98, 12);
  tone(0, 5);
  EXPECT_EQ(nowSeconds(), 0);
  ASSERT_EQ(log().size(), 3u);
  expectBackToBack();
  EXPECT_EQ(log()[0].frequency, 2000);
  EXPECT_NEAR(log()[0].lengthSeconds, 2 / 18.2, 1e-9);
  EXPECT_EQ(log()[1].frequency, 98);
  EXPECT_NEAR(log()[1].lengthSeconds, 12 / 18.2, 1e-9);
  EXPECT_EQ(log()[2].frequency, 0);
}

TEST_F(SoundTest, ToneOutOfRangeIsAnError) {
  const std::pair<double, double> cases[] = {{20, 2}, {36, 2}, {40000, 2}, {-1, 2}, {1000, -1}, {1000, 70000}};
  for (const auto& [frequency, ticks] : cases) {
    SCOPED_TRACE(std::to_string(frequency) + " Hz, " + std::to_string(ticks) + " ticks");
    EXPECT_THROW(tone(frequency, ticks), RuntimeError);
  }
  EXPECT_TRUE(log().empty());
}

}  // namespace
