// 100 skeletons of 30 bones, each cross-fading between two animations, posed,
// turned into vertices and drawn every frame. The target: under 2 ms per
// frame, with as many draw calls as texture and blend changes, not slots.
// Beside it, 1,000 such skeletons only posed (animation states, bone
// transforms; no vertices, no drawing), also under 2 ms, so that a reader sees
// how the CPU part grows with the crowd.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarktargets.h"
#include "graphics/opengl/sgl.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/spine/spineanimation.h"
#include "graphics/systems/spine/spineanimationrenderer.h"
#include "graphics/util/texturelookup.h"
#include "hiddenglwindow.h"
#include "shortrun.h"

namespace vantorq::rendering {
namespace {

constexpr int kSkeletons = 100;
constexpr int kCrowd = 1000;
constexpr int kBones = 30;
const auto kFrame1RunTarget = bench::Target::TimeAtMostMs("spine_frame_100_skeletons_1_runs", 2.0);
const auto kFrame3RunsTarget = bench::Target::TimeAtMostMs("spine_frame_100_skeletons_3_runs", 2.0);
const auto kPoseTarget = bench::Target::TimeAtMostMs("spine_pose_1000_skeletons", 2.0);

// How much of a frame's work is done.
enum class Work {
  kPose,      // animation states applied, bone world transforms
  kVertices,  // and the slots' vertices
  kDraw,      // and drawn
};
// With three runs: slots 0-14 on page a, 15-29 on page b, the last three
// additive, so three texture or blend runs per skeleton. With one run every
// slot is on page a and normal.
std::string SkeletonJson(int runs) {
  const bool split = runs == 3;
  std::ostringstream json;
  json << R"({"bones": [{"name": "b0"})";
  for (int i = 1; i < kBones; ++i) {
    // A tree: every bone hangs from the one two places before it.
    json << R"(, {"name": "b)" << i << R"(", "parent": "b)" << (i < 2 ? 0 : i - 2)
         << R"(", "x": 6, "rotation": )" << (i % 7) * 10 << "}";
  }
  json << R"(], "slots": [)";
  for (int i = 0; i < kBones; ++i) {
    json << (i ? ", " : "") << R"({"name": "s)" << i << R"(", "bone": "b)" << i
         << R"(", "attachment": ")" << (i < 15 || !split ? "ra" : "rb") << '"'
         << (split && i >= kBones - 3 ? R"(, "blend": "additive")" : "") << "}";
  }
  json << R"(], "attachments": {)";
  for (int i = 0; i < kBones; ++i) {
    json << (i ? ", " : "") << R"("s)" << i << R"(": {")" << (i < 15 || !split ? "ra" : "rb")
         << R"(": {"x": 3}})";
  }
  json << R"(}, "animations": {)";
  for (int a = 0; a < 2; ++a) {
    json << (a ? ", " : "") << R"("anim)" << a << R"(": {"bones": {)";
    for (int i = 0; i < kBones; ++i) {
      json << (i ? ", " : "") << R"("b)" << i << R"(": {"rotate": [{"time": 0, "angle": 0}, )"
           << R"({"time": 0.5, "angle": )" << (a ? -20 : 25) << R"(}, {"time": 1, "angle": 0}])"
           << (i % 5 == 0 ? R"(, "translate": [{"time": 0}, {"time": 1, "x": 2, "y": 1}])" : "")
           << "}";
    }
    json << "}}";
  }
  json << "}}";
  return json.str();
}

class Textures : public TextureLookup {
 public:
  const glow::Texture* GetTexture(const std::string& id) const override {
    auto it = textures.find(id);
    if (it == textures.end()) ThrowInvalidResourceId(id);
    return &it->second;
  }
  std::map<std::string, glow::Texture> textures;
};

struct Scene {
  explicit Scene(int runs, int skeletons = kSkeletons) {
    textures.textures["bench/a.png"];
    textures.textures["bench/b.png"];
    sgl::FillTexture(textures.textures["bench/a.png"], {16, 16}, 0xFF8080FFu);
    sgl::FillTexture(textures.textures["bench/b.png"], {16, 16}, 0xFF80FF80u);
    data = std::make_unique<SpineAnimationLoadData>();
    data->atlas = spine::Atlas::Read(
        "page a.png 16 16\nregion ra 0 0 8 4\npage b.png 16 16\nregion rb 0 0 8 4\n", "bench.atlas",
        "bench", MakeSpineAtlasHooks(), &textures);
    data->skeletonData = spine::SkeletonData::Read(SkeletonJson(runs), "bench.json", *data->atlas);
    data->stateData = std::make_unique<spine::AnimationStateData>(*data->skeletonData);
    camera = std::make_unique<Camera>(
        std::make_unique<DefaultCameraView>(glm::vec2(0, 0), glm::vec2(640, 480), 1.0f));
    renderer = std::make_unique<BufferedVerticeRenderer>(camera.get());
    for (int i = 0; i < skeletons; ++i) {
      auto& o = objects.emplace_back();
      o.transform = std::make_unique<Transform>(glm::vec2(40 + (i % 10) * 60, 40 + (i / 10) * 45));
      o.instance = std::make_unique<SpineAnimationInstanceData>(*data);
      o.instance->SetAnimationOnTrack("anim0", 0, true, 0, false, 0, 1);
      // Staggered so that at any time some skeletons are mid-mix.
      o.instance->state->Update(0.013f * static_cast<float>(i));
      o.node = std::make_unique<SpineAnimationRenderer>(o.transform.get(), o.instance.get(),
                                                        DrawLayer::Actor);
    }
  }

