// A frame of 10,000 sprites: each command is one draw call, whether the
// sprites share every state (world-space vertices, one texture and layer) or
// each carries its own model matrix. Run under a display (Xvfb + Mesa).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "benchmarktargets.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/opengl/sgl.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/scenegraph/camera.h"
#include "hiddenglwindow.h"

namespace vantorq::rendering {
namespace {

constexpr int kSprites = 10'000;
constexpr glm::vec2 kScreen{1280.0f, 720.0f};
const auto kCallsPerCommandTarget = bench::Target::AtMost("renderer_draw_calls_per_command", 1.0);

// A hidden window, a temporary folder holding the shader, the renderer and
// the sprites in two forms.
class Scene {
 public:
  static Scene& Get() {
    static Scene scene;
    return scene;
  }

  // One frame; waits for the driver so the time includes the drawing.
  std::uint64_t Draw(const std::vector<RenderCommand>& commands) {
    const std::uint64_t before = renderer_->GetDrawCallCount();
    glClear(GL_COLOR_BUFFER_BIT);
    renderer_->BeginFrame();
    for (const auto& command : commands) renderer_->AddCommand(command);
    renderer_->Render();
    renderer_->EndFrame();
    glFinish();
    return renderer_->GetDrawCallCount() - before;
  }

  std::vector<RenderCommand> shared;   // world-space vertices, identity model
  std::vector<RenderCommand> perCall;  // local vertices, own model matrix

 private:
  Scene() {
    if (!bench::EnsureProgramGlWindow(glm::ivec2(kScreen), "benchmark")) std::abort();
    glViewport(0, 0, static_cast<int>(kScreen.x), static_cast<int>(kScreen.y));

    namespace fs = std::filesystem;
    folder_ = fs::temp_directory_path() / ("vantorq-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "assets/common/shader");
    fs::copy_file(fs::path(VANTORQ_SOURCE_DIR) / "assets/common/shader/default.glsl",
                  folder_ / "assets/common/shader/default.glsl");
    fs::current_path(folder_);

    camera_ = std::make_unique<Camera>(
        std::make_unique<DefaultCameraView>(glm::vec2(0.0f), kScreen, 1.0f));
    renderer_ = std::make_unique<BufferedVerticeRenderer>(camera_.get());
    texture_ = std::make_unique<glow::Texture>();
    sgl::FillTexture(*texture_, {4, 4}, 0xFFFFFFFFu);

    // 4 x 4 pixel sprites on a grid over the screen.
    local_ = Sprite({0.0f, 0.0f});
    world_.reserve(kSprites * 6);
    for (int i = 0; i < kSprites; ++i) {
      const glm::vec2 at{static_cast<float>(i % 200) * 6.0f, static_cast<float>(i / 200) * 6.0f};
      const auto sprite = Sprite(at);
      world_.insert(world_.end(), sprite.begin(), sprite.end());
    }
    for (int i = 0; i < kSprites; ++i) {
      RenderCommand command = CreateDefaultRenderCommand(DrawLayer::Actor);
      command.texture = texture_.get();
      command.sampler = GetSampler(GL_NEAREST);
      command.vertexData = VerticeView(world_.data() + i * 6, world_.data() + i * 6 + 6);
      shared.push_back(command);
      const glm::vec2 at{static_cast<float>(i % 200) * 6.0f, static_cast<float>(i / 200) * 6.0f};
      command.vertexData = VerticeView(local_);
      command.model[3] = glm::vec4(at, 0.0f, 1.0f);
      perCall.push_back(command);
    }
  }

  ~Scene() {
    renderer_.reset();
    texture_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static std::vector<Vertice> Sprite(glm::vec2 at) {
    std::vector<Vertice> v(6);
    const glm::vec2 corners[6] = {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {4, 4}, {0, 4}};
    for (int i = 0; i < 6; ++i) {
      v[i].position = at + corners[i];
      v[i].uv = corners[i] / 4.0f;
    }
    return v;
  }

  std::filesystem::path folder_;
  std::unique_ptr<Camera> camera_;
  std::unique_ptr<BufferedVerticeRenderer> renderer_;
  std::unique_ptr<glow::Texture> texture_;  // made once the context exists
  std::vector<Vertice> local_;
  std::vector<Vertice> world_;
};

void BM_SharedTextureAndLayer(benchmark::State& state) {
  Scene& scene = Scene::Get();
  std::uint64_t calls = 0;
  for (auto _ : state) calls = scene.Draw(scene.shared);
  state.counters["draw_calls"] = static_cast<double>(calls);
  state.counters["sprites"] = kSprites;
  // Fewer calls would leave sprites undrawn or joined.
  if (calls != kSprites) {
    state.SkipWithError("draw calls are not one per command");
    return;
  }
  kCallsPerCommandTarget.Report(state, static_cast<double>(calls) / kSprites);
}
BENCHMARK(BM_SharedTextureAndLayer)->Unit(benchmark::kMillisecond);

void BM_OneCallPerSprite(benchmark::State& state) {
  Scene& scene = Scene::Get();
  std::uint64_t calls = 0;
  for (auto _ : state) calls = scene.Draw(scene.perCall);
  state.counters["draw_calls"] = static_cast<double>(calls);
  state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_OneCallPerSprite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq::rendering
namespace vantorq::rendering {
namespace {
// The fixed cost of a frame (clear and wait), for reading the others.
void BM_EmptyFrame(benchmark::State& state) {
  Scene& scene = Scene::Get();
  const std::vector<RenderCommand> none;
  for (auto _ : state) scene.Draw(none);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
}  // namespace
}  // namespace vantorq::rendering
