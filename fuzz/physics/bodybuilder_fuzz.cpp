// Entity files give a body its shape and values, which reach Box2D (whose
// assertions end the process) through the body builders. Whatever the data,
// the checks refuse it or the builders make a body, maybe empty with a
// warning, and the world steps with it. Half the inputs reach the builders
// unchecked: they must hold on their own.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "physics/bodybuilders.h"
#include "physics/collisionlayers.h"
#include "physics/physicsworld.h"

namespace {

using namespace vantorq;
using namespace vantorq::physics;

// The input as a stream of values; zeros once it runs out.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <class T>
  T Take() {
    T value{};
    const std::size_t n = std::min(sizeof value, size_ - at_);
    if (n > 0) std::memcpy(&value, data_ + at_, n);
    at_ += n;
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The masks are read once from a table of the game's layers.
bool LoadCollisionTable() {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("vantorq_bodybuilder_fuzz_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "assets/config");
  std::ofstream(folder / "assets/config/collisiontable.csv")
      << ";Wall;Actor;ActorSensor;Npc;NpcSensor;Object\nWall;x;x;x;x;x;x\nActor;;x;x;x;x;x\n"
         "ActorSensor;;;x;x;x;x\nNpc;;;;x;x;x\nNpcSensor;;;;;x;x\nObject;;;;;;x\n";
  const auto back = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  CollisionFilters::Instance();
  std::filesystem::current_path(back);
  std::filesystem::remove_all(folder);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    logging::RemoveAllOutputs();
    return LoadCollisionTable();
  }();
  (void)ready;
  Input in(data, size);
  const auto flags = in.Take<std::uint8_t>();
  PhysicsBodySetupData setup;
  const b2BodyType types[] = {b2_staticBody, b2_kinematicBody, b2_dynamicBody};
  setup.bodyType = types[(flags >> 3) % 3];
  setup.fixedRotation = (flags & 0x20) != 0;
  setup.asSensor = (flags & 0x40) != 0;
  setup.sensorCollisionLayer =
      (flags & 0x80) != 0 ? CollisionLayers::Object : CollisionLayers::Unused;
  setup.density = in.Take<float>();
  setup.radius = in.Take<float>();
  setup.linearDamping = in.Take<float>();
  setup.angularDamping = in.Take<float>();
  setup.friction = in.Take<float>();
  setup.restitution = in.Take<float>();
  setup.gravityScale = in.Take<float>();
  // Positions come from the level, not the entity: within a level's size.
  setup.position = {static_cast<float>(in.Take<std::int16_t>()) * 4.0f,
                    static_cast<float>(in.Take<std::int16_t>()) * 4.0f};
  setup.angle = static_cast<float>(in.Take<std::int8_t>()) / 16.0f;
  const int count = in.Take<std::uint8_t>() % 12;
  for (int i = 0; i < count; ++i) {
    const float x = in.Take<float>();
    setup.shapeData.push_back({x, in.Take<float>()});
  }

  bool checked = true;
  try {
    physics::detail::ValidateCreationData(setup);
  } catch (const RuntimeError&) {
    checked = false;
  }
  if (!checked && (flags & 0x04) == 0) return 0;

  PhysicsWorld world(0.0f, -10.0f);
  b2Body* body = nullptr;
  switch (flags & 0x03) {
    case 0:
      physics::detail::BuildPolygonBody(world, &body, setup);
      break;
    case 1:
      physics::detail::BuildCircleBody(world, &body, setup);
      break;
    case 2:
      physics::detail::BuildBodyWithSensors(world, &body, setup, FixtureID::ACTOR,
                                            CollisionLayers::Actor, CollisionLayers::ActorSensor);
      break;
    default:
      physics::detail::BuildBodyWithSensors2(world, &body, setup, FixtureID::ACTOR,
                                             CollisionLayers::Actor, CollisionLayers::ActorSensor);
      break;
  }
  // Ground to fall on, then a few steps with what was built.
  PhysicsBodySetupData ground;
  ground.shapeData = {{-4096, -64}, {-4096, 0}, {4096, 0}, {4096, -64}};
  ground.fixture = FixtureID::WALL;
  ground.collisionLayer = CollisionLayers::Wall;
  b2Body* floor = nullptr;
  physics::detail::BuildPolygonBody(world, &floor, ground);
  for (int i = 0; i < 4; ++i) world.Step(1.0f / 60.0f, 8, 3);
  world.DestroyBody(body);
  world.DestroyBody(floor);
  return 0;
}
