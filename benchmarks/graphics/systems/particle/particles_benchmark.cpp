// 10,000 live particles: updating them and filling the node's render arrays
// must take less than 1 ms per frame, and drawing them costs one draw call per
// blend state and texture. Runs from the source folder (scripts/bench.sh) so
// that the shader file is found; needs a display for the GL context.

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

bool EnsureContext() { return bench::EnsureProgramGlWindow({64, 64}, "particles benchmark"); }

// A particle file of ours in a scratch folder: a steady stream that keeps
// about 10,000 particles alive, and a two-emitter effect (normal + additive).
std::filesystem::path WriteEffects() {
  const auto folder = std::filesystem::temp_directory_path() / "vantorq_particles_benchmark";
  std::filesystem::create_directories(folder);
  const std::uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                  255, 255, 255, 255, 255, 255, 255, 255};
  stbi_write_png((folder / "a.png").string().c_str(), 2, 2, 4, white, 8);
  stbi_write_png((folder / "b.png").string().c_str(), 2, 2, 4, white, 8);
  std::ofstream(folder / "bench.ptc")
      << "emitter stream\n image a.png\n duration 1000\n rate 10000\n"
         " lifetime 1000\n speed 20 200\n spread 360\n gravity 0 -100\n"
         " size 4 1@1\n color ffffffff ff800000@1\n max_particles 12000\nend\n"
         "folder pair animated\n"
         " emitter soft\n  image a.png\n  duration 1000\n  rate 5000\n"
         "  lifetime 1000\n  speed 50\n  spread 360\n  max_particles 6000\n end\n"
         " emitter hot\n  image b.png\n  blend additive\n  duration 1000\n"
         "  rate 5000\n  lifetime 1000\n  speed 50\n  spread 360\n"
         "  max_particles 6000\n end\n"
         "end\n";
  return folder / "bench.ptc";
}

struct Scene {
  Scene(const char* effect) : store(WriteEffects()) {
    particles::ParticleEngine::Global().SetDeterministic(3);
    store.RebuildAtlas(false);
    MagicParticlesEmitterCreationData data;
    data.loop = MagicParticlesEmitterLoopMode::Loop;
    node = store.CreateEmitterRenderer(effect, data, &transform, DrawLayer::Actor);
    // Two seconds of frames: the stream is at its steady count.
    for (int frame = 0; frame < 120; ++frame) node->Update(1.0f / 60.0f);
  }
  MagicParticlesStore store;
  Transform transform;
  std::unique_ptr<MagicParticlesRenderer> node;
};

void BM_UpdateAndFill10k(benchmark::State& state) {
  if (!EnsureContext()) {
    state.SkipWithError("no GL context (no display?)");
    return;
  }
  Scene scene("stream");
  std::vector<RenderCommand> commands;
  for (auto _ : state) {
    scene.node->Update(1.0f / 60.0f);
    commands.clear();
    RenderCommandGatherVisitor gather(&commands);
    scene.node->Render(&gather, RenderData{});
    benchmark::DoNotOptimize(commands.data());
  }
  state.counters["particles"] = scene.node->particleCount;
  state.counters["commands"] = static_cast<double>(commands.size());
  bench::TimeTargetAtMostMs(state, "particles_update_and_fill_10k", 1.0);
}
BENCHMARK(BM_UpdateAndFill10k)->Unit(benchmark::kMillisecond);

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
    scene.node->Update(1.0f / 60.0f);
    commands.clear();
    RenderCommandGatherVisitor gather(&commands);
    scene.node->Render(&gather, RenderData{});
    renderer.BeginFrame();
    for (const auto& command : commands) renderer.AddCommand(command);
    renderer.Render();
    renderer.EndFrame();
    glFinish();
    ++frames;
  }
  state.counters["particles"] = scene.node->particleCount;
  state.counters["draw_calls_per_frame"] =
      frames == 0
          ? 0.0
          : static_cast<double>(renderer.GetDrawCallCount() - before) / static_cast<double>(frames);
  // One draw call per blend state and texture: the scene has two.
  bench::TargetAtMost(state, "particles_draw_calls_two_blend_states",
                      state.counters["draw_calls_per_frame"], 2.0);
}
BENCHMARK(BM_DrawTwoBlendStates)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq::rendering
