// What the debug overlays add to a frame of 2,000 objects in view.
//
// 2,000 objects of 16 x 16 pixels, each with a static Box2D box and a drawn
// square, stand in a grid over the 1280 x 720 view of a headless core with
// the render pipeline, under a hidden window. The core's three overlay
// objects are made as it makes them: the physics overlay, the object
// outlines and the debug window with its statistics text. One frame is the
// object list's update (the overlays' late updates), the frame stage before
// rendering (the outlines are collected there) and the pipeline's frame. Each
// iteration times one frame with every overlay off and one with every
// overlay on; reported is the mean difference in CPU milliseconds
// (target: at most 4) and the ratio of the two.
//
// Run from the repository root (the shipped shader and debug font); needs a
// display.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "benchmarktargets.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "graphics/pipeline/renderpipeline.h"
#include "headlesscore.h"
#include "hiddenglwindow.h"

namespace vantorq {
namespace {

constexpr int kColumns = 50;
constexpr int kRows = 40;
const auto kOverlayCost = bench::Target::AtMost("debug_overlays_2000_objects_added_ms", 4.0);

class OverlayCore : public bench::HeadlessCore {
 public:
  OverlayCore() : pipeline_(std::make_unique<rendering::RenderPipeline>(this)) {}
  ~OverlayCore() { GetGameObjectList().Clear(); }
  rendering::RenderPipeline& GetRenderPipeline() override { return *pipeline_; }

  double TimedFrame() {
    const auto start = std::chrono::steady_clock::now();
    Frame(1.0f / 60.0f);
    SystemEvent beforeRender = SystemEvent::MakeFrame(FrameStage::BeforeRender);
    GetSystemEventQueue().PostSystemEvent(beforeRender);
    pipeline_->Render();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    glFinish();  // the GPU's part stays out of the next frame's figure
    return seconds * 1e3;
  }

 private:
  std::unique_ptr<rendering::RenderPipeline> pipeline_;
};

void SetOverlays(OverlayCore& core, bool on) {
  core.GetPhysicsWorld().SetDebugDrawEnabled(on);
  config::globalGamedata.drawAabb = on;
  config::GetValue("debug.gui.text.enabled") = DataValue(on);
  config::GetValue("debug.box2d.overlay.colorize") = DataValue(on);
}

void BM_DebugOverlaysOverTwoThousandObjects(benchmark::State& state) {
  if (!bench::EnsureProgramGlWindow({1280, 720}, "debugoverlays_benchmark")) {
    state.SkipWithError("no GL context");
    return;
  }
  config::GetValue("debug.rendering.aabb.start_layer") = "FgParalax";
  config::GetValue("debug.rendering.aabb.end_layer") = "INVALID";
  config::GetValue("debug.rendering.aabb.visibility") = DataValue(8);
  double off = 0.0, on = 0.0;
  std::int64_t frames = 0;
  {
    OverlayCore core;
    PropertyMap body = bench::BodyProperties("PolygonBody", "<(0, 0), (0, 16), (16, 16), (16, 0)>",
                                             "OBJECT", "Object");
    body["bodyType"] = "b2_staticBody";
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        core.Spawn({{"@PhysicsBodyComponent", body}, {"@TestComponent", {}}},
                   {10.0f + column * 25.0f, 10.0f + row * 17.5f});
      }
    }
    core.Spawn({{"@Box2DDebugComponent", {}}}, {}, rendering::DrawLayer::SceneOverlay, "<box2d>");
    core.Spawn({{"@DebugGameObjectRendererComponent", {}}}, {}, rendering::DrawLayer::SceneOverlay,
               "<outlines>");
    core.Spawn({{"@DebugGuiComponent", {}}}, {}, rendering::DrawLayer::DebugOverlay, "<gui>");
    core.GetGameObjectList().HandleObjectChanges();
    for (bool overlays : {false, true, false, true}) {  // warm up both ways
      SetOverlays(core, overlays);
      for (int i = 0; i < 10; ++i) core.TimedFrame();
    }
    for (auto _ : state) {
      SetOverlays(core, false);
      off += core.TimedFrame();
      SetOverlays(core, true);
      on += core.TimedFrame();
      ++frames;
    }
    SetOverlays(core, false);
    if (core.GetRenderPipeline().GetCommands().empty()) {
      state.SkipWithError("nothing was drawn");
      return;
    }
  }
  const double offMs = off / static_cast<double>(frames);
  const double onMs = on / static_cast<double>(frames);
  state.counters["frame_off_ms"] = offMs;
  state.counters["frame_on_ms"] = onMs;
  state.counters["on_to_off_ratio"] = onMs / offMs;
  kOverlayCost.Report(state, onMs - offMs);
}
BENCHMARK(BM_DebugOverlaysOverTwoThousandObjects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq
