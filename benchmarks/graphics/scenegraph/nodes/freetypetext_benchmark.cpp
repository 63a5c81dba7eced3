// Laying out and drawing 2,000 glyphs of cached FreeType text per frame: after
// the first frame no glyph is uploaded again and nothing is allocated.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "benchmarktargets.h"
#include "graphics/scenegraph/nodes/freetypefontrenderer.h"
#include "graphics/scenegraph/visitor/renderinterface.h"
#include "graphics/systems/freetypefont/freetypefont.h"

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

// Out of line, so that the compiler does not pair an inlined malloc with a
// free it takes for a mismatched delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vantorq::rendering {
namespace {

const auto kAllocationsTarget = bench::Target::AtMost("freetype_text_allocations_per_frame", 0.0);
const auto kUploadsTarget = bench::Target::AtMost("freetype_text_uploads_per_frame", 0.0);

// Counts glyph uploads instead of making GL calls.
class CountingTarget : public GlyphTextureTarget {
 public:
  explicit CountingTarget(std::uint64_t* uploads) : uploads_(uploads) {}
  void CopyRect(std::int32_t, std::int32_t, const RgbaImage&) override { ++*uploads_; }
  const glow::Texture* GetTexture() const override { return nullptr; }

 private:
  std::uint64_t* uploads_;
};

class CommandSink : public RenderInterface {
 public:
  void BeginFrame() override { commands.clear(); }
  void EndFrame() override {}
  void AddCommand(const RenderCommand& command) override { commands.push_back(command); }
  void Render() override {}
  std::vector<RenderCommand> commands;
};

void BM_FreetypeText2000Glyphs(benchmark::State& state) {
  std::uint64_t uploads = 0;
  FreetypeFont font(std::string(VANTORQ_SOURCE_DIR) + "/assets/common/fonts/vector/cubicfive10.ttf",
                    std::make_unique<CountingTarget>(&uploads));
  FreetypeFontRenderer node(DrawLayer::SceneOverlay, &font,
                            RenderText("0123456789", 24, FreetypeRenderMode::Normal));
  // 20 texts of 100 glyphs, two lines each.
  const std::string line = "Damage 1234567890 critical hit! The quick brown fox jumps ove";
  const std::string text = line.substr(0, 50) + "\n" + line.substr(0, 50);
  std::size_t glyphs = 0;
  for (int i = 0; i < 20; ++i) {
    node.AddText(FreetypeText{
        RenderText(text, 24, FreetypeRenderMode::Normal), {i * 10, i * 30}, {1, 1, 1, 1}, {}});
    glyphs += 100;
  }
  CommandSink sink;
  sink.commands.reserve(64);
  const auto frame = [&] {
    for (auto& [id, t] : node.texts) node.BuildTextVertices(t);
    sink.BeginFrame();
    node.Render(&sink, RenderData{});
  };
  frame();  // warm: every glyph is cached and uploaded once
  const std::uint64_t uploadsBefore = uploads;
  const std::uint64_t allocationsBefore = allocations.load();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(sink.commands.data());
    ++frames;
  }
  const double allocationsPerFrame =
      static_cast<double>(allocations.load() - allocationsBefore) / static_cast<double>(frames);
  const double uploadsPerFrame =
      static_cast<double>(uploads - uploadsBefore) / static_cast<double>(frames);
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.counters["allocations/frame"] = allocationsPerFrame;
  state.counters["uploads/frame"] = uploadsPerFrame;
  // A frame that rendered nothing allocated nothing either.
  if (sink.commands.empty()) {
    state.SkipWithError("the texts were not rendered");
    return;
  }
  kAllocationsTarget.Report(state, allocationsPerFrame);
  kUploadsTarget.Report(state, uploadsPerFrame);
  if (allocationsPerFrame != 0.0 || uploadsPerFrame != 0.0) {
    state.SkipWithError("a frame of cached text allocated or uploaded");
  }
}
BENCHMARK(BM_FreetypeText2000Glyphs)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantorq::rendering
