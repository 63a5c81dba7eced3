// The main thread's share of sound per frame: 64 playing voices, 64 objects
// moving, one RenderAudio. OpenAL's null output mixes the voices in real time
// on its own thread meanwhile, as a sound card would.
//
// BM_ReleaseObjectsRatio: a world's close releases its sound objects one by
// one; each release must cost what that object holds, not what all of them
// hold. 2,000 and 20,000 objects are released in turn within one run; the
// larger release may cost at most 12 times the smaller.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "benchmarktargets.h"
#include "shortrun.h"
#include "sound/engine/openalbackend.h"
#include "sound/engine/soundengine.h"

namespace {

namespace fs = std::filesystem;
using namespace vantorq::soundengine;

constexpr int kVoices = 64;
constexpr double kFrameBudgetSeconds = 0.0002;
const auto kBudgetTarget =
    vantorq::bench::Target::AtMost("sound_frame_64_voices_budget_share", 1.0);
constexpr int kFewObjects = 2000;
constexpr int kManyObjects = 20000;
const auto kReleaseTarget =
    vantorq::bench::Target::AtMost("sound_release_20000_over_2000_objects", 12.0);

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void WriteTone(const fs::path& file, double seconds) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
  std::vector<float> samples(static_cast<std::size_t>(seconds * info.samplerate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = 0.2f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
  }
  sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(out);
}

// A started engine with one bank: a decoded loop and a streamed loop.
class Engine {
 public:
  Engine() {
    folder_ = fs::temp_directory_path() / ("vantorq-sound-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "alsoft.conf") << "[general]\ndrivers = null\n";
    ::setenv("ALSOFT_CONF", (folder_ / "alsoft.conf").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    WriteTone(folder_ / "loop.wav", 1.0);
    WriteTone(folder_ / "music.wav", 4.0);
    std::ofstream(folder_ / "bench.bnk")
        << "bus master volume=Volume_Main\nbus effects parent=master volume=Volume_SFX\n"
           "sound tone loop.wav\nsound music music.wav stream\n"
           "event Play_Loop\nplay tone bus=effects loop volume=0.1\n"
           "event Play_Music\nplay music bus=master loop volume=0.1\n";
    for (Module m : {Module::kMemoryManager, Module::kStreamManager, Module::kStreamDevice,
                     Module::kSoundEngine}) {
      backend.Start(m);
    }
    if (!backend.HasDevice()) throw std::runtime_error("OpenAL's null output did not open");
    backend.SetBankBasePath(folder_);
    if (!backend.LoadBank("bench.bnk", kDefaultPool).loaded) throw std::runtime_error("no bank");
    SoundTransform listener;
    backend.SetListenerPosition(listener, 0);
    for (int i = 1; i <= kVoices; ++i) backend.RegisterGameObj(i, "object", 1);
  }
  ~Engine() {
    backend.Stop(Module::kSoundEngine);
    fs::remove_all(folder_);
  }

  OpenALBackend backend;

 private:
  fs::path folder_;
};

void BM_FrameWith64Voices(benchmark::State& state) {
  Engine engine;
  auto& backend = engine.backend;
  for (int i = 1; i <= kVoices; ++i) backend.PostEvent(GetIDFromString("Play_Loop"), i);
  backend.Flush();
  float step = 0.0f;
  double cpuStart = ThreadCpuSeconds();
  for (auto _ : state) {
    step += 0.01f;
    SoundTransform at;
    for (int i = 1; i <= kVoices; ++i) {
      at.position = {std::sin(step + float(i)) * 20.0f, float(i % 8), 0.0f};
      backend.SetPosition(i, at);
    }
    backend.RenderAudio(true);
  }
  // Main-thread CPU time per frame as a share of the 0.2 ms budget.
  double perFrame =
      (ThreadCpuSeconds() - cpuStart) / double(std::max<std::int64_t>(1, state.iterations()));
  // Voices the library could not start end at once and are reported back.
  backend.Flush();
  backend.RenderAudio(true);
  const std::size_t voices = backend.PlayingCount();
  state.counters["voices"] = double(voices);
  // Frames with fewer voices are cheaper: their cost says nothing of 64.
  if (voices != std::size_t{kVoices}) {
    state.SkipWithError(
        ("only " + std::to_string(voices) + " of the 64 voices were playing").c_str());
    return;
  }
  state.counters["budget_share"] = perFrame / kFrameBudgetSeconds;
  kBudgetTarget.Report(state, state.counters["budget_share"]);
}
BENCHMARK(BM_FrameWith64Voices)->Unit(benchmark::kMicrosecond);

// Starting a streamed voice opens its file on the voice thread, not here.
// A fixed count: the loop posts far faster than any game frame, and with the
// count left to the library a loaded machine queued hundreds of thousands of
// starts that the engine's close then waited for.
void BM_StartStreamedVoice(benchmark::State& state) {
  Engine engine;
  auto& backend = engine.backend;
  for (auto _ : state) {
    PlayingId playing = backend.PostEvent(GetIDFromString("Play_Music"), 1);
    backend.RenderAudio(true);
    backend.StopPlayingID(playing);
    backend.RenderAudio(true);
  }
}
BENCHMARK(BM_StartStreamedVoice)
    ->Iterations(vantorq::bench::Iterations(50000))
    ->Unit(benchmark::kMicrosecond);

// Writes a buffer larger than the processor's caches: a world's objects were
// registered long before it closes, and by then the caches hold other things.
// Without this the 2,000 objects just registered would still be in a cache
// and the 20,000 not.
void EvictCaches() {
  static std::vector<char> buffer(64 << 20);
  for (std::size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<char>(buffer[i] + 1);
  benchmark::ClobberMemory();
}

// Registers `count` objects, each with what a game object's sound sets (its
// entity type switch and its two velocity parameters), then releases them in
// the order they came, as the object list does when a world closes. The main
// thread's CPU time of the releases, in seconds (other programs on the
// machine do not count); none when a release failed.
std::optional<double> ReleaseSeconds(OpenALBackend& backend, int count) {
  // Clear of the objects the engine registered for its voices.
  constexpr GameObjectId kFirst = 1000;
  const UniqueId entityType = GetIDFromString("entity_type");
  const UniqueId brawler = GetIDFromString("brawler");
  const UniqueId velocityX = GetIDFromString("velocity_x");
  const UniqueId velocityY = GetIDFromString("velocity_y");
  for (GameObjectId id = kFirst; id < kFirst + GameObjectId(count); ++id) {
    backend.RegisterGameObj(id, "object", 1);
    backend.SetSwitch(entityType, brawler, id);
    backend.SetRTPCValue(velocityX, 1.0f, id, 0, kCurveLinear, false);
    backend.SetRTPCValue(velocityY, -1.0f, id, 0, kCurveLinear, false);
  }
  EvictCaches();
  int released = 0;
  const double start = ThreadCpuSeconds();
  for (GameObjectId id = kFirst; id < kFirst + GameObjectId(count); ++id) {
    released += backend.UnregisterGameObj(id) ? 1 : 0;
  }
  const double seconds = ThreadCpuSeconds() - start;
  // The voice thread's share of the releases is done before the next timing.
  backend.RenderAudio(true);
  backend.Flush();
  if (released != count) return std::nullopt;
  return seconds;
}

// The best of each size over the iterations: the least disturbed by the
// machine's other work.
void BM_ReleaseObjectsRatio(benchmark::State& state) {
  Engine engine;
  auto& backend = engine.backend;
  double few = 1e9, many = 1e9;
  for (auto _ : state) {
    const auto fewSeconds = ReleaseSeconds(backend, kFewObjects);
    const auto manySeconds = ReleaseSeconds(backend, kManyObjects);
    if (!fewSeconds || !manySeconds) {
      state.SkipWithError("an object's release failed");
      return;
    }
    few = std::min(few, *fewSeconds);
    many = std::min(many, *manySeconds);
  }
  state.counters["us_per_object_2000"] = few / kFewObjects * 1e6;
  state.counters["us_per_object_20000"] = many / kManyObjects * 1e6;
  state.counters["ratio"] = many / few;
  kReleaseTarget.Report(state, many / few);
}
BENCHMARK(BM_ReleaseObjectsRatio)
    ->Iterations(vantorq::bench::Iterations(20))
    ->Unit(benchmark::kMillisecond);

}  // namespace
