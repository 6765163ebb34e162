#include "host/sdl/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>

using namespace machine;

namespace {

constexpr int SampleRate = 44100;
// Samples rendered at a time: 512 keeps a bell within about 12 ms of its key
// in the stream, with a wake-up of the audio thread every 12 ms while it plays.
constexpr int BlockSamples = 512;
// Opening the device again takes a few milliseconds, well within the time a
// key's bell may take; a device left open wakes its thread a few hundred
// times a second to render silence.
constexpr double QuietSecondsBeforeClosing = 0.25;
// A segment may sound this much later than queued (one block and a stall),
// which the close waits for too.
constexpr double LatenessAllowance = 0.25;
constexpr uint64_t RetryOpenMs = 5000;
constexpr float FullAmplitude = 0.3f;

// ALSA's library, which SDL loads, writes a line to the terminal for every
// device it tries and does not find (eight on a PC without sound); the program
// says on its strip that it has no sound, so those lines are kept quiet. The
// library is the one SDL then finds already loaded.
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  using Handler = decltype(&ignoreAlsaMessage);
  const auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(&ignoreAlsaMessage);
}

}  // namespace

bool SegmentRing::push(const SoundSegment& segment) {
  const size_t written = written_.load(std::memory_order_relaxed);
  if (written - read_.load(std::memory_order_acquire) == Capacity) return false;
  slots_[written % Capacity] = segment;
  written_.store(written + 1, std::memory_order_release);
  return true;
}

bool SegmentRing::pop(SoundSegment& segment) {
  const size_t read = read_.load(std::memory_order_relaxed);
  if (read == written_.load(std::memory_order_acquire)) return false;
  segment = slots_[read % Capacity];
  read_.store(read + 1, std::memory_order_release);
  return true;
}

bool SquareWave::Voice::coversTime(SegmentRing& ring, double now) {
  while (!hasCurrent || now >= current.startSeconds + current.lengthSeconds) {
    if (hasCurrent) previousEnd = current.startSeconds + current.lengthSeconds;
    if (!ring.pop(current)) {
      hasCurrent = false;
      return false;
    }
    hasCurrent = true;
    phase = 0;
    place(current, now);
  }
  return now >= current.startSeconds;
}

// Late, a segment starts now; behind one that was moved later, it follows that
// one. One queued to start as (or just after) the one before it ended
// continues it, as the bells of a signal do: it keeps that one's lateness, so
// the chain sounds with the gaps it was queued with, and only the first
// segment of a chain waits for the next block rendered.
void SquareWave::Voice::place(SoundSegment& segment, double now) {
  constexpr double ChainGapSeconds = 0.02;
  const double queuedStart = segment.startSeconds;
  const bool continues = queuedEnd >= 0 && queuedStart <= queuedEnd + ChainGapSeconds;
  segment.startSeconds = std::max({queuedStart + (continues ? lateness : 0.0), now, previousEnd});
  lateness = segment.startSeconds - queuedStart;
  queuedEnd = queuedStart + segment.lengthSeconds;
}

void SquareWave::render(Rings& lanes, double startSeconds, float* samples, int count, float amplitude) {
  for (int i = 0; i < count; ++i) {
    const double now = startSeconds + static_cast<double>(i) / sampleRate_;
    Voice* heard = nullptr;
    // Every voice moves on through its own timeline; the highest one sounding a
    // note is heard, so a rest between two tones lets the music through.
    for (size_t lane = 0; lane < SoundLaneCount; ++lane)
      if (voices_[lane].coversTime(lanes[lane], now) && voices_[lane].current.frequency > 0) heard = &voices_[lane];
    if (!heard) {
      samples[i] = 0.0f;
      continue;
    }
    samples[i] = heard->phase < 0.5 ? amplitude : -amplitude;
    heard->phase += heard->current.frequency / sampleRate_;
    heard->phase -= std::floor(heard->phase);
  }
}

