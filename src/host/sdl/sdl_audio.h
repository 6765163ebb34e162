// The beeper on the sound card: segments played as a square wave at their start
// times. The machine's thread queues segments; SDL's audio thread reads them from
// lock-free single-producer single-consumer rings, one for each lane (music,
// tones, bells), and touches nothing else. The highest lane sounding a note at a
// sample is heard; the lanes below keep their times.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/host.h"

constexpr size_t SoundLaneCount = 3;

// A fixed ring of segments for one producer and one consumer thread.
class SegmentRing {
 public:
  static constexpr size_t Capacity = 4096;
  // False when the ring is full; the segment is then not queued.
  bool push(const SoundSegment& segment);
  bool pop(SoundSegment& segment);

 private:
  std::array<SoundSegment, Capacity> slots_{};
  std::atomic<size_t> written_{0};
  std::atomic<size_t> read_{0};
};

// Renders segments into samples; owned by the audio thread once playing.
class SquareWave {
 public:
  SquareWave(int sampleRate, double volume) : sampleRate_(sampleRate), volume_(volume) {}
  using Rings = std::array<SegmentRing, SoundLaneCount>;
  // Fills `count` samples that start at `startSeconds` on the host's clock:
  // at each sample the highest lane that sounds a note, else silence.
  void render(Rings& lanes, double startSeconds, float* samples, int count);

 private:
  // One timeline of segments, taken from its ring in turn.
  struct Voice {
    SoundSegment current{};
    bool hasCurrent = false;
    double phase = 0;  // 0 to 1 within one period
    // Gives up the segments that have ended by `now`; true when the one left has begun.
    bool coversTime(SegmentRing& ring, double now);
  };
  float nextSample(Voice& voice);

  int sampleRate_;
  double volume_;
  std::array<Voice, SoundLaneCount> voices_{};
};

class SdlAudio {
 public:
  // Opens the default device; without one the program runs silent.
  explicit SdlAudio(uint64_t hostStartTicks);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool playing() const { return device_ != 0; }
  void queue(const SoundSegment& segment);

 private:
  static void callback(void* self, uint8_t* stream, int length);
  void fill(float* samples, int count);

  uint64_t hostStartTicks_;
  uint32_t device_ = 0;
  int sampleRate_ = 44100;
  SquareWave::Rings lanes_;
  SquareWave wave_{44100, 0.15};
  double cursorSeconds_ = -1;  // the host time of the next sample rendered
};
