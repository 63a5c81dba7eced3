// One frame of the game object list: its cost must follow the active objects,
// not the size of the world. 200 objects sit in the update area; the rest of
// the world lies far outside it.
//
// BM_Frame/<world>: one frame, 200 active among <world> objects.
// BM_FrameCostRatio: frames of a 2,000 and a 20,000 object world timed in
// turn within one run; the counter "ratio" is the 20,000 world's cost over the
// 2,000 world's (target: at most 1.5).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "benchmarktargets.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/scenegraph.h"
#include "headlesscore.h"

namespace vantorq {
namespace {

constexpr int kActive = 200;

using BenchCore = bench::HeadlessCore;

class Counter : public GameComponent<Counter> {
 public:
  using GameComponent<Counter>::GameComponent;
  void Update(float dt) override { time += dt; }
  float time = 0.0f;
};

// A world of `total` objects of 32 x 32 pixels: 200 in the update area, the
// others on a grid far to the right of it.
std::unique_ptr<BenchCore> MakeWorld(int total) {
  auto core = std::make_unique<BenchCore>();
  for (int i = 0; i < total; ++i) {
    glm::vec2 at;
    if (i < kActive) {
      at = {static_cast<float>(i % 20) * 100.0f - 1000.0f, static_cast<float>(i / 20) * 100.0f};
    } else {
      const int j = i - kActive;
      at = {20000.0f + static_cast<float>(j % 200) * 100.0f, static_cast<float>(j / 200) * 100.0f};
    }
    GameObjectCreationInfo info;
    info.core = core.get();
    info.updateGroup = GameObjectUpdateGroup::InUpdateRange;
    info.position = at;
    auto object = std::make_unique<GameObject>("object", "bench", info, 0);
    ComponentCreationData data;
    data.core = core.get();
    data.gameObject = object.get();
    object->AddComponent(std::make_unique<Counter>(data));
    object->GetObjectNode()->AddChild<rendering::AABBNode>(object->GetTransform(),
                                                           AABB{{0, 0}, {32, 32}});
    core->GetGameObjectList().AddGameObject(std::move(object));
  }
  core->GetGameObjectList().Update(0.016f);  // inserts
  core->GetGameObjectList().Update(0.016f);  // settles the active set
  return core;
}

void BM_Frame(benchmark::State& state) {
  auto core = MakeWorld(static_cast<int>(state.range(0)));
  GameObjectList& list = core->GetGameObjectList();
  for (auto _ : state) list.Update(0.016f);
  state.counters["active"] = static_cast<double>(list.GetActiveObjects().size());
}
BENCHMARK(BM_Frame)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_FrameCostRatio(benchmark::State& state) {
  auto small = MakeWorld(2000);
  auto large = MakeWorld(20000);
  using Clock = std::chrono::steady_clock;
  Clock::duration smallTime{}, largeTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    small->GetGameObjectList().Update(0.016f);
    auto t1 = Clock::now();
    large->GetGameObjectList().Update(0.016f);
    auto t2 = Clock::now();
    smallTime += t1 - t0;
    largeTime += t2 - t1;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["us_2000"] = std::chrono::duration<double, std::micro>(smallTime).count() / frames;
  state.counters["us_20000"] =
      std::chrono::duration<double, std::micro>(largeTime).count() / frames;
  state.counters["ratio"] =
      static_cast<double>(largeTime.count()) / static_cast<double>(smallTime.count());
  bench::TargetAtMost(state, "object_list_frame_cost_20000_over_2000", state.counters["ratio"],
                      1.5);
}
BENCHMARK(BM_FrameCostRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantorq
