// A host without a window: virtual time that moves only when the program rests,
// a settable wall clock, scripted input and a log of the sound. Like every host
// (src/host/<name>/) it implements machine/host.h and includes nothing of the
// program's folders but the program's status; the program's entry is handed
// to it (script.h).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "machine/host.h"
#include "program/status/program_status.h"

class HeadlessHost : public machine::Host {
 public:
  // The wall clock starts at 2000-01-01 09:00:00.00.
  HeadlessHost();

  bool showsFrames() const override { return false; }
  void present(const uint32_t*) override {}
  bool nextInput(machine::HostInput& input) override;
  uint64_t nowMs() override { return nowMs_; }
  void rest(bool waitingForInput) override;
  void playSound(const machine::SoundSegment& segment) override;
  machine::LocalTime localTime() override;
  void showStatus(const machine::HostStatus& status) override { status_ = status; }

  // Input that the program takes at its next poll point.
  void type(const machine::HostInput& input) { input_.push_back(input); }
  void typeKey(machine::HostKey key, char character = 0, bool graph = false);
  void typeFunction(int n);
  void typeText(const std::string& utf8);
  void click(int row, int column);
  bool inputPending() const { return !input_.empty(); }

  // Sets the wall clock to this time now; it runs on with virtual time.
  void setClock(const machine::LocalTime& time);
  // Every segment in the order it was queued, at the time it starts to sound;
  // a bell or tone, which sounds over the music, may start before music logged ahead of it.
  const std::vector<machine::SoundSegment>& soundLog() const { return sound_; }
  // Whether the segments are kept in soundLog (they are from the start, for
  // tests). A run of any length keeps none, so its memory stays flat; onSound
  // still sees each one.
  void keepSoundLog(bool keep);
  std::function<void(const machine::SoundSegment&)> onSound;
  // The status as the machine last showed it, and the program's within it.
  const machine::HostStatus& status() const { return status_; }
  const ProgramStatus& programStatus() const { return programStatusOf(status_); }

  // Called at every rest; `waitingForInput` true when the program waits for
  // input with nothing in its buffer. The script driver hooks in here.
  std::function<void(bool waitingForInput)> onRest;

 private:
  uint64_t nowMs_ = 0;
  std::deque<machine::HostInput> input_;
  std::vector<machine::SoundSegment> sound_;
  bool keepsSound_ = true;
  machine::HostStatus status_;
  int64_t clockBaseCentiseconds_ = 0;  // wall clock at virtual time 0
};

// The character layer's 25 rows as UTF-8 lines, trailing blanks dropped.
std::string textLayerUtf8();
// Writes the screen as shown, 640 x 400, as a PNG file; false on failure.
bool writeScreenPng(const std::string& path);
// Reads a PNG of 640 x 400 as 0xRRGGBBAA pixels; false on failure.
bool readPng(const std::string& path, std::vector<uint32_t>& rgba, int& width, int& height);
