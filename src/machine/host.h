// The one interface between the old machine and the computer it runs on.
// A host shows frames, hands over input, tells time, rests, plays sound, tells
// the local date and time, shows the program's status beside the screen and
// hears when the program reads typed text. Nothing else of the host reaches
// the machine.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace machine {

// A key as the old keyboard knows it.
enum class HostKey {
  Character,  // a printable ASCII character, in HostInput::character
  Return,
  Escape,
  Backspace,
  Tab,
  Up,
  Down,
  Left,
  Right,
  Function,  // f·1 to f·10, number in HostInput::function
};

struct HostInput {
  enum class Kind {
    Key,    // a key press
    Typed,  // text from the host's input method, UTF-8 in `text`
    Click,  // a mouse click at dot (x, y) of the 640 x 400 screen
    Quit,   // the user closed the window
  };
  Kind kind = Kind::Key;
  HostKey key = HostKey::Character;
  char character = 0;
  int function = 0;
  bool graph = false;  // GRPH held with the key
  std::string text;
  int x = 0;
  int y = 0;
  // For a key of the host's own keypad: the status's keysOffer it was tapped
  // on. The key is dropped if the screen offers other keys by the time the
  // program takes it. 0 for a key of the keyboard, which waits its turn.
  int offer = 0;
};

// The kinds of the beeper's sound, each on a timeline of its own. Feedback
// overlays the music at once: while a segment of a higher lane sounds it takes
// over the speaker, and the lower lanes' segments keep their times underneath.
enum class SoundLane {
  Music,  // the music language's notes and rests, lowest
  Tone,   // a tone: the pupil's feedback, over the music
  Bell,   // the bell: over everything
};

// One piece of the beeper's output: a square wave, or silence when frequency is 0.
struct SoundSegment {
  double startSeconds = 0;  // on the host's monotonic clock
  double frequency = 0;
  double lengthSeconds = 0;
  SoundLane lane = SoundLane::Music;
};

struct LocalTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// A key the screen takes now, for a host with keys of its own on the screen (a
// touch keypad): the key as the keyboard gives it, and what it does there.
struct HostOfferedKey {
  HostKey key = HostKey::Character;
  char character = 0;  // for HostKey::Character
  int function = 0;    // for HostKey::Function
  bool graph = false;
  std::string label;  // UTF-8; may be empty (a digit needs none)
  bool operator==(const HostOfferedKey&) const = default;
};

// What a host shows outside the 640 x 400 picture, which the old machine did
// not have: the keys the screen takes, so that a keypad offers those and
// nothing else, and what the program running on the machine has to say there.
struct HostStatus {
  std::vector<HostOfferedKey> keys;  // in the order a keypad shows them; empty while none
  int keysOffer = 0;                 // changes whenever `keys` does, and at every program start
  // The program's own status, of a kind the program defines: the machine
  // carries it to the host unread. Empty until the program shows one.
  std::any program;
};

class Host {
 public:
  virtual ~Host() = default;

  // Whether present() wants frames at all; a host without a screen saves the composing.
  virtual bool showsFrames() const = 0;
  // Shows a composed frame: 640 x 400 pixels, 0xRRGGBBAA each, row by row. The
  // pixels stay as they are until the next present, so the host may show them
  // again (after a resize) without a copy.
  virtual void present(const uint32_t* rgba) = 0;
  // Takes the next pending input; false when none is waiting.
  virtual bool nextInput(HostInput& input) = 0;
  // Monotonic milliseconds since the host started.
  virtual uint64_t nowMs() = 0;
  // Gives time back to the host. With waitingForInput false this is the slice
  // of a pass, 5 ms on average, which calibration and waiting rely on: the
  // window and the page keep it with PassSchedule (pass_schedule.h), which gives
  // quiet stretches back several slices at a time. With true only input can
  // bring the program anything new, and the host may sleep until the next input
  // arrives. The headless host instead moves its virtual clock on by 1 ms at
  // every rest and sleeps not at all.
  virtual void rest(bool waitingForInput) = 0;
  // Queues one segment of sound. Within a lane segments come in the order they
  // are to sound, each starting no earlier than the one before it ended; the
  // highest lane sounding at a moment is the one heard.
  virtual void playSound(const SoundSegment& segment) = 0;
  // The local date and time of the wall clock.
  virtual LocalTime localTime() = 0;
  // Shows the status anew; the program calls it whenever a part of it changes.
  virtual void showStatus(const HostStatus& status) = 0;
  // Whether the program is reading a line of typed text (a name) from now on:
  // a host can offer its input method or on-screen keyboard just then.
  virtual void expectText(bool /*expected*/) {}
};

}  // namespace machine
