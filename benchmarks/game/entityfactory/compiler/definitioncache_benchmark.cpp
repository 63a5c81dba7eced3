// Loading the game's entity definitions: from their binary caches against
// compiling them from source (parse, blueprints, validation).
//
// BM_CompileFromSource, BM_LoadFromCaches: one load each of the shipped set.
// BM_CacheSpeedup/0: both loads of the shipped set timed in turn within one
// run; the counter "ratio" is the compile time over the cached load time
// (target: at least 1.5). The run fails when the two loads give blueprints
// of different contents.
// BM_CacheSpeedup/<n>: the same for a generated set of n entities in 20 files
// with typed properties, the size of a full game's definitions.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "benchmarktargets.h"
#include "game/entityfactory/compiler/entitydefinitionprocessor.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;

const auto kShippedTarget = bench::Target::AtLeast("definition_cache_speedup_shipped", 1.5);
const auto kGeneratedTarget = bench::Target::AtLeast("definition_cache_speedup_2000", 1.5);

// A private copy of the shipped definitions, or a generated set, so that
// caches written here do not land in the source tree.
class DefinitionCopy {
 public:
  // entities 0: the shipped set; otherwise a generated one of that size.
  explicit DefinitionCopy(int entities) {
    folder_ =
        fs::temp_directory_path() /
        ("vantorq-definition-bench-" + std::to_string(::getpid()) + "-" + std::to_string(entities));
    fs::remove_all(folder_);
    if (entities == 0) {
      // Benchmarks run from the repository root.
      fs::copy(fs::current_path() / "assets/config/entity", folder_, fs::copy_options::recursive);
    } else {
      Generate(entities);
    }
    // Sources older than any cache written from now on.
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      if (entry.is_regular_file()) {
        fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
      }
    }
    EntityDefinitionProcessor warm(Entity(), Interfaces(), true);
  }
  ~DefinitionCopy() { fs::remove_all(folder_); }
  void Generate(int entities) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / "interfaces.vscm") << "[@Body]\n"
                                                  "mass = float, 1\n"
                                                  "size = vec2, (16, 16)\n"
                                                  "kind = enum (Static, Dynamic), Dynamic\n"
                                                  "[@Look]\n"
                                                  "tint = vec4, (255, 255, 255, 255)\n"
                                                  "skin = string\n"
                                                  "frames = list, <0, 1>\n"
                                                  "[@Drop]\n"
                                                  "chance = float (0.25, 0.5, 1), 1\n"
                                                  "count = int, 1\n"
                                                  "spawn = gameObject, [Base0]\n";
    constexpr int kFiles = 20;
    std::ofstream main(folder_ / "main.vscm");
    for (int f = 0; f < kFiles; ++f) {
      main << "#require \"part" << f << ".vscm\"\n";
      std::ofstream part(folder_ / ("part" + std::to_string(f) + ".vscm"));
      part << "[Base" << f << "] (intermediate)\n@Body\n    mass = 2.5\n@Look\n"
           << "    skin = \"base\"\n";
      for (int e = f; e < entities; e += kFiles) {
        part << "\n[Thing" << e << " : Base" << f << "] (layer=Mobs, updateGroup=Visible)\n"
             << "!Body\n    size = (" << e % 64 << ", 32)\n    kind = Static\n"
             << "!Look\n    tint = (255, " << e % 255 << ", 0, 255)\n    skin = \"thing " << e
             << "\"   // generated\n    frames = <1, 2, 3>\n"
             << "@Drop\n    chance = 0.5\n    count = " << e << "\n    spawn = [Base" << f << "]\n";
      }
    }
  }
  fs::path Entity() const { return folder_ / "main.vscm"; }
  fs::path Interfaces() const { return folder_ / "interfaces.vscm"; }

 private:
  fs::path folder_;
};

const DefinitionCopy& Copy(int entities) {
  static std::map<int, std::unique_ptr<DefinitionCopy>> copies;
  auto& copy = copies[entities];
  if (!copy) copy = std::make_unique<DefinitionCopy>(entities);
  return *copy;
}

// The whole blueprint library of each load, so that the two can be compared
// by content.
BlueprintMap Compile(int entities = 0) {
  const auto& copy = Copy(entities);
  EntityDefinitionProcessor processor(copy.Entity(), copy.Interfaces(), false);
  return std::move(processor.blueprints);
}

BlueprintMap LoadCached(int entities = 0) {
  const auto& copy = Copy(entities);
  EntityDefinitionProcessor processor(copy.Entity(), copy.Interfaces(), true);
  return std::move(processor.blueprints);
}

void BM_CompileFromSource(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Compile());
}
BENCHMARK(BM_CompileFromSource)->Unit(benchmark::kMicrosecond);

void BM_LoadFromCaches(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadCached());
}
BENCHMARK(BM_LoadFromCaches)->Unit(benchmark::kMicrosecond);

void BM_CacheSpeedup(benchmark::State& state) {
  const int entities = static_cast<int>(state.range(0));
  using Clock = std::chrono::steady_clock;
  Clock::duration compileTime{};
  Clock::duration cachedTime{};
  int rounds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(Compile(entities));
    compileTime += Clock::now() - start;
    start = Clock::now();
    benchmark::DoNotOptimize(LoadCached(entities));
    cachedTime += Clock::now() - start;
    ++rounds;
  }
  if (Compile(entities) != LoadCached(entities)) state.SkipWithError("the cached load differs");
  state.counters["us_compile"] =
      std::chrono::duration<double, std::micro>(compileTime).count() / rounds;
  state.counters["us_cached"] =
      std::chrono::duration<double, std::micro>(cachedTime).count() / rounds;
  state.counters["ratio"] = std::chrono::duration<double>(compileTime).count() /
                            std::chrono::duration<double>(cachedTime).count();
  (entities == 0 ? kShippedTarget : kGeneratedTarget).Report(state, state.counters["ratio"]);
}
BENCHMARK(BM_CacheSpeedup)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantorq
