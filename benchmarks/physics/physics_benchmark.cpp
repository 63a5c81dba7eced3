// 500 dynamic bodies falling into a room of walls, 60 frames at 1/60 s: the
// game's way (a body component and a contact handler per object, the contact
// listener routing every contact into queued events, the object list's
// update) against the same bodies stepped in a bare Box2D world without a
// listener. Both run in turn within one run; the counter "ratio" is the
// game's cost over the bare world's (target: at most 1.15). Run from the
// repository's root: the collision table is read from assets/config.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "benchmarktargets.h"
#include "game/gameobject/gameobjectlist.h"
#include "headlesscore.h"
#include "physics/bodybuilders.h"
#include "physics/physicsworld.h"
#include "shortrun.h"

namespace vantorq {
namespace {

constexpr int kBodies = 500;
constexpr int kFrames = 60;
constexpr float kDt = 1.0f / 60.0f;
const auto kRatioTarget = bench::Target::AtMost("physics_frame_ratio", 1.15);

using BenchCore = bench::HeadlessCore;

glm::vec2 Slot(int i) { return {-600.0f + 40.0f * static_cast<float>(i % 30), 40.0f * (i / 30)}; }

void AddRoom(physics::PhysicsWorld& world) {
  const glm::vec4 walls[] = {{-700, -60, 1400, 40},  // floor
                             {-700, 900, 1400, 40},  // ceiling
                             {-700, -60, 40, 1000},  // left
                             {660, -60, 40, 1000}};  // right
  for (const glm::vec4& w : walls) bench::AddWall(world, w);
}

physics::PhysicsBodySetupData ActorSetup(glm::vec2 position) {
  physics::PhysicsBodySetupData data;
  data.position = position;
  data.shapeData = {{0, 0}, {0, 24}, {24, 24}, {24, 0}};
  data.bodyType = b2_dynamicBody;
  data.friction = 0.2f;
  return data;
}

std::unique_ptr<BenchCore> MakeGame() {
  auto core = std::make_unique<BenchCore>();
  AddRoom(core->GetPhysicsWorld());
  const PropertyMap body = bench::BodyProperties("Actor", "<(0, 0), (0, 24), (24, 24), (24, 0)>",
                                                 "ACTOR", "Actor", /*gravityScale=*/"1",
                                                 /*friction=*/"0.2");
  const std::vector<std::pair<std::string, PropertyMap>> crate = {{"@PhysicsBodyComponent", body},
                                                                  {"@PhysicsContactHandler", {}}};
  for (int i = 0; i < kBodies; ++i) core->Spawn(crate, Slot(i));
  core->GetGameObjectList().HandleObjectChanges();
  return core;
}

std::unique_ptr<physics::PhysicsWorld> MakeBare() {
  auto world = std::make_unique<physics::PhysicsWorld>(0.0f, -43.0f);
  world->GetWorld().SetContactListener(nullptr);
  AddRoom(*world);
  for (int i = 0; i < kBodies; ++i) {
    b2Body* body = nullptr;
    physics::detail::BuildBodyWithSensors(*world, &body, ActorSetup(Slot(i)), FixtureID::ACTOR,
                                          CollisionLayers::Actor, CollisionLayers::ActorSensor);
  }
  return world;
}

void BM_GameVersusBareWorld(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration gameTime{}, bareTime{};
  for (auto _ : state) {
    state.PauseTiming();
    auto game = MakeGame();
    auto bare = MakeBare();
    state.ResumeTiming();
    auto t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) bare->Step(kDt, 8, 3);
    auto t1 = Clock::now();
    for (int f = 0; f < kFrames; ++f) game->Frame(kDt);
    auto t2 = Clock::now();
    bareTime += t1 - t0;
    gameTime += t2 - t1;
    state.PauseTiming();
    game.reset();
    bare.reset();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  const double ratio =
      static_cast<double>(gameTime.count()) / static_cast<double>(bareTime.count());
  // 60 frames of 500 bodies, the game's way and the bare world's.
  state.counters["game_ms"] = std::chrono::duration<double, std::milli>(gameTime).count() / runs;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() / runs;
  state.counters["ratio"] = ratio;
  kRatioTarget.Report(state, ratio);
}
BENCHMARK(BM_GameVersusBareWorld)->Unit(benchmark::kMillisecond)->MinTime(bench::MinTime(3.0));

}  // namespace
}  // namespace vantorq
