/*
 * Runs OpenAL against a WAV file instead of a sound card and measures what came out. UseWaveOutput
 * writes a configuration file and points the environment at it, so it has to run before a device
 * opens; ScopedWaveBackend does this and then installs its own engine. A test triggers sounds and
 * calls Pump to let mixed time pass. Finish then stops the engine and loads the file through
 * ReadWave into a Rendered, whose methods measure level, timing and pitch. The output path depends
 * on the process id, so backends of one process share one file and must not overlap.
 */
#include "waverender.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "sound/wwiseplatform.h"

namespace vantorq::test {

namespace fs = std::filesystem;

namespace {
// The process id keeps test programs that run at the same time out of each other's files.
fs::path OutputFolder() {
  return fs::temp_directory_path() / ("vantorq-sound-" + std::to_string(::getpid()));
}

float Rms(const std::vector<float>& a, const std::vector<float>* b, int rate, double from,
          double to) {
  auto first = static_cast<std::size_t>(std::max(0.0, from) * rate);
  auto last = std::min(a.size(), static_cast<std::size_t>(std::max(0.0, to) * rate));
  // An empty range, or one past the end, counts as silence; this also keeps the unsigned
  // subtraction below from wrapping and the divisor from being zero.
  if (first >= last) return 0.0f;
  double sum = 0.0;
  for (std::size_t i = first; i < last; ++i) {
    sum += double(a[i]) * a[i];
    if (b != nullptr) sum += double((*b)[i]) * (*b)[i];
  }
  return static_cast<float>(std::sqrt(sum / double((last - first) * (b != nullptr ? 2 : 1))));
}
}  // namespace

fs::path WaveOutputFile() { return OutputFolder() / "render.wav"; }

void UseWaveOutput() {
  fs::create_directories(OutputFolder());
  fs::path config = OutputFolder() / "alsoft.conf";
  std::ofstream out(config);
  out << "[general]\n"
      << "drivers = wave\n"
      << "channels = stereo\n"
      << "sample-type = int16\n"
      << "frequency = 44100\n"
      << "hrtf = false\n"
      << "output-limiter = false\n"
      << "dither = false\n"
      << "[wave]\n"
      << "file = " << WaveOutputFile().string() << "\n";
  // Closing flushes the text to disk, so the file is complete before the environment names it.
  out.close();
  ::setenv("ALSOFT_CONF", config.c_str(), 1);
  ::setenv("ALSOFT_DRIVERS", "wave", 1);
}

float Rendered::Rms(double from, double to) const {
  return test::Rms(left, &right, rate, from, to);
}
float Rendered::RmsLeft(double from, double to) const {
  return test::Rms(left, nullptr, rate, from, to);
}
float Rendered::RmsRight(double from, double to) const {
  return test::Rms(right, nullptr, rate, from, to);
}

float Rendered::Peak() const {
  float peak = 0.0f;
  for (std::size_t i = 0; i < left.size(); ++i) {
    peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
  }
  return peak;
}

// Either channel is enough. A hit in the very first sample gives 0.0, so callers must test for a
// negative value, not for zero.
double Rendered::FirstLoud(float threshold) const {
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (std::abs(left[i]) > threshold || std::abs(right[i]) > threshold) return double(i) / rate;
  }
  return -1.0;
}

double Rendered::LastLoud(float threshold) const {
  // The decrement sits in the condition so that the unsigned index visits size - 1 down to 0 and
  // stops there; an empty recording skips the loop.
  for (std::size_t i = left.size(); i-- > 0;) {
    if (std::abs(left[i]) > threshold || std::abs(right[i]) > threshold) return double(i) / rate;
  }
  return -1.0;
}

// Counts only upward crossings, one per period of a plain tone. N crossings enclose N - 1 periods:
// crossings at samples 100, 200 and 300 at 44100 Hz give 2 * 44100 / 200 = 441 Hz. Sound with
// several crossings per period reads too high.
double Rendered::Frequency(double from, double to) const {
  auto first = static_cast<std::size_t>(std::max(0.0, from) * rate);
  auto last = std::min(left.size(), static_cast<std::size_t>(std::max(0.0, to) * rate));
  std::size_t crossings = 0;
  std::size_t firstCrossing = 0;
  std::size_t lastCrossing = 0;
  for (std::size_t i = first + 1; i < last; ++i) {
    if (left[i - 1] < 0.0f && left[i] >= 0.0f) {
      if (crossings == 0) firstCrossing = i;
      lastCrossing = i;
      ++crossings;
    }
  }
  // One crossing spans no period and would divide by zero, so 0 stands for no measurable pitch.
  if (crossings < 2) return 0.0;
  return double(crossings - 1) * rate / double(lastCrossing - firstCrossing);
}