void SquareWave::moveTimeline(double seconds) {
  for (Voice& voice : voices_) {
    if (voice.hasCurrent) voice.current.startSeconds += seconds;
    voice.previousEnd += seconds;
  }
}

// What the audio thread owns while the device is open.
struct SdlAudio::Stream {
  explicit Stream(int rate, uint64_t startTicks, const std::atomic<float>& level)
      : sampleRate(rate), hostStartTicks(startTicks), amplitude(level), wave(rate) {}

  // Its cursor moves on by the samples it renders; it follows the host's clock
  // again only when the two have drifted apart noticeably (a stall, or a
  // device that takes samples faster or slower than real time).
  void fill(float* samples, int count) {
    constexpr double MaximumDriftSeconds = 0.05;
    const double hostNow = static_cast<double>(SDL_GetTicks64() - hostStartTicks) / 1000.0;
    if (cursorSeconds < 0) {
      cursorSeconds = hostNow;
    } else if (std::fabs(cursorSeconds - hostNow) > MaximumDriftSeconds) {
      wave.moveTimeline(hostNow - cursorSeconds);
      cursorSeconds = hostNow;
    }
    wave.render(lanes, cursorSeconds, samples, count, amplitude.load(std::memory_order_relaxed));
    cursorSeconds += static_cast<double>(count) / sampleRate;
  }

  int sampleRate;
  uint64_t hostStartTicks;
  const std::atomic<float>& amplitude;
  SquareWave::Rings lanes;
  SquareWave wave;
  double cursorSeconds = -1;  // the host time of the next sample rendered
};

SdlAudio::SdlAudio(uint64_t hostStartTicks) : hostStartTicks_(hostStartTicks) {}

SdlAudio::~SdlAudio() { close(); }

void SdlAudio::callback(void* stream, uint8_t* samples, int length) {
  static_cast<Stream*>(stream)->fill(reinterpret_cast<float*>(samples), length / static_cast<int>(sizeof(float)));
}

bool SdlAudio::open() {
  const uint64_t now = SDL_GetTicks64();
  if (now < retryOpenTicks_) return false;
  quietAlsa();
  noDevice_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    retryOpenTicks_ = now + RetryOpenMs;
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = SampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = BlockSamples;
  wanted.callback = &SdlAudio::callback;
  SDL_AudioSpec obtained{};
  // The stream is made for the rate the device takes, before its thread runs.
  auto stream = std::make_unique<Stream>(SampleRate, hostStartTicks_, amplitude_);
  wanted.userdata = stream.get();
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    retryOpenTicks_ = now + RetryOpenMs;
    return false;
  }
  stream_ = std::move(stream);
  noDevice_ = false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  stream_.reset();
  // The audio subsystem keeps a thread of its own for new devices.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // The sound server's connection leaves its buffers freed in the heap (some
  // 400 KiB); the program at rest gives them back.
  malloc_trim(0);
}

void SdlAudio::queue(const SoundSegment& segment) {
  if (muted_ || (device_ == 0 && !open())) return;
  stream_->lanes[static_cast<size_t>(segment.lane)].push(segment);
  soundEndSeconds_ = std::max(soundEndSeconds_, segment.startSeconds + segment.lengthSeconds);
}

float volumeAmplitude(int percent, bool muted) {
  const float share = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
  return muted ? 0.0f : FullAmplitude * share * share;
}

void SdlAudio::setVolume(int percent, bool muted) {
  muted_ = muted;
  amplitude_.store(volumeAmplitude(percent, muted), std::memory_order_relaxed);
}

uint64_t SdlAudio::closeDueTicks() const {
  if (device_ == 0) return 0;
  const double closeAt = soundEndSeconds_ + LatenessAllowance + QuietSecondsBeforeClosing;
  return hostStartTicks_ + static_cast<uint64_t>(std::max(0.0, closeAt) * 1000.0);
}

void SdlAudio::closeWhenQuiet(uint64_t nowTicks) {
  if (device_ != 0 && nowTicks >= closeDueTicks()) close();
}
