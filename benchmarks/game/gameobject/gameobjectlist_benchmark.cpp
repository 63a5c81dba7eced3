// One frame of the game object list: its cost must follow the active objects,
// not the size of the world. 200 objects sit in the update area; the rest of
// the world lies far outside it.
//
// BM_Frame/<world>: one frame, 200 active among <world> objects.
// BM_FrameCostRatio: frames of a 2,000, a 20,000 and a 200,000 object world
// timed in turn within one run; each larger world's cost over the 2,000
// world's must stay at most 1.5, so that a reader sees how the cost grows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "benchmarktargets.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/scenegraph.h"
#include "headlesscore.h"
#include "shortrun.h"

namespace vantorq {
namespace {

constexpr int kActive = 200;
constexpr int kSmall = 2000;
// A short run builds smaller worlds (building them is most of its time); the
// targets keep their names.
const int kLarge[] = {bench::Shortened(20000, 4000), bench::Shortened(200000, 8000)};
const bench::Target kRatioTargets[] = {
    bench::Target::AtMost("object_list_frame_cost_20000_over_2000", 1.5),
    bench::Target::AtMost("object_list_frame_cost_200000_over_2000", 1.5)};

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
BENCHMARK(BM_Frame)->Arg(kSmall)->Arg(kLarge[0])->Arg(kLarge[1])->Unit(benchmark::kMicrosecond);

void BM_FrameCostRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::unique_ptr<BenchCore> worlds[] = {MakeWorld(kSmall), MakeWorld(kLarge[0]),
                                         MakeWorld(kLarge[1])};
  Clock::duration times[3]{};
  for (auto _ : state) {
    for (int w = 0; w < 3; ++w) {
      const auto start = Clock::now();
      worlds[w]->GetGameObjectList().Update(0.016f);
      times[w] += Clock::now() - start;
    }
  }
  // A world whose active set is not the 200 objects in reach costs what it
  // costs for another reason.
  for (const auto& world : worlds) {
    if (world->GetGameObjectList().GetActiveObjects().size() != std::size_t{kActive}) {
      state.SkipWithError("a world's active set is not its 200 objects in reach");
      return;
    }
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["us_" + std::to_string(kSmall)] =
      std::chrono::duration<double, std::micro>(times[0]).count() / frames;
  for (int w = 1; w < 3; ++w) {
    const std::string size = std::to_string(kLarge[w - 1]);
    state.counters["us_" + size] =
        std::chrono::duration<double, std::micro>(times[w]).count() / frames;
    const double ratio =
        static_cast<double>(times[w].count()) / static_cast<double>(times[0].count());
    state.counters["ratio_" + size] = ratio;
    kRatioTargets[w - 1].Report(state, ratio);
  }
}
BENCHMARK(BM_FrameCostRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantorq
