// 500 pickups in the player's reach, each with its body (a coin's circle on
// the pickup layers) and its magnet, all captured and flying to the player.
// A pickup that arrives is put back where it started, out of the timing, as
// if it had been collected and another had come into reach, so that 500 keep
// flying.
//
// Target: the magnetised pickups' own work in a frame, the object list's
// update (the bodies' transforms, the magnets' timers, their capture checks
// every 0.2 s and the velocity each sets), at most 0.5 ms. The world's step
// for the same bodies is reported beside it (step_ms): it is Box2D's pair
// search among the crowd closing in on the player, not the magnets'. Run
// from the repository's root: the collision table is read from assets/config.

#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "benchmarktargets.h"
#include "game/components/functions/pickupmagnetcomponent.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"
#include "headlesscore.h"
#include "physics/physicsworld.h"
#include "shortrun.h"

namespace vantorq {
namespace {

constexpr int kPickups = 500;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kReach = 400.0f;  // pixels, the magnets' capture radius
constexpr glm::vec2 kPlayer{0.0f, 0.0f};
constexpr glm::vec2 kAim{24.0f, 56.0f};  // the magnets' target offset
constexpr double kWantMs = 0.5;

PropertyMap CoinBody() {
  PropertyMap body = bench::BodyProperties("CircleBody", "<>", "MONEY", "Object");
  const PropertyMap coin = {{"radius", "8"},
                            {"sensorFixture", "MONEY_SENSOR"},
                            {"sensorCollisionLayer", "ObjectSensor"},
                            {"fixedRotation", "false"}};
  for (const auto& [key, value] : coin) body.insert_or_assign(key, value);
  return body;
}

PropertyMap Magnet() {
  return {{"magneticDistance", std::to_string(kReach)},
          {"startSpeed", "2"},
          {"maxSpeed", "12"},
          {"maxSpeedReachTime", "0.5"},
          {"activationDelay", "0"},
          {"targetOffset", "(24, 56)"},
          {"scaleDistanceWithProgress", "false"}};
}

const auto kMagnet500FrameMsTarget = bench::Target::AtMost("magnet_500_frame_ms", kWantMs);
void BM_MagnetisedPickupsFrame(benchmark::State& state) {
  bench::HeadlessCore core;
  GameObject* player = core.Spawn({}, kPlayer, rendering::DrawLayer::Actor);
  const std::vector<std::pair<std::string, PropertyMap>> pickup = {
      {"@PhysicsBodyComponent", CoinBody()}, {"@PickupMagnetComponent", Magnet()}};
  // A disc of pickups around the player, all within reach (and without a
  // floor: they do not fall far before they are captured).
  std::vector<glm::vec2> starts;
  for (int i = 0; i < kPickups; ++i) {
    const float angle = 2.39996f * static_cast<float>(i);  // the golden angle
    const float radius =
        (kReach - 100.0f) * std::sqrt((static_cast<float>(i) + 0.5f) / kPickups) + 40.0f;
    starts.push_back(kAim + radius * glm::vec2(std::cos(angle), std::sin(angle)));
    core.Spawn(pickup, starts.back(), rendering::DrawLayer::Loot);
  }
  core.GetGameObjectList().HandleObjectChanges();
  GlobalObjectRegistry::Get().player.Watch(player);
  std::vector<PickupMagnetComponent*> magnets;
  for (const auto& object : core.GetGameObjectList().GetObjects()) {
    if (auto* magnet = object->GetComponent<PickupMagnetComponent>()) magnets.push_back(magnet);
  }
  // The first capture check comes 0.2 s after creation.
  for (int i = 0; i < 15; ++i) core.Frame(kFrameTime);
  const auto captured =
      std::count_if(magnets.begin(), magnets.end(),
                    [](const PickupMagnetComponent* m) { return bool(m->target); });
  if (captured != kPickups) {
    GlobalObjectRegistry::Get().player.Reset();
    state.SkipWithError("not every pickup was captured");
    return;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration elapsed{};
  Clock::duration stepped{};
  int arrivals = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    core.GetPhysicsWorld().Step(kFrameTime, 8, 3);
    const auto mid = Clock::now();
    core.GetGameObjectList().Update(kFrameTime);
    elapsed += Clock::now() - mid;
    stepped += mid - start;
    for (std::size_t i = 0; i < magnets.size(); ++i) {
      b2Body* body = magnets[i]->body;
      const b2Vec2 at = body->GetPosition();
      const glm::vec2 d = glm::vec2(at.x, at.y) * physics::kPixelsPerMetre - kAim;
      if (d.x * d.x + d.y * d.y > 24.0f * 24.0f) continue;
      ++arrivals;
      const glm::vec2 back = starts[i] / physics::kPixelsPerMetre;
      body->SetTransform(b2Vec2(back.x, back.y), body->GetAngle());
    }
  }
  float flying = 0.0f;
  for (const PickupMagnetComponent* magnet : magnets) {
    flying += magnet->target && magnet->body->GetLinearVelocity().Length() > 1.0f ? 1.0f : 0.0f;
  }
  GlobalObjectRegistry::Get().player.Reset();
  const double frames =
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  auto perFrameMs = [frames](Clock::duration total) {
    return std::chrono::duration<double, std::milli>(total).count() / frames;
  };
  state.counters["flying"] = flying;
  state.counters["arrivals_per_frame"] = static_cast<double>(arrivals) / frames;
  state.counters["step_ms"] = perFrameMs(stepped);
  kMagnet500FrameMsTarget.Report(state, perFrameMs(elapsed));
}
BENCHMARK(BM_MagnetisedPickupsFrame)->Unit(benchmark::kMicrosecond)->MinTime(bench::MinTime(2.0));

}  // namespace
}  // namespace vantorq
