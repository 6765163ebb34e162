// The beeper, in three lanes (SoundLane): the music language's queue of notes;
// the tones, the pupil's feedback, which sound over the music at once; and the
// bell of beep, which sounds over both for its short length.
#pragma once

#include <string_view>

namespace machine {

constexpr double ClockTicksPerSecond = 18.2;

// One short beep. It waits only until a beep still sounding has ended, so beeps
// in a row sound one after the other; tones and music do not hold it up, and it
// sounds over them without moving them.
void beep();
// A tone of `frequency` Hz for `ticks` clock ticks, queued behind the tones
// before it and a bell still sounding, over any music; returns at once.
// Frequency 37 to 32767, or 0 for silence; 0 to 65535 ticks.
void tone(double frequency, double ticks);
// Plays a string of the music language, after whatever sound is queued. In
// foreground mode it returns when its notes have sounded; in background mode at once. A bad command or value is the
// run-time error "引数が有効範囲にありません".
void playMusic(std::string_view commands);

// The settings that persist from one string to the next.
struct MusicSettings {
  int tempo = 120;
  int length = 4;
  int octave = 4;
  enum class Articulation { Normal, Legato, Staccato } articulation = Articulation::Normal;
  bool background = false;
};
const MusicSettings& musicSettings();
// Seconds on the host's clock at which the last queued tone or note ends; bells
// are not counted.
double soundQueueEnd();

}  // namespace machine
