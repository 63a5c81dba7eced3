#pragma once
// Real audio without a sound card: OpenAL Soft's "wave" output writes what it
// mixes into a WAV file, which the tests read back and measure.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/engine/openalbackend.h"
#include "sound/engine/soundengine.h"

namespace vantorq::test {

// Points OpenAL at the wave writer (stereo, 44.1 kHz, 16 bit). OpenAL reads
// its configuration once per process, so the file is the same for every
// test of a process: /tmp/vantorq-sound-<pid>/render.wav. Call before the
// first device opens.
void UseWaveOutput();
std::filesystem::path WaveOutputFile();

struct Rendered {
  int rate = 0;
  std::vector<float> left;
  std::vector<float> right;

  std::size_t Frames() const { return left.size(); }
  double Seconds() const { return rate > 0 ? double(left.size()) / rate : 0.0; }
  // Root mean square of both channels (or one) over [from, to) seconds.
  float Rms(double from, double to) const;
  float RmsLeft(double from, double to) const;
  float RmsRight(double from, double to) const;
  float Peak() const;
  // The first and last moment louder than the threshold; -1 when never.
  double FirstLoud(float threshold = 0.01f) const;
  double LastLoud(float threshold = 0.01f) const;
  // Frequency of the left channel over [from, to) by its zero crossings.
  double Frequency(double from, double to) const;
};

Rendered ReadWave(const std::filesystem::path& file);

// A mono sine file: 16-bit WAV, or by its extension FLAC (".flac") or Ogg
// Vorbis (".ogg").
void WriteTone(const std::filesystem::path& file, double hertz, double seconds,
               float amplitude = 0.5f, int rate = 44100);

// Calls RenderAudio about every 5 ms for the given time, as a frame loop does.
void Pump(soundengine::SoundBackend& backend, double seconds);

// Seconds of sound the current device has mixed since it opened: where in the
// written file what the test does now is heard. The wave writer mixes in
// bursts on a busy machine, so this can run ahead of the time pumped.
// -1 without a device that tells.
double MixedSeconds();

// The OpenAL engine on the wave output while it lives (not started); the
// previous backend comes back afterwards and the output folder goes.
//
//   test::ScopedWaveBackend backend;
//   WWisePlatform::Init();  ...  backend->PostEvent(...);
//   const test::Rendered out = backend.Finish();
class ScopedWaveBackend {
 public:
  ScopedWaveBackend();
  ~ScopedWaveBackend();
  ScopedWaveBackend(const ScopedWaveBackend&) = delete;
  ScopedWaveBackend& operator=(const ScopedWaveBackend&) = delete;

  soundengine::OpenALBackend& operator*() const { return *backend_; }
  soundengine::OpenALBackend* operator->() const { return backend_; }
  soundengine::OpenALBackend& Backend() const { return *backend_; }

  // Stops the engine, which closes the wave file, and reads it.
  Rendered Finish();

  // One frame of the game (a TestCore), its sound then handed over as the
  // frame loop does.
  template <typename Game>
  void Frame(Game& game) const {
    game.Frame();
    Pump(*backend_, Game::kFrameTime);
  }

 private:
  soundengine::OpenALBackend* backend_;
  std::unique_ptr<soundengine::SoundBackend> previous_;
};

}  // namespace vantorq::test
