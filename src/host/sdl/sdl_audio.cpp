#include "host/sdl/sdl_audio.h"

#include <SDL.h>

#include <cmath>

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
  // Segments that have ended by now, or were queued too late to sound at all,
  // give way to the next.
  while (!hasCurrent || now >= current.startSeconds + current.lengthSeconds) {
    if (!ring.pop(current)) {
      hasCurrent = false;
      return false;
    }
    hasCurrent = true;
    phase = 0;
  }
  return now >= current.startSeconds;
}

float SquareWave::nextSample(Voice& voice) {
  if (voice.current.frequency <= 0) return 0;
  const auto sample = static_cast<float>(voice.phase < 0.5 ? volume_ : -volume_);
  voice.phase += voice.current.frequency / sampleRate_;
  voice.phase -= std::floor(voice.phase);
  return sample;
}

void SquareWave::render(Rings& lanes, double startSeconds, float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    const double now = startSeconds + static_cast<double>(i) / sampleRate_;
    Voice* heard = nullptr;
    // Every voice moves on through its own timeline; the highest one sounding a
    // note is heard, so a rest between two tones lets the music through.
    for (size_t lane = 0; lane < SoundLaneCount; ++lane)
      if (voices_[lane].coversTime(lanes[lane], now) && voices_[lane].current.frequency > 0) heard = &voices_[lane];
    samples[i] = heard ? nextSample(*heard) : 0.0f;
  }
}

SdlAudio::SdlAudio(uint64_t hostStartTicks) : hostStartTicks_(hostStartTicks) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  wanted.callback = &SdlAudio::callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  sampleRate_ = obtained.freq;
  wave_ = SquareWave(sampleRate_, 0.15);
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::queue(const SoundSegment& segment) {
  if (device_ != 0) lanes_[static_cast<size_t>(segment.lane)].push(segment);
}

void SdlAudio::callback(void* self, uint8_t* stream, int length) {
  static_cast<SdlAudio*>(self)->fill(reinterpret_cast<float*>(stream), length / static_cast<int>(sizeof(float)));
}

// Runs on the audio thread. Its own cursor moves on by the samples it renders,
// so notes keep their lengths exactly; it follows the host's clock again only
// when the two have drifted apart noticeably.
void SdlAudio::fill(float* samples, int count) {
  constexpr double MaximumDriftSeconds = 0.05;
  const double hostNow = static_cast<double>(SDL_GetTicks64() - hostStartTicks_) / 1000.0;
  if (cursorSeconds_ < 0 || std::fabs(cursorSeconds_ - hostNow) > MaximumDriftSeconds) cursorSeconds_ = hostNow;
  wave_.render(lanes_, cursorSeconds_, samples, count);
  cursorSeconds_ += static_cast<double>(count) / sampleRate_;
}