  void Frame(float dt, Work work = Work::kDraw) {
    const bool draw = work == Work::kDraw;
    ++frame;
    renderer->BeginFrame();
    for (std::size_t i = 0; i < objects.size(); ++i) {
      auto& o = objects[i];
      // Every skeleton switches animation every 30 frames, mixed over 0.2 s.
      if ((frame + static_cast<int>(i)) % 30 == 0) {
        const bool first = o.instance->state->GetCurrent(0)->animation->name == "anim0";
        o.instance->SetAnimationOnTrack(first ? "anim1" : "anim0", 0, true, 0, false, 0.2f, 1);
      }
      o.instance->state->Update(dt);
      o.instance->state->Apply(*o.instance->skeleton);
      o.instance->skeleton->UpdateWorldTransform();
      if (work == Work::kPose) continue;
      o.instance->bounds->Update(*o.instance->skeleton, true);
      o.node->UpdateVertices();
      if (draw) o.node->Render(renderer.get(), RenderData{});
    }
    if (draw) renderer->Render();
    renderer->EndFrame();
  }

  struct Object {
    std::unique_ptr<Transform> transform;
    std::unique_ptr<SpineAnimationInstanceData> instance;
    std::unique_ptr<SpineAnimationRenderer> node;
  };
  Textures textures;
  std::unique_ptr<SpineAnimationLoadData> data;
  std::unique_ptr<Camera> camera;
  std::unique_ptr<BufferedVerticeRenderer> renderer;
  std::vector<Object> objects;
  int frame = 0;
};

// The argument: texture or blend runs per skeleton, and so draw calls per skeleton.
void BM_AnimateAndDrawSkeletons(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0));
  Scene scene(runs);
  const int warmUpFrames = bench::Shortened(60, 1);
  for (int i = 0; i < warmUpFrames; ++i) scene.Frame(1.0f / 60.0f);  // warm up: buffers, shader
  glFinish();
  const std::uint64_t before = scene.renderer->GetDrawCallCount();
  std::int64_t frames = 0;
  for (auto _ : state) {
    scene.Frame(1.0f / 60.0f);
    glFinish();
    ++frames;
  }
  const double drawCalls = static_cast<double>(scene.renderer->GetDrawCallCount() - before) /
                           static_cast<double>(frames);
  state.counters["drawCallsPerFrame"] = drawCalls;
  state.counters["slotsPerFrame"] = kSkeletons * kBones;
  if (drawCalls != kSkeletons * runs) {
    state.SkipWithError("draw calls are not one per texture or blend change");
    return;
  }
  (runs == 1 ? kFrame1RunTarget : kFrame3RunsTarget).ReportTime(state);
}
BENCHMARK(BM_AnimateAndDrawSkeletons)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::MinTime(2.0));

// The CPU part of the frame above: posing and vertices, not drawn.
void BM_AnimateSkeletonsWithoutDrawing(benchmark::State& state) {
  Scene scene(3);
  for (auto _ : state) scene.Frame(1.0f / 60.0f, Work::kVertices);
}
BENCHMARK(BM_AnimateSkeletonsWithoutDrawing)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::MinTime(2.0));

void BM_Pose1000Skeletons(benchmark::State& state) {
  Scene scene(3, kCrowd);
  const auto& bones = scene.objects.back().instance->skeleton->bones;
  const float before = bones.back().worldX;
  for (auto _ : state) scene.Frame(1.0f / 60.0f, Work::kPose);
  state.counters["skeletons"] = static_cast<double>(scene.objects.size());
  // Posed skeletons move: a last bone that stands still was never posed.
  if (bones.back().worldX == before) {
    state.SkipWithError("the skeletons were not posed");
    return;
  }
  kPoseTarget.ReportTime(state);
}
BENCHMARK(BM_Pose1000Skeletons)->Unit(benchmark::kMillisecond)->MinTime(bench::MinTime(2.0));

}  // namespace
}  // namespace vantorq::rendering

int main(int argc, char** argv) {
  const vantorq::bench::HiddenGlWindow window({640, 480}, "skeleton benchmark");
  if (!window.Ready()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
