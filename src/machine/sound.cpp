#include "machine/sound.h"

#include <algorithm>
#include <array>
#include <vector>

#include "machine/run_time.h"
#include "machine/services_reset_inside.h"

namespace machine {

namespace {

// The beeper's bell: a short high square wave.
constexpr double BeepFrequency = 2000;
constexpr double BeepSeconds = 0.05;

// What the run time accepts for a tone: 0 is a rest.
constexpr double ToneLowestFrequency = 37;
constexpr double ToneHighestFrequency = 32767;
constexpr double ToneLongestTicks = 65535;

// C, C#, D, ... B of octave 6, the top octave of the beeper.
constexpr std::array<int, 12> TopOctaveFrequencies = {4186, 4435, 4699, 4978, 5274, 5588,
                                                      5920, 6272, 6645, 7040, 7459, 7902};
constexpr int LowestOctave = 0;
constexpr int HighestOctave = 6;
constexpr int HighestNoteNumber = 84;  // N1 is C of octave 0, N84 is B of octave 6

struct SoundState {
  MusicSettings settings;
  double musicEnd = 0;  // host seconds at which the last queued note ends
  double toneEnd = 0;   // host seconds at which the last queued tone ends
  double bellEnd = 0;   // host seconds at which the last bell ends
};

SoundState Sound;

// A tone follows the tones before it and a bell still sounding, but not the
// music, which it sounds over. A note follows everything queued before it, so
// a tune given after the feedback is heard after it.
void queueSegment(SoundLane lane, double frequency, double seconds) {
  if (seconds <= 0) return;
  SoundSegment segment;
  segment.lane = lane;
  const double after = lane == SoundLane::Tone ? Sound.toneEnd : std::max(Sound.musicEnd, Sound.toneEnd);
  segment.startSeconds = std::max({nowSeconds(), after, Sound.bellEnd});
  segment.frequency = frequency;
  segment.lengthSeconds = seconds;
  (lane == SoundLane::Tone ? Sound.toneEnd : Sound.musicEnd) = segment.startSeconds + seconds;
  machineHost().playSound(segment);
}

void waitUntilMusicDrained() {
  while (nowSeconds() < Sound.musicEnd) pass();
}

[[noreturn]] void badMusic() { runtimeError(RuntimeMessage::IllegalArgument); }

// Frequency of a semitone 0..11 of an octave: the top octave's frequency halved
// once per octave below it, each halving of an odd number rounding its half up
// (4435 / 2 gives 2218, not 2217).
int noteFrequency(int octave, int semitone) {
  int frequency = TopOctaveFrequencies[static_cast<size_t>(semitone)];
  for (int o = octave; o < HighestOctave; ++o) frequency = (frequency + 1) / 2;
  return frequency;
}

// Reads a string of the music language into segments, with the settings it
// leaves behind; nothing sounds until the whole string has been read.
class MusicReader {
 public:
  MusicReader(std::string_view commands, const MusicSettings& settings) : text_(commands), settings_(settings) {}

  void read() {
    while (skipBlanks()) command(upper(text_[at_++]));
  }

  const MusicSettings& settings() const { return settings_; }
  const std::vector<SoundSegment>& segments() const { return segments_; }

 private:
  static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

  // Skips blanks and tabs; false at the end of the string.
  bool skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    return at_ < text_.size();
  }

  bool nextIs(char c) {
    if (!skipBlanks() || upper(text_[at_]) != c) return false;
    ++at_;
    return true;
  }

  // A number following a command; -1 when there is none.
  int number() {
    if (!skipBlanks() || text_[at_] < '0' || text_[at_] > '9') return -1;
    int value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      value = std::min(value * 10 + (text_[at_] - '0'), 100000);  // far past every range
      ++at_;
    }
    return value;
  }

  int numberIn(int lowest, int highest) {
    const int value = number();
    if (value < lowest || value > highest) badMusic();
    return value;
  }

  // Seconds of 1/n of a whole note at the current tempo.
  double lengthSeconds(int n) const { return 240.0 / (settings_.tempo * static_cast<double>(n)); }

  void add(double frequency, double seconds) {
    SoundSegment segment;
    segment.frequency = frequency;
    segment.lengthSeconds = seconds;
    segments_.push_back(segment);
  }

  // A note sounds for part of its length, as the articulation says, and is silent for the rest.
  void addNote(int frequency, double seconds) {
    double sounding = seconds;
    switch (settings_.articulation) {
      case MusicSettings::Articulation::Normal: sounding = seconds * 7 / 8; break;
      case MusicSettings::Articulation::Legato: break;
      case MusicSettings::Articulation::Staccato: sounding = seconds * 3 / 4; break;
    }
    add(frequency, sounding);
    if (sounding < seconds) add(0, seconds - sounding);
  }

  void command(char c) {
    switch (c) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': note(c); break;
      case 'L': settings_.length = numberIn(1, 64); break;
      case 'O': settings_.octave = numberIn(LowestOctave, HighestOctave); break;
      case '<': settings_.octave = std::max(settings_.octave - 1, LowestOctave); break;
      case '>': settings_.octave = std::min(settings_.octave + 1, HighestOctave); break;
      case 'N': numberedNote(numberIn(0, HighestNoteNumber)); break;
      case 'P': {
        const int n = numberIn(0, 64);
        if (n > 0) add(0, lengthSeconds(n));
        break;
      }
      case 'T': settings_.tempo = numberIn(32, 255); break;
      case 'M': mode(); break;
      // X plays a substring named by a variable; this machine has no such
      // variables, so X, like every command not listed, is refused.
      default: badMusic();
    }
  }

  void mode() {
    if (!skipBlanks()) badMusic();
    switch (upper(text_[at_++])) {
      case 'F': settings_.background = false; break;
      case 'B': settings_.background = true; break;
      case 'N': settings_.articulation = MusicSettings::Articulation::Normal; break;
      case 'L': settings_.articulation = MusicSettings::Articulation::Legato; break;
      case 'S': settings_.articulation = MusicSettings::Articulation::Staccato; break;
      default: badMusic();
    }
  }

  void note(char name) {
    static constexpr std::array<int, 7> Semitones = {9, 11, 0, 2, 4, 5, 7};  // A to G
    int semitone = Semitones[static_cast<size_t>(name - 'A')];
    if (nextIs('#') || nextIs('+')) ++semitone;
    else if (nextIs('-')) --semitone;
    int octave = settings_.octave;
    if (semitone < 0) {  // C- is B of the octave below
      semitone += 12;
      --octave;
    } else if (semitone > 11) {  // B# is C of the octave above
      semitone -= 12;
      ++octave;
    }
    if (octave < LowestOctave || octave > HighestOctave) badMusic();

    int n = settings_.length;
    if (skipBlanks() && text_[at_] >= '0' && text_[at_] <= '9') n = numberIn(1, 64);
    double seconds = lengthSeconds(n);
    for (double addition = seconds / 2; nextIs('.'); addition /= 2) seconds += addition;
    addNote(noteFrequency(octave, semitone), seconds);
  }

  void numberedNote(int noteNumber) {
    const double seconds = lengthSeconds(settings_.length);
    if (noteNumber == 0) {
      add(0, seconds);
      return;
    }
    addNote(noteFrequency((noteNumber - 1) / 12, (noteNumber - 1) % 12), seconds);
  }

  std::string_view text_;
  size_t at_ = 0;
  MusicSettings settings_;
  std::vector<SoundSegment> segments_;
};

}  // namespace

void resetSound() { Sound = SoundState{}; }

const MusicSettings& musicSettings() { return Sound.settings; }

double soundQueueEnd() { return std::max(Sound.musicEnd, Sound.toneEnd); }

// The bell keeps a time of its own: it waits only for a bell still sounding,
// then starts at once, over whatever tones or music sound; their queue and its
// times stay as they are.
void beep() {
  while (nowSeconds() < Sound.bellEnd) pass();
  SoundSegment segment;
  segment.startSeconds = nowSeconds();
  segment.frequency = BeepFrequency;
  segment.lengthSeconds = BeepSeconds;
  segment.lane = SoundLane::Bell;
  Sound.bellEnd = segment.startSeconds + BeepSeconds;
  machineHost().playSound(segment);
}

void tone(double frequency, double ticks) {
  const bool rest = frequency == 0;
  if (!rest && (frequency < ToneLowestFrequency || frequency > ToneHighestFrequency))
    runtimeError(RuntimeMessage::IllegalArgument);
  if (!(ticks >= 0 && ticks <= ToneLongestTicks)) runtimeError(RuntimeMessage::IllegalArgument);
  queueSegment(SoundLane::Tone, frequency, ticks / ClockTicksPerSecond);
}

void playMusic(std::string_view commands) {
  MusicReader reader(commands, Sound.settings);
  reader.read();
  Sound.settings = reader.settings();
  for (const SoundSegment& segment : reader.segments())
    queueSegment(SoundLane::Music, segment.frequency, segment.lengthSeconds);
  if (!Sound.settings.background) waitUntilMusicDrained();
}

}  // namespace machine
