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
// overlay on. The target (at most 4 ms) is the mean difference of the game's
// own work: the update and the stage before rendering, where the overlays
// build their vertices. Whole frames with the pipeline's draw and their ratio
// are reported beside it: under Mesa's software renderer the draw calls
// rasterise on this thread, so those figures time the renderer as much as
// the game.
//
// Run from the repository root (the shipped shader and debug font); needs a
// display.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "benchmarktargets.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "game/components/system/debuggameobjectrenderercomponent.h"
#include "game/debug/box2ddebugcomponent.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/pipeline/renderpipeline.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"
#include "headlesscore.h"
#include "hiddenglwindow.h"
#include "physics/physicsworld.h"
#include "shortrun.h"

namespace vantorq {
namespace {

constexpr int kColumns = 50;
constexpr int kRows = 40;
const auto kOverlayCost = bench::Target::AtMost("debug_overlays_2000_objects_added_ms", 4.0);

class OverlayCore : public bench::HeadlessCore {
 public:
  OverlayCore() : pipeline_(MakeRenderPipeline()) {}
  ~OverlayCore() { GetGameObjectList().Clear(); }
  rendering::RenderPipeline& GetRenderPipeline() override { return *pipeline_; }

  struct Times {
    double prepare = 0.0;  // ms: update and the stage before rendering
    double frame = 0.0;    // ms: the same and the pipeline's frame
  };
  Times TimedFrame() {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point from) {
      return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    };
    const auto start = Clock::now();
    Frame(1.0f / 60.0f);
    SystemEvent beforeRender = SystemEvent::MakeFrame(FrameStage::BeforeRender);
    GetSystemEventQueue().PostSystemEvent(beforeRender);
    Times times;
    times.prepare = ms(start);
    pipeline_->Render();
    times.frame = ms(start);
    glFinish();  // the GPU's part stays out of the next frame's figure
    return times;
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
  OverlayCore::Times off, on;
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
    auto* physics = core.Spawn({{"@Box2DDebugComponent", {}}}, {},
                               rendering::DrawLayer::SceneOverlay, "<box2d>")
                        ->GetComponent<Box2DDebugComponent>();
    auto* outlines = core.Spawn({{"@DebugGameObjectRendererComponent", {}}}, {},
                                rendering::DrawLayer::SceneOverlay, "<outlines>")
                         ->GetComponent<DebugGameObjectRendererComponent>();
    core.Spawn({{"@DebugGuiComponent", {}}}, {}, rendering::DrawLayer::DebugOverlay, "<gui>");
    core.GetGameObjectList().HandleObjectChanges();
    const int warmUpFrames = bench::Shortened(10, 0);
    for (bool overlays : {false, true, false, true}) {  // warm up both ways
      SetOverlays(core, overlays);
      for (int i = 0; i < warmUpFrames; ++i) core.TimedFrame();
    }
    const auto add = [](OverlayCore::Times& sum, OverlayCore::Times times) {
      sum.prepare += times.prepare;
      sum.frame += times.frame;
    };
    for (auto _ : state) {
      SetOverlays(core, false);
      add(off, core.TimedFrame());
      SetOverlays(core, true);
      add(on, core.TimedFrame());
      ++frames;
    }
    state.counters["physics_vertices"] = static_cast<double>(physics->renderer->vertices.size());
    state.counters["outline_vertices"] = static_cast<double>(outlines->GetNode()->vertices.size());
    if (physics->renderer->vertices.empty() || outlines->GetNode()->vertices.empty()) {
      state.SkipWithError("an overlay drew nothing");
      return;
    }
    SetOverlays(core, false);
    if (core.GetRenderPipeline().GetCommands().empty()) {
      state.SkipWithError("nothing was drawn");
      return;
    }
  }
  const double n = static_cast<double>(frames);
  state.counters["prepare_off_ms"] = off.prepare / n;
  state.counters["prepare_on_ms"] = on.prepare / n;
  state.counters["frame_off_ms"] = off.frame / n;
  state.counters["frame_on_ms"] = on.frame / n;
  state.counters["frame_on_to_off_ratio"] = on.frame / off.frame;
  kOverlayCost.Report(state, (on.prepare - off.prepare) / n);
}
// Mesa draws the frames in software: ten pairs keep the run short.
BENCHMARK(BM_DebugOverlaysOverTwoThousandObjects)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::Iterations(10));

}  // namespace
}  // namespace vantorq
