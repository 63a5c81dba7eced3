// The robot as the game ships it on the ground of the shipped maps, as the
// maps' collision builder makes it: it gets over every ramp by walking, up
// every step of the ground by jumping, and out of the first pit with a held
// jump.

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../physics/recorder.h"
#include "game/components/movement/actormovementcomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/effects/gameeffects.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/soundevents.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "input/mapping/gameactions.h"
#include "movementtest.h"
#include "physics/physicsworld.h"
#include "scenebuilders/biotope/builder/tmxcollisionbuilder.h"
#include "shippedskeleton.h"
#include "util/tmxloader/tmxparser.h"
#include "util/tmxloader/tmxtypes.h"

namespace vantorq {
namespace {

using GA = GameAction;
constexpr float kPpm = physics::kPixelsPerMetre;

TMXObject Rect(int x, int y, int width, int height) {
  TMXObject object;
  object.type = "physics_wall";
  object.x = x;
  object.y = y;
  object.width = width;
  object.height = height;
  return object;
}

// The shipped robot on ground built by the maps' collision builder.
class ShippedRobotOnGround : public ::testing::Test {
 protected:
  ShippedRobotOnGround() {
    core.LoadDefinitions(
        test::ReadWholeFile(test::SourceDir() / "assets/config/entity/actors/robot.vscm"));
    for (const char* table : {"assets/config/weapons.toml", "assets/config/effects.toml",
                              "assets/config/progress.toml"}) {
      core.Workdir().CopyFromSource(table);
    }
    effects.ResetForTests();
    effectsystem::RegisterGameEffects(effects);
    GlobalWeapons::ResetForTests();
  }
  ~ShippedRobotOnGround() override {
    GlobalWeapons::ResetForTests();
    effects.ResetForTests();
  }

  void Build(const std::vector<TMXObject>& objects) {
    TmxCollisionBuilder builder;
    for (const TMXObject& object : objects) {
      EXPECT_NE(builder.BuildCollisionByTmxObject(core.GetPhysicsWorld(), object, 0, "ground"),
                nullptr);
    }
  }

  // The shipped robot with its feet at the point, given 1 s to settle.
  void Place(glm::vec2 feet) {
    robot = core.Create("PlayerRobot", feet);
    ASSERT_NE(robot, nullptr);
    movement = robot->GetComponent<ActorMovementComponent>();
    body = robot->GetComponent<PhysicsBodyComponent>()->body;
    ASSERT_NE(body, nullptr);
    Frames(60);
  }
  void Send(GA action) {
    SystemEvent event(SystemEventType::GameActionInput);
    event.code = static_cast<std::int32_t>(action);
    core.GetSystemEventQueue().PostSystemEvent(event);
  }
  // Aims far to one side, so that the robot walks forwards that way.
  void AimAt(float x) {
    SystemEvent event(SystemEventType::CursorPos);
    event.x = x;
    event.y = 0;
    core.GetSystemEventQueue().PostSystemEvent(event);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      core.Frame();
      core.DispatchGlobalEvents();
    }
  }
  glm::vec2 Feet() const {  // pixels
    return glm::vec2(body->GetPosition().x, body->GetPosition().y) * kPpm;
  }
  std::string MoveState() const { return movement->GetMoveContext()->GetMoveStateName(); }

  test::RecordedSound sound;
  test::TestCore core;
  const test::ShippedSkeleton skeleton{core};
  effectsystem::EffectFactory& effects = effectsystem::EffectFactory::Instance();
  GameObject* robot = nullptr;
  ActorMovementComponent* movement = nullptr;
  b2Body* body = nullptr;
};

// A ramp of a shipped map: a solid right triangle on level ground, its
// corners in pixels, y up.
struct MapRamp {
  std::string map;
  float foot;  // x of the foot, on the lower ground
  float top;   // x of the top, at the upper ground
  float base;  // y of the lower ground
  float rise;
};

std::vector<MapRamp> RampsOf(const std::filesystem::path& path, const TMXParser& map) {
  std::vector<MapRamp> ramps;
  for (const TMXObjectGroup& group : map.objectGroups) {
    for (const TMXObject& object : group.objects) {
      if (object.type != "physics_wall" || object.shape != TMXObjectShapeType::Polygon ||
          object.points.size() != 3) {
        continue;
      }
      glm::ivec2 low = object.points[0];
      glm::ivec2 high = object.points[0];
      for (const glm::ivec2& p : object.points) {
        low = glm::min(low, p);
        high = glm::max(high, p);
      }
      // Two corners on the ground: a ramp, not a corner under a ceiling.
      const int onGround = static_cast<int>(std::count_if(
          object.points.begin(), object.points.end(), [&](const auto& p) { return p.y == low.y; }));
      if (onGround != 2) continue;
      const auto peak = std::find_if(object.points.begin(), object.points.end(),
                                     [&](const auto& p) { return p.y == high.y; });
      const bool rightwards = peak->x == high.x;
      const float x0 = static_cast<float>(object.x);
      ramps.push_back({path.filename().string(),
                       x0 + static_cast<float>(rightwards ? low.x : high.x),
                       x0 + static_cast<float>(rightwards ? high.x : low.x),
                       static_cast<float>(object.y + low.y), static_cast<float>(high.y - low.y)});
    }
  }
  return ramps;
}

// A step of a shipped map's ground: where the ground, solid from the map's
// bottom, changes height between two columns.
struct MapStep {
  float edge;       // x where the height changes
  float low, high;  // y of the lower and the higher ground
  float up;         // 1 when the higher ground is to the right, else -1
};

std::vector<MapStep> StepsOf(const TMXParser& map) {
  std::vector<int> top(static_cast<std::size_t>(map.width), 0);
  for (const TMXObjectGroup& group : map.objectGroups) {
    for (const TMXObject& object : group.objects) {
      const bool solid = object.type == "physics_wall" || object.type == "physics_ground_floor";
      if (!solid || object.shape != TMXObjectShapeType::Rect || object.y != 0) continue;
      for (int column = 0; column < map.width; ++column) {
        const int middle = column * map.tileWidth + map.tileWidth / 2;
        if (middle >= object.x && middle < object.x + object.width) {
          top[column] = std::max(top[column], object.y + object.height);
        }
      }
    }
  }
  std::vector<MapStep> steps;
  for (std::size_t column = 1; column < top.size(); ++column) {
    const int before = top[column - 1];
    const int after = top[column];
    if (before == after) continue;
    steps.push_back({static_cast<float>(column * static_cast<std::size_t>(map.tileWidth)),
                     static_cast<float>(std::min(before, after)),
                     static_cast<float>(std::max(before, after)), after > before ? 1.0f : -1.0f});
  }
  return steps;
}

// Every rise of the shipped maps, in the map as the game builds its walls.
// The shipped robot walks down every ramp from the upper ground, and up it
// from its foot onto the upper ground, by walking alone. It climbs every step
// of the ground with a held jump, and a double jump where the step is higher
// than a held jump clears. The maps' outer walls, higher than both jumps
// together, are no steps.
TEST_F(ShippedRobotOnGround, CrossesEveryRiseOfTheShippedMaps) {
  // A held jump rises 192 px, a double jump 96 px more; the feet clear an
  // edge with 16 px to spare.
  constexpr float kHeldJumpClears = 176.0f;
  constexpr float kDoubleJumpClears = 272.0f;
  std::vector<std::filesystem::path> maps;
  for (const auto& entry : std::filesystem::directory_iterator(test::SourceDir() / "assets/maps")) {
    if (entry.path().extension() == ".tmx") maps.push_back(entry.path());
  }
  std::sort(maps.begin(), maps.end());
  int ramped = 0;
  int climbed = 0;
  for (const std::filesystem::path& path : maps) {
    const TMXParser map(path);
    const std::vector<MapRamp> ramps = RampsOf(path, map);
    std::vector<MapStep> steps = StepsOf(map);
    // The ground under a ramp ends at its top: that is the ramp's rise.
    steps.erase(std::remove_if(steps.begin(), steps.end(),
                               [&](const MapStep& step) {
                                 return step.high - step.low > kDoubleJumpClears ||
                                        std::any_of(ramps.begin(), ramps.end(), [&](const auto& r) {
                                          return std::fabs(r.top - step.edge) < 1.0f;
                                        });
                               }),
                steps.end());
    if (ramps.empty() && steps.empty()) continue;
    std::vector<b2Body*> walls;
    TmxCollisionBuilder builder;
    for (const TMXObjectGroup& group : map.objectGroups) {
      for (const TMXObject& object : group.objects) {
        if (object.type != "physics_wall" && object.type != "physics_ground_floor") continue;
        b2Body* wall =
            builder.BuildCollisionByTmxObject(core.GetPhysicsWorld(), object, 0, "ground");
        if (wall != nullptr) walls.push_back(wall);
      }
    }
    // Walks the way, until the feet are 24 px beyond x, for at most 5 s;
    // jumps at the start and again after `doubleJumpAfter` frames when set.
    const auto walk = [&](float direction, float x, bool jump, int doubleJumpAfter) {
      AimAt(direction * 50000.0f);
      Send(direction > 0 ? GA::MOVE_RIGHT_START : GA::MOVE_LEFT_START);
      if (jump) Send(GA::JUMP);
      for (int frame = 0; frame < 300 && (Feet().x - x) * direction < 24.0f; ++frame) {
        if (frame == doubleJumpAfter) Send(GA::JUMP);
        Frames(1);
      }
      if (jump) Send(GA::JUMP_STOP);
      Send(direction > 0 ? GA::MOVE_RIGHT_STOP : GA::MOVE_LEFT_STOP);
      Frames(60);
    };
    const auto done = [&] {
      core.Remove(robot);
      Frames(1);
    };
    for (const MapRamp& ramp : ramps) {
      SCOPED_TRACE(ramp.map + " ramp at " + std::to_string(static_cast<int>(ramp.foot)));
      const float up = ramp.top > ramp.foot ? 1.0f : -1.0f;
      // Down from the upper ground, past the foot (onto lower ground beyond,
      // where a map has a drop there).
      Place({ramp.top + up * 150.0f, ramp.base + ramp.rise + 2.0f});
      ASSERT_EQ(MoveState(), "idle");
      walk(-up, ramp.foot, false, -1);
      EXPECT_GE((ramp.foot - Feet().x) * up, 0.0f) << "down: " << Feet().x;
      EXPECT_LE(Feet().y, ramp.base + 4.0f) << "down";
      done();
      // Up from the lower ground at the foot onto the upper ground.
      Place({ramp.foot - up * 32.0f, ramp.base + 2.0f});
      ASSERT_EQ(MoveState(), "idle");
      walk(up, ramp.top, false, -1);
      EXPECT_GE((Feet().x - ramp.top) * up, 0.0f) << "up: " << Feet().x;
      EXPECT_NEAR(Feet().y, ramp.base + ramp.rise, 4.0f) << "up";
      done();
      ++ramped;
    }
    for (const MapStep& step : steps) {
      SCOPED_TRACE(path.filename().string() + " step at " +
                   std::to_string(static_cast<int>(step.edge)) + " rising " +
                   std::to_string(static_cast<int>(step.high - step.low)));
      Place({step.edge - step.up * 40.0f, step.low + 2.0f});
      ASSERT_EQ(MoveState(), "idle");
      walk(step.up, step.edge, true, step.high - step.low > kHeldJumpClears ? 18 : -1);
      EXPECT_GE((Feet().x - step.edge) * step.up, 24.0f) << Feet().x;
      EXPECT_NEAR(Feet().y, step.high, 4.0f);
      done();
      ++climbed;
    }
    for (b2Body* wall : walls) core.GetPhysicsWorld().DestroyBody(wall);
  }
  EXPECT_GT(ramped, 0);
  EXPECT_GT(climbed, 0);
}

// The first pit of the first map, as the shipped map builds it, against the
// shipped robot's jumps: a tap of the jump key (a tenth of a second) and a
// held one. Every wall on the way out is lower than a held jump, so no
// double jump is needed; a tap climbs onto the first step but not out, and a
// sign before the pit tells the player to hold the key.
TEST_F(ShippedRobotOnGround, TheFirstPitTeachesTheHeldJump) {
  Build({Rect(-3000, -256, 6000, 256)});
  const auto peak = [this](int heldFrames) {
    Place({0.0f, 2.0f});
    const float ground = Feet().y;
    Send(GA::JUMP);
    float top = ground;
    for (int frame = 0; frame < 90; ++frame) {
      if (frame == heldFrames) Send(GA::JUMP_STOP);
      Frames(1);
      top = std::max(top, Feet().y);
    }
    core.Remove(robot);
    Frames(1);
    return top - ground;
  };
  const float tap = peak(6);
  const float held = peak(90);
  EXPECT_GT(held, tap + 64.0f);

  const TMXParser map(test::SourceDir() / "assets/maps/start.tmx");
  // The ground's top in each column: the highest solid rectangle there.
  std::vector<int> top(static_cast<std::size_t>(map.width), 0);
  float sign = -1.0f;
  for (const TMXObjectGroup& group : map.objectGroups) {
    for (const TMXObject& object : group.objects) {
      if (object.type == "SignJump") sign = static_cast<float>(object.x);
      const bool solid = object.type == "physics_wall" || object.type == "physics_ground_floor";
      if (!solid || object.shape != TMXObjectShapeType::Rect) continue;
      for (int column = 0; column < map.width; ++column) {
        const int middle = column * map.tileWidth + map.tileWidth / 2;
        if (middle >= object.x && middle < object.x + object.width) {
          top[column] = std::max(top[column], object.y + object.height);
        }
      }
    }
  }
  // The pit: the first columns down at the world's floor.
  const int floor = *std::min_element(top.begin(), top.end());
  const auto first = std::find(top.begin(), top.end(), floor);
  const auto last = std::find_if(first, top.end(), [floor](int t) { return t != floor; });
  ASSERT_NE(last, top.end());
  // The rises climbing out on each side, from the pit's floor up to where
  // the ground stops rising.
  std::vector<int> rises;
  for (auto it = first; it != top.begin() && *(it - 1) > *it; --it)
    rises.push_back(*(it - 1) - *it);
  const std::size_t left = rises.size();
  for (auto it = last - 1; it + 1 != top.end() && *(it + 1) > *it; ++it) {
    rises.push_back(*(it + 1) - *it);
  }
  ASSERT_GT(left, 0u);
  ASSERT_GT(rises.size(), left);
  // Feet over the edge with room to spare: the robot's cut corners are 12 px.
  constexpr float kClearance = 16.0f;
  for (const int rise : rises) EXPECT_LE(static_cast<float>(rise) + kClearance, held) << rise;
  EXPECT_LE(static_cast<float>(rises.front()) + kClearance, tap);
  EXPECT_GT(static_cast<float>(*std::max_element(rises.begin(), rises.end())), tap);
  // The sign stands on the ground before the pit, in the view from it.
  const float pit = static_cast<float>((first - top.begin()) * map.tileWidth);
  EXPECT_LT(sign, pit);
  EXPECT_GT(sign, pit - 400.0f);
}

}  // namespace
}  // namespace vantorq
