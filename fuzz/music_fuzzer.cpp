// The music language with any string: notes queued, or the run time's
// "argument out of range"; never a crash or a segment that makes no sense.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "machine/services_reset_inside.h"
#include "machine/sound.h"

using namespace machine;

namespace {

// Time runs a second a rest, so that a long tune in the foreground is over soon.
class FastHost : public Host {
 public:
  bool showsFrames() const override { return false; }
  void present(const uint32_t*) override {}
  bool nextInput(HostInput&) override { return false; }
  uint64_t nowMs() override { return nowMs_; }
  void rest(bool) override { nowMs_ += 1000; }
  void playSound(const SoundSegment& segment) override {
    const bool sensible = std::isfinite(segment.startSeconds) && segment.lengthSeconds > 0 &&
                          std::isfinite(segment.lengthSeconds) && segment.frequency >= 0 && segment.frequency < 10000;
    if (!sensible) __builtin_trap();
  }
  LocalTime localTime() override { return LocalTime{}; }
  void showStatus(const HostStatus&) override {}

 private:
  uint64_t nowMs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FastHost* host = [] {
    auto* started = new FastHost;
    startMachine(*started);
    return started;
  }();
  (void)host;
  resetSound();
  try {
    playMusic(std::string_view(reinterpret_cast<const char*>(data), size));
    const MusicSettings& settings = musicSettings();
    if (settings.tempo < 32 || settings.tempo > 255 || settings.octave < 0 || settings.octave > 6) __builtin_trap();
  } catch (const RuntimeError&) {
  }
  return 0;
}
