// The beeper on the sound card: segments played as a square wave. The
// machine's thread queues segments; SDL's audio thread reads them from
// lock-free single-producer single-consumer rings, one for each lane (music,
// tones, bells), and touches nothing else. The highest lane sounding a note at
// a sample is heard; the lanes below keep their times.
//
// Segments are placed on the audio stream's own clock, the samples rendered:
// one that reaches the stream after its start (the stream renders ahead in
// blocks) sounds whole from the next sample rendered, and the segments of its
// lane that follow it keep the lateness it had, so that no bell is cut short
// and a chain of bells keeps the gaps it was queued with.
//
// The device is open only while there is sound: it is opened with the first
// segment and closed after a quarter of a second of silence, so that no
// thread renders silence while the program rests.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/host.h"

constexpr size_t SoundLaneCount = 3;

// A fixed ring of segments for one producer and one consumer thread.
class SegmentRing {
 public:
  static constexpr size_t Capacity = 4096;
  // False when the ring is full; the segment is then not queued.
  bool push(const machine::SoundSegment& segment);
  bool pop(machine::SoundSegment& segment);

 private:
  std::array<machine::SoundSegment, Capacity> slots_{};
  std::atomic<size_t> written_{0};
  std::atomic<size_t> read_{0};
};

// Renders segments into samples; owned by the audio thread once playing.
class SquareWave {
 public:
  explicit SquareWave(int sampleRate) : sampleRate_(sampleRate) {}
  using Rings = std::array<SegmentRing, SoundLaneCount>;
  // Fills `count` samples of `amplitude` that start at `startSeconds` on the
  // host's clock: at each sample the highest lane that sounds a note, else silence.
  void render(Rings& lanes, double startSeconds, float* samples, int count, float amplitude);
  // The stream's clock is put `seconds` later (it fell behind the host's) or
  // earlier: what sounds goes on where it was, so no segment is cut.
  void moveTimeline(double seconds);

 private:
  // One timeline of segments, taken from its ring in turn.
  struct Voice {
    machine::SoundSegment current{};  // its start as it sounds: never before the one before it ended
    bool hasCurrent = false;
    double previousEnd = 0;
    double queuedEnd = -1;  // where the segment before it ended as it was queued
    double lateness = 0;    // how much later than queued that one sounds
    double phase = 0;       // 0 to 1 within one period
    // Gives up the segments that have ended by `now`; true when the one left has begun.
    bool coversTime(SegmentRing& ring, double now);
    void place(machine::SoundSegment& segment, double now);
  };

  int sampleRate_;
  std::array<Voice, SoundLaneCount> voices_{};
};

// The square wave's amplitude at a volume in per cent (0 to 100): full scale
// times the square of the share, as loudness is heard, so that the steps low
// on the scale are as audible as those high on it; none when muted.
float volumeAmplitude(int percent, bool muted);

class SdlAudio {
 public:
  explicit SdlAudio(uint64_t hostStartTicks);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens the device when it is closed; without one the program runs silent.
  void queue(const machine::SoundSegment& segment);
  // Volume in per cent; muted, nothing is played.
  void setVolume(int percent, bool muted);
  // The last try to open a device failed: the program runs silent.
  bool noDevice() const { return noDevice_; }
  // SDL ticks at which the device is to close, 0 while it is closed.
  uint64_t closeDueTicks() const;
  void closeWhenQuiet(uint64_t nowTicks);

 private:
  struct Stream;
  bool open();
  void close();
  static void callback(void* stream, uint8_t* samples, int length);

  uint64_t hostStartTicks_;
  uint32_t device_ = 0;
  std::unique_ptr<Stream> stream_;
  double soundEndSeconds_ = 0;   // on the host's clock, when the last queued segment ends
  uint64_t retryOpenTicks_ = 0;  // after a failed open, when to try again
  bool muted_ = false;
  bool noDevice_ = false;
  std::atomic<float> amplitude_{0.15f};
};
