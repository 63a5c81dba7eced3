// Live particles updated and the node's render arrays filled: 10,000 must
// take less than 1 ms per frame and 100,000 less than 3 ms, so that a reader
// sees how the cost grows; drawing them costs one draw call per blend state
// and texture. Runs from the source folder (scripts/bench.sh) so that the
// shader file is found; needs a display for the GL context.

#include <benchmark/benchmark.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarktargets.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "hiddenglwindow.h"

namespace vantorq::rendering {
namespace {

const auto kFill10kTarget = bench::Target::TimeAtMostMs("particles_update_and_fill_10k", 1.0);
const auto kFill100kTarget = bench::Target::TimeAtMostMs("particles_update_and_fill_100k", 3.0);
const auto kDrawCallsTarget = bench::Target::AtMost("particles_draw_calls_two_blend_states", 2.0);

bool EnsureContext() { return bench::EnsureProgramGlWindow({64, 64}, "particles benchmark"); }

// An emitter that streams `rate` particles a second for a second each: at its
// steady count `rate` particles are alive.
std::string Stream(const std::string& name, int rate) {
  std::ostringstream text;
  text << " emitter " << name << "\n  image a.png\n  duration 1000\n  rate " << rate
       << "\n  lifetime 1000\n  speed 20 200\n  spread 360\n  gravity 0 -100\n"
          "  size 4 1@1\n  color ffffffff ff800000@1\n  max_particles "
       << rate + rate / 5 << "\n end\n";
  return text.str();
}

// The particle file of ours in a scratch folder of this process (benchmarks
// may run side by side), removed when the program ends: a steady stream of
// about 10,000 particles, and a two-emitter effect (normal + additive).
class Effects {
 public:
  Effects()
      : folder_(std::filesystem::temp_directory_path() /
                ("vantorq_particles_benchmark_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    const std::uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                    255, 255, 255, 255, 255, 255, 255, 255};
    stbi_write_png((folder_ / "a.png").string().c_str(), 2, 2, 4, white, 8);
    stbi_write_png((folder_ / "b.png").string().c_str(), 2, 2, 4, white, 8);
    std::ofstream file(folder_ / "bench.ptc");
    file << "folder stream animated\n" << Stream("only", 10000) << "end\n";
    file << "folder pair animated\n"
            " emitter soft\n  image a.png\n  duration 1000\n  rate 5000\n"
            "  lifetime 1000\n  speed 50\n  spread 360\n  max_particles 6000\n end\n"
            " emitter hot\n  image b.png\n  blend additive\n  duration 1000\n"
            "  rate 5000\n  lifetime 1000\n  speed 50\n  spread 360\n"
            "  max_particles 6000\n end\n"
            "end\n";
  }
  ~Effects() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path File() const { return folder_ / "bench.ptc"; }

 private:
  std::filesystem::path folder_;
};

const Effects& TheEffects() {
  static const Effects effects;
  return effects;
}

// `count` emitters of the effect side by side (one emitter holds at most
// 16,384 particles: a crowd is many emitters, as in the game).
struct Scene {
  explicit Scene(const char* effect, int count = 1) : store(TheEffects().File()) {
    particles::ParticleEngine::Global().SetDeterministic(3);
    store.RebuildAtlas(false);
    MagicParticlesEmitterCreationData data;
    data.loop = MagicParticlesEmitterLoopMode::Loop;
    for (int i = 0; i < count; ++i) {
      nodes.push_back(store.CreateEmitterRenderer(effect, data, &transform, DrawLayer::Actor));
    }
    // Two seconds of frames: the streams are at their steady count.
    for (int frame = 0; frame < 120; ++frame) Update();
  }
  void Update() {
    for (auto& node : nodes) node->Update(1.0f / 60.0f);
  }
  void Render(std::vector<RenderCommand>& commands) {
    commands.clear();
    RenderCommandGatherVisitor gather(&commands);
    for (auto& node : nodes) node->Render(&gather, RenderData{});
  }
  std::int64_t Alive() const {
    std::int64_t alive = 0;
    for (const auto& node : nodes) alive += node->particleCount;
    return alive;
  }
  MagicParticlesStore store;
  Transform transform;
  std::vector<std::unique_ptr<MagicParticlesRenderer>> nodes;
};

// The argument: the particles the effect keeps alive, in thousands.
void BM_UpdateAndFill(benchmark::State& state) {
  if (!EnsureContext()) {
    state.SkipWithError("no GL context (no display?)");
    return;
  }
  const bool large = state.range(0) == 100;
  // Streams of 10,000 each.
  Scene scene("stream", static_cast<int>(state.range(0) / 10));
  std::vector<RenderCommand> commands;
  for (auto _ : state) {
    scene.Update();
    scene.Render(commands);
    benchmark::DoNotOptimize(commands.data());
  }
  const std::int64_t alive = scene.Alive();
  state.counters["particles"] = static_cast<double>(alive);
  state.counters["commands"] = static_cast<double>(commands.size());
  // A frame of fewer particles is cheaper: its time says nothing of the count.
  const std::int64_t wanted = state.range(0) * 1000;
  if (alive * 10 < wanted * 9 || alive * 10 > wanted * 11) {
    state.SkipWithError(("about " + std::to_string(wanted) + " particles wanted, " +
                         std::to_string(alive) + " alive")
                            .c_str());
    return;
  }
  (large ? kFill100kTarget : kFill10kTarget).ReportTime(state);
}
BENCHMARK(BM_UpdateAndFill)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_DrawTwoBlendStates(benchmark::State& state) {
  if (!EnsureContext()) {
    state.SkipWithError("no GL context (no display?)");
    return;
  }
  Scene scene("pair");
  Camera camera(
      std::make_unique<DefaultCameraView>(glm::vec2(-512, -512), glm::vec2(1024, 1024), 1.0f));
  BufferedVerticeRenderer renderer(&camera);
  std::vector<RenderCommand> commands;
  std::uint64_t frames = 0;
  const std::uint64_t before = renderer.GetDrawCallCount();
  for (auto _ : state) {
    scene.Update();
    scene.Render(commands);
    renderer.BeginFrame();
    for (const auto& command : commands) renderer.AddCommand(command);
    renderer.Render();
    renderer.EndFrame();
    glFinish();
    ++frames;
  }
  state.counters["particles"] = static_cast<double>(scene.Alive());
  state.counters["draw_calls_per_frame"] =
      frames == 0
          ? 0.0
          : static_cast<double>(renderer.GetDrawCallCount() - before) / static_cast<double>(frames);
  if (scene.Alive() == 0) {
    state.SkipWithError("no particle alive: nothing was drawn");
    return;
  }
  // One draw call per blend state and texture: the scene has two.
  kDrawCallsTarget.Report(state, state.counters["draw_calls_per_frame"]);
}
BENCHMARK(BM_DrawTwoBlendStates)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq::rendering
