// The beeper: one queue of segments filled by tone and the music language, and
// the bell of beep, which sounds over that queue for its short length.
#pragma once

#include <string_view>

constexpr double ClockTicksPerSecond = 18.2;

// One short beep. It waits only until a beep still sounding has ended, so beeps
// in a row sound one after the other; tones and music do not hold it up, and it
// sounds over them without moving them.
void beep();
// A tone of `frequency` Hz for `ticks` clock ticks, queued behind what sounds;
// returns at once. Frequency 37 to 32767, or 0 for silence; 0 to 65535 ticks.
void tone(double frequency, double ticks);
// Plays a string of the music language. In foreground mode it returns when the
// queue has drained; in background mode at once. A bad command or value is the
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