Rendered ReadWave(const fs::path& file) {
  SF_INFO info{};
  SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
  if (in == nullptr) throw std::runtime_error("cannot read " + file.string());
  Rendered rendered;
  rendered.rate = info.samplerate;
  std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
  sf_count_t read = sf_readf_float(in, frames.data(), info.frames);
  sf_close(in);
  // Uses the number of frames really read, which can be lower than the header's. Samples are
  // interleaved, so frame i starts at i * channels. A mono file fills both sides with the same
  // sample, which keeps left and right equally long, as Peak and the loudness searches need.
  for (sf_count_t i = 0; i < read; ++i) {
    rendered.left.push_back(frames[static_cast<std::size_t>(i * info.channels)]);
    rendered.right.push_back(
        frames[static_cast<std::size_t>(i * info.channels + (info.channels > 1 ? 1 : 0))]);
  }
  return rendered;
}

void WriteTone(const fs::path& file, double hertz, double seconds, float amplitude, int rate) {
  fs::create_directories(file.parent_path());
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // The comparison is case-sensitive, and an extension other than these two leaves the WAV format
  // in place.
  if (file.extension() == ".flac") info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  if (file.extension() == ".ogg") info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
  auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    samples[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hertz * double(i) / rate));
  }
  sf_writef_float(out, samples.data(), static_cast<sf_count_t>(frames));
  sf_close(out);
}

namespace {

// Nanoseconds of sound the current device has mixed, or -1 without a device
// that tells. The wave writer mixes on a thread of its own: on a busy machine
// it falls behind the wall clock and catches up later in one burst.
ALCint64SOFT MixedNanoseconds() {
  ALCcontext* context = alcGetCurrentContext();
  ALCdevice* device = context != nullptr ? alcGetContextsDevice(context) : nullptr;
  if (device == nullptr || alcIsExtensionPresent(device, "ALC_SOFT_device_clock") != ALC_TRUE)
    return -1;
  // Looked up once per process, on the first device that offers the extension, and reused for
  // later devices.
  static const auto getInteger64 =
      reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
  if (getInteger64 == nullptr) return -1;
  ALCint64SOFT clock = -1;
  getInteger64(device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
  return clock;
}

}  // namespace

double MixedSeconds() {
  const ALCint64SOFT mixed = MixedNanoseconds();
  return mixed < 0 ? -1.0 : double(mixed) / 1e9;
}

void Pump(soundengine::SoundBackend& backend, double seconds) {
  // Paced by the sound mixed, not by the wall clock: what the test does next
  // must land that far into the written file however late the mixer runs.
  // The wall clock bounds it, so a stalled device cannot hang a test.
  const auto start = std::chrono::steady_clock::now();
  // The wall-clock end counts only when the device has no clock to read; otherwise the mixed time
  // decides, up to the limit.
  const auto end = start + std::chrono::duration<double>(seconds);
  const auto limit = end + std::chrono::seconds(10);
  // The clock counts from the opening of the device, so only the difference from here measures
  // this call.
  const ALCint64SOFT mixedAtStart = MixedNanoseconds();
  const auto wanted = static_cast<ALCint64SOFT>(seconds * 1e9);
  for (;;) {
    backend.RenderAudio(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto now = std::chrono::steady_clock::now();
    if (now >= limit) break;
    const ALCint64SOFT mixed = MixedNanoseconds();
    if (mixedAtStart < 0 || mixed < 0) {
      if (now >= end) break;
    } else if (mixed - mixedAtStart >= wanted) {
      break;
    }
  }
}

ScopedWaveBackend::ScopedWaveBackend() {
  UseWaveOutput();
  auto owned = std::make_unique<soundengine::OpenALBackend>();
  // Ownership moves to ReplaceBackend on the next line, so this plain pointer is kept for access
  // and must not be deleted.
  backend_ = owned.get();
  previous_ = soundengine::ReplaceBackend(std::move(owned));
}

// The engine stops while this backend is still installed; only then does the earlier one return
// and the folder go. The error code overload keeps a failed removal from throwing out of the
// destructor.
ScopedWaveBackend::~ScopedWaveBackend() {
  WWisePlatform::Term();
  soundengine::ReplaceBackend(std::move(previous_));
  std::error_code ignored;
  fs::remove_all(WaveOutputFile().parent_path(), ignored);
}

// Has to be called while the object lives, since the destructor deletes the file. The result holds
// its own samples and may outlive both. The destructor calls Term once more after this.
Rendered ScopedWaveBackend::Finish() {
  WWisePlatform::Term();
  return ReadWave(WaveOutputFile());
}

}  // namespace vantorq::test
