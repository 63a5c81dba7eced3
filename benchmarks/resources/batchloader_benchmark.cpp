// 200 demo items across the seven kinds: through the batch loader (loader
// threads, builds in the global queue's dispatch) against the same loads made
// one after another on the main thread, in one run. Both sides are timed for
// the same work: from the first load until every resource is built and the
// GL work is finished; freeing what was loaded is timed apart on both sides
// (a level frees its resources at another moment than it waits for them).
// Reports both loads, the ratio of the two, both frees and the longest
// dispatch (the longest main-thread build slice of one frame).

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "benchmarktargets.h"
#include "common/filesystem/file.h"
#include "graphics/opengl/sgl.h"
#include "hiddenglwindow.h"
#include "resources/batchloader.h"
#include "resources/core/resourcelist.h"
#include "resources/plugin/resourceparser.h"
#include "shortrun.h"

namespace vantorq {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Image = GenericImage<unsigned char>;

// Two of each kind in a short run: making the content is most of its time.
const int kItems = bench::Shortened(200, 14);
// Width and height in pixels of each generated picture. At four bytes a pixel that is 256 * 256 *
// 4 = 262144 bytes, and the demo atlas document states the same size for its sheet.
constexpr int kSide = 256;

// The order matters: MakeDemoContent casts i % 7 to this enum, so a new kind also needs that 7
// raised. With 200 items (28 * 7 + 4) the first four kinds get 29 items and the last three 28.
enum class Kind { kImage, kTexture, kSpine, kBinary, kFont, kAtlas, kParticles };

struct DemoItem {
  Kind kind;
  std::string id;
  // Read by position in LoadSerially: a spine item holds the animation first and its atlas second,
  // every other kind a single file.
  std::vector<fs::path> paths;
};

// The mask keeps each byte, alpha included, within 0 to 63. The generator comes by reference, so
// its state moves on and one picture differs from the next.
void WriteNoisePng(const fs::path& path, std::mt19937& random) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kSide) * kSide * 4);
  for (auto& p : pixels) p = static_cast<unsigned char>(random() & 0x3f);
  stbi_write_png(path.string().c_str(), kSide, kSide, 4, pixels.data(), kSide * 4);
}

// The demo content: every item its own files (no id shared between items).
std::vector<DemoItem> MakeDemoContent(const fs::path& root) {
  // A relative path, resolved against the working directory. The check comes before any folder is
  // made, so this exit leaves nothing on disk.
  const fs::path assets = "assets";
  if (!fs::exists(assets / "animations/robot/robot.anim")) {
    std::fprintf(stderr, "run from the repository root (assets/ missing)\n");
    std::exit(1);
  }
  // The fixed seed gives the same pictures and binary data in each run, as long as the items are
  // made in the same order.
  std::mt19937 random(7);
  std::vector<DemoItem> items;
  for (int i = 0; i < kItems; ++i) {
    const fs::path folder = root / ("item" + std::to_string(i));
    fs::create_directories(folder);
    const std::string n = std::to_string(i);
    const Kind kind = static_cast<Kind>(i % 7);
    switch (kind) {
      case Kind::kImage:
      case Kind::kTexture:
        WriteNoisePng(folder / "picture.png", random);
        items.push_back({kind, (folder / "picture.png").string(), {folder / "picture.png"}});
        break;
      case Kind::kSpine:
        for (const char* file : {"robot.atlas", "robot.anim", "robot.png"}) {
          // This form of copy_file fails when the target exists, so the item folders have to be
          // new. main puts the process id into the root's name for that.
          fs::copy_file(assets / "animations/robot" / file, folder / file);
        }
        // The page picture robot.png is not listed in the paths. It is found through the atlas
        // text, relative to the atlas's folder, so it must lie beside the atlas.
        items.push_back({kind, "anim" + n, {folder / "robot.anim", folder / "robot.atlas"}});
        break;
      case Kind::kBinary: {
        // One mebibyte (1 << 20 = 1048576 bytes), filled from the low byte of each random number.
        std::string bytes(1 << 20, '\0');
        for (auto& b : bytes) b = static_cast<char>(random());
        std::FILE* out = std::fopen((folder / "data.bin").string().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        items.push_back({kind, "bin" + n, {folder / "data.bin"}});
        break;
      }
      case Kind::kFont:
        fs::copy_file(assets / "common/fonts/vector/cubicfive10.ttf", folder / "font.ttf");
        items.push_back({kind, "font" + n, {folder / "font.ttf"}});
        break;
      case Kind::kAtlas: {
        WriteNoisePng(folder / "sheet.png", random);
        std::FILE* out = std::fopen((folder / "sheet.atlas").string().c_str(), "w");
        std::fprintf(out,
                     "{\"frames\":{\"a\":{\"frame\":{\"x\":0,\"y\":0,\"w\":16,\"h\":16}}},"
                     "\"meta\":{\"image\":\"sheet.png\",\"size\":{\"w\":%d,\"h\":%d}}}",
                     kSide, kSide);
        std::fclose(out);
        items.push_back({kind, "atlas" + n, {folder / "sheet.atlas"}});
        break;
      }
      case Kind::kParticles:
        // copy_file does not create folders, so images must exist before the loop below fills it.
        fs::create_directories(folder / "images");
        fs::copy_file(assets / "particles/effects.ptc", folder / "effects.ptc");
        for (const auto& image : fs::directory_iterator(assets / "particles/images")) {
          fs::copy_file(image.path(), folder / "images" / image.path().filename());
        }
        items.push_back({kind, "fx" + n, {folder / "effects.ptc"}});
        break;
    }
  }
  return items;
}

std::unique_ptr<LoadItemBase> MakeItem(const DemoItem& item) {
  const PathList paths(item.paths);
  switch (item.kind) {
    case Kind::kImage:
      return std::make_unique<LoadItem<Image>>(item.id, paths);
    case Kind::kTexture:
      // The suffix makes the texture's id differ from the picture's path; the file itself is still
      // found through paths.
      return std::make_unique<LoadItem<glow::Texture>>(item.id + "#t", paths);
    case Kind::kSpine:
      return std::make_unique<LoadItem<SpineAnimationLoadData>>(item.id, paths);
    case Kind::kBinary:
      return std::make_unique<LoadItem<BinaryData>>(item.id, paths);
    case Kind::kFont:
      return std::make_unique<LoadItem<FreetypeFont>>(item.id, paths);
    case Kind::kAtlas:
      return std::make_unique<LoadItem<TextureAtlas>>(item.id, paths);
    case Kind::kParticles:
      return std::make_unique<LoadItem<MagicParticlesStore>>(item.id, paths);
  }
  // Not reached for the demo items, whose kinds come from i % 7. The switch has no default, so a
  // compiler can warn when a new kind has no case.
  return nullptr;
}

struct Figures {
  double load = 0;  // seconds until everything is built and the GL work done
  double free = 0;  // seconds to free it all
  // The longest single dispatch, in seconds; only the batch side sets it, on the serial side it
  // stays 0.
  double longestSlice = 0;
};

// Creating and adding the items happens before the clock starts. The calling thread then
// dispatches the global queue over and over until the finished callback has run, since the builds
// take place inside those dispatches.
Figures LoadThroughTheBatch(const std::vector<DemoItem>& items) {
  Figures figures;
  auto lists = std::make_unique<ResourceLists>();
  BatchLoader batch(*lists);
  bool finished = false;
  bool success = false;
  // The flags are plain bools captured by reference, so the callback has to run on this thread
  // while the function is still active.
  batch.SetFinishedCallback([&](bool ok) {
    finished = true;
    success = ok;
  });
  for (const auto& item : items) batch.Add(MakeItem(item));
  const auto start = Clock::now();
  batch.Start();
  while (!finished) {
    // Only the dispatch is measured, not the yield after it, and the maximum is kept: slices of 3,
    // 12 and 5 ms give 12 ms.
    const auto sliceStart = Clock::now();
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    figures.longestSlice = std::max(
        figures.longestSlice, std::chrono::duration<double>(Clock::now() - sliceStart).count());
    std::this_thread::yield();
  }
  // OpenGL may return from an upload before it is carried out. Waiting here puts the pending work
  // into the load time, as the serial side does too.
  glFinish();
  figures.load = std::chrono::duration<double>(Clock::now() - start).count();
  // A failed batch may have done only part of the work, so its time could not be compared and the
  // whole program stops.
  if (!success) {
    std::fprintf(stderr, "the batch failed\n");
    std::exit(1);
  }
  const auto freeStart = Clock::now();
  lists.reset();
  glFinish();
  figures.free = std::chrono::duration<double>(Clock::now() - freeStart).count();
  return figures;
}

// The same work on the main thread, one item after another.
class SerialTextures : public rendering::TextureLookup {
 public:
  // ThrowInvalidResourceId must not return, because the next line would then read through the end
  // iterator. The pointer handed out stays owned by the map.
  const glow::Texture* GetTexture(const std::string& id) const override {
    const auto it = textures.find(id);
    if (it == textures.end()) rendering::ThrowInvalidResourceId(id);
    return it->second.get();
  }
  // Decodes and uploads on the calling thread, which needs a current GL context. Using an id again
  // destroys the texture held under it, and pointers GetTexture gave out for it would dangle.
  void Make(const std::string& id, const fs::path& path) {
    const Image image = LoadFlippedImage(path);
    auto texture = std::make_unique<glow::Texture>();
    sgl::SetTextureImage(*texture, {image.width, image.height}, image.data.data(), GL_RGBA8);
    textures[id] = std::move(texture);
  }
  std::map<std::string, std::unique_ptr<glow::Texture>> textures;
};

// What the serial load holds; freed as a whole like the batch's lists.
struct SerialResources {
  // Members are destroyed in reverse order, so the textures, declared first, go last, after the
  // animations and atlases that were built with them.
  SerialTextures textures;
  std::vector<Image> images;
  std::vector<std::unique_ptr<SpineAnimationLoadData>> animations;
  std::vector<BinaryData> binaries;
  std::vector<std::unique_ptr<FreetypeFont>> fonts;
  std::vector<std::unique_ptr<TextureAtlas>> atlases;
  std::vector<std::unique_ptr<MagicParticlesStore>> stores;
};

Figures LoadSerially(const std::vector<DemoItem>& items) {
  Figures figures;
  auto held = std::make_unique<SerialResources>();
  const auto start = Clock::now();
  {
    // The names bind by position, so they must follow the order of the members in SerialResources.
    auto& [textures, images, animations, binaries, fonts, atlases, stores] = *held;
    for (const auto& item : items) {
      switch (item.kind) {
        case Kind::kImage:
          images.push_back(LoadFlippedImage(item.paths[0]));
          break;
        case Kind::kTexture:
          textures.Make(item.id, item.paths[0]);
          break;
        case Kind::kSpine: {
          // The atlas text is parsed first, just to learn its pages. Each page's texture must
          // exist before LoadSpineAnimation runs, because it gets them through the lookup, which
          // throws on an unknown id. The joined path serves as both id and file name.
          std::string atlasText;
          file::detail::Read(item.paths[1], std::ios::in | std::ios::binary, atlasText);
          for (const auto& page : ParseSpineAtlasPages(atlasText)) {
            const std::string id = rendering::JoinResourcePath(item.paths[1].parent_path(), page);
            textures.Make(id, id);
          }
          animations.push_back(rendering::LoadSpineAnimation(item.paths[0].string(),
                                                             item.paths[1].string(), textures));
          break;
        }
        case Kind::kBinary:
          binaries.push_back(ReadBinaryData(PathList(item.paths)));
          break;
        case Kind::kFont:
          fonts.push_back(std::make_unique<FreetypeFont>(item.paths[0]));
          break;
        case Kind::kAtlas: {
          std::string document;
          file::detail::Read(item.paths[0], std::ios::in | std::ios::binary, document);
          // As with the spine pages, the sheet's texture is made before the atlas that is given
          // the lookup.
          const std::string sheet = ParseTextureAtlasSheet(document, item.paths[0]);
          textures.Make(sheet, sheet);
          atlases.push_back(std::make_unique<TextureAtlas>(textures, item.paths[0]));
          break;
        }
        case Kind::kParticles:
          stores.push_back(std::make_unique<MagicParticlesStore>(item.paths[0]));
          stores.back()->RebuildAtlas(false);
          break;
      }
    }
    glFinish();
  }
  figures.load = std::chrono::duration<double>(Clock::now() - start).count();
  const auto freeStart = Clock::now();
  held.reset();
  glFinish();
  figures.free = std::chrono::duration<double>(Clock::now() - freeStart).count();
  return figures;
}

// Sums of seconds over several runs, to be divided by runs for a mean; the longest slice is a
// maximum instead. Used at two levels: per iteration with a count of 1, then once per benchmark
// call with that call's whole run count.
struct Totals {
  Figures batch;
  Figures serial;
  double longestSlice = 0;
  int runs = 0;
  void Add(const Figures& batchRun, const Figures& serialRun, int count = 1) {
    batch.load += batchRun.load;
    batch.free += batchRun.free;
    serial.load += serialRun.load;
    serial.free += serialRun.free;
    longestSlice = std::max(longestSlice, batchRun.longestSlice);
    runs += count;
  }
};
Totals totals;
// Filled by main before the benchmarks run, and only read by them, so both sides load the same
// files.
std::vector<DemoItem> demo;
const auto kRatioTarget = bench::Target::AtMost("resources.batch_over_serial", 0.7);

void BM_LoadBatchAgainstSerial(benchmark::State& state) {
  Totals run;
  for (auto _ : state) {
    // Each side goes first every other time: the one after finds the memory
    // the other freed, which spares it page faults on this kind of load.
    Figures serial, batch;
    // Even runs start with the serial side, odd ones with the batch; over ten runs each leads five
    // times.
    if (run.runs % 2 == 0) {
      serial = LoadSerially(demo);
      batch = LoadThroughTheBatch(demo);
    } else {
      batch = LoadThroughTheBatch(demo);
      serial = LoadSerially(demo);
    }
    run.Add(batch, serial);
    // With UseManualTime this is the time the library reports for the iteration. The serial load
    // and both frees appear only in the counters.
    state.SetIterationTime(batch.load);
  }
  // Totals::Add takes the slice from the Figures it is given, and run keeps its maximum outside
  // them. Without this copy the slice would reach totals as 0.
  run.batch.longestSlice = run.longestSlice;
  totals.Add(run.batch, run.serial, run.runs);
  if (run.runs == 0) return;
  const double n = run.runs;
  state.counters["batchMs"] = run.batch.load / n * 1000.0;
  state.counters["serialMs"] = run.serial.load / n * 1000.0;
  state.counters["batchFreeMs"] = run.batch.free / n * 1000.0;
  state.counters["serialFreeMs"] = run.serial.free / n * 1000.0;
  state.counters["longestBuildSliceMs"] = run.longestSlice * 1000.0;
  // The ratio of the sums, not the mean of the ratios, so longer runs weigh more: batch 100 and
  // 300 ms against serial 200 and 400 ms gives 400 / 600 = 0.67, not 0.625.
  state.counters["ratio"] = run.batch.load / run.serial.load;
  kRatioTarget.Report(state, run.batch.load / run.serial.load);
}
BENCHMARK(BM_LoadBatchAgainstSerial)
    ->Iterations(bench::Iterations(10))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq

int main(int argc, char** argv) {
  using namespace vantorq;
  const fs::path root =
      fs::temp_directory_path() / ("vantorq_resources_benchmark_" + std::to_string(getpid()));
  {
    // The window, and with it the GL context, has to outlive the content and all benchmark runs,
    // and its block ends before the files are deleted. If it is not ready, the program leaves
    // before any demo file is written.
    const bench::HiddenGlWindow window({64, 64}, "resource benchmark");
    if (!window.Ready()) return 1;
    demo = MakeDemoContent(root);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // No run is counted when, for example, a filter leaves the benchmark out; the means would then
    // divide by zero.
    if (totals.runs > 0) {
      const double n = totals.runs;
      std::printf(
          "batch of %d items: %.1f ms from start to completion, %.1f ms serially on the "
          "main thread; freed in %.1f ms and %.1f ms; longest main-thread build slice %.1f ms\n",
          kItems, totals.batch.load / n * 1000.0, totals.serial.load / n * 1000.0,
          totals.batch.free / n * 1000.0, totals.serial.free / n * 1000.0,
          totals.longestSlice * 1000.0);
    }
  }
  // With an error code remove_all reports a failed deletion without throwing, so leftover files do
  // not change the exit status.
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
