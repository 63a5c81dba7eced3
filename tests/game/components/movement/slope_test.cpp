// The robot as the game ships it on ramps as the maps' collision builder
// makes them: it walks up and down them at its walking speed, stands on them
// without sliding and jumps from them.

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// A hill in pixels, y up: level ground up to x = 0, a ramp `run` wide rising
// `rise`, a plateau 512 wide, the same ramp down, and level ground again. The
// ground runs under the ramps, as in the shipped maps.
struct Ramp {
  std::string name;
  int run;
  int rise;
  float Plateau() const { return static_cast<float>(run) + 512.0f; }  // the far ramp's foot
};

void PrintTo(const Ramp& ramp, std::ostream* os) { *os << ramp.name; }

TMXObject Rect(int x, int y, int width, int height) {
  TMXObject object;
  object.type = "physics_wall";
  object.x = x;
  object.y = y;
  object.width = width;
  object.height = height;
  return object;
}

TMXObject Triangle(int x, std::vector<glm::ivec2> clockwise) {
  TMXObject object;
  object.type = "physics_wall";
  object.x = x;
  object.shape = TMXObjectShapeType::Polygon;
  object.points = std::move(clockwise);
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

class RobotOnRamp : public ShippedRobotOnGround, public ::testing::WithParamInterface<Ramp> {
 protected:
  RobotOnRamp() {
    const Ramp& ramp = GetParam();
    const int far = ramp.run + 512;
    Build({Rect(-3000, -256, 3000 + ramp.run, 256),
           Triangle(0, {{0, 0}, {ramp.run, ramp.rise}, {ramp.run, 0}}),
           Rect(ramp.run, -256, 512, 256 + ramp.rise),
           Triangle(far, {{0, 0}, {0, ramp.rise}, {ramp.run, 0}}), Rect(far, -256, 3000, 256)});
  }
  // The ramp's height at x over the near ramp's foot (pixels).
  float RampHeight(float x) const {
    const Ramp& ramp = GetParam();
    return x * static_cast<float>(ramp.rise) / static_cast<float>(ramp.run);
  }
};

// One walk over a ramp: where the robot starts, which way it walks, and which
// ramp it crosses.
struct Walk {
  const char* name;
  bool startOnPlateau;
  int direction;  // -1 left, 1 right
  bool farRamp;   // the ramp beyond the plateau, else the near one
  bool uphill;
};

TEST_P(RobotOnRamp, WalksUpAndDownAtWalkingSpeed) {
  const Ramp& ramp = GetParam();
  const float run = static_cast<float>(ramp.run);
  const float rise = static_cast<float>(ramp.rise);
  const float far = ramp.Plateau();
  const Walk walks[] = {{"up_rightwards", false, 1, false, true},
                        {"down_rightwards", true, 1, true, false},
                        {"up_leftwards", false, -1, true, true},
                        {"down_leftwards", true, -1, false, false}};
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    glm::vec2 start;
    if (walk.startOnPlateau) {
      start = {walk.direction > 0 ? far - 150.0f : run + 150.0f, rise + 2.0f};
    } else {
      start = {walk.direction > 0 ? -150.0f : far + run + 150.0f, 2.0f};
    }
    const float rampStart = walk.farRamp ? far : 0.0f;
    Place(start);
    ASSERT_EQ(MoveState(), "idle");
    const float walkingSpeed = movement->GetData().current.moveSpeed;
    AimAt(walk.direction * 5000.0f);
    Send(walk.direction > 0 ? GA::MOVE_RIGHT_START : GA::MOVE_LEFT_START);
    // Along the middle half of the ramp: on the ground at the walking speed,
    // along the ramp, the way it walks; then over it, onto the plateau after
    // walking up, onto the level ground after walking down.
    const auto past = [&] {
      return walk.direction > 0 ? Feet().x > rampStart + run + 24.0f : Feet().x < rampStart - 24.0f;
    };
    int sampled = 0;
    for (int frame = 0; frame < 240 && !past(); ++frame) {
      Frames(1);
      const float x = Feet().x - rampStart;
      if (x < 0.25f * run || x > 0.75f * run) continue;
      ++sampled;
      const b2Vec2 v = body->GetLinearVelocity();
      EXPECT_EQ(MoveState(), walk.direction > 0 ? "move_right" : "move_left") << "frame " << frame;
      EXPECT_NEAR(v.Length(), walkingSpeed, 0.15f) << "frame " << frame;
      EXPECT_NEAR(std::atan2(std::fabs(v.y), std::fabs(v.x)), std::atan2(rise, run), 0.03f)
          << "frame " << frame;
      EXPECT_EQ(v.x > 0.0f, walk.direction > 0) << "frame " << frame;
      EXPECT_EQ(v.y > 0.0f, walk.uphill) << "frame " << frame;
    }
    EXPECT_GE(sampled, 5);
    EXPECT_TRUE(past()) << Feet().x;
    EXPECT_NEAR(Feet().y, walk.uphill ? rise : 0.0f, 3.0f);
    Send(walk.direction > 0 ? GA::MOVE_RIGHT_STOP : GA::MOVE_LEFT_STOP);
    core.Remove(robot);
    Frames(1);
  }
}

TEST_P(RobotOnRamp, StandsStillFiveSeconds) {
  const float x = 0.5f * static_cast<float>(GetParam().run);
  Place({x, RampHeight(x) + 8.0f});
  const glm::vec2 settled = Feet();
  // On the ramp, not slid down to its foot.
  EXPECT_GT(settled.y, 0.25f * static_cast<float>(GetParam().rise));
  Frames(300);
  EXPECT_EQ(MoveState(), "idle");
  EXPECT_NEAR(Feet().x, settled.x, 1.0f);
  EXPECT_NEAR(Feet().y, settled.y, 1.0f);
  // After a walk, too: the robot stops where it is let go.
  AimAt(5000.0f);
  Send(GA::MOVE_RIGHT_START);
  Frames(6);
  Send(GA::MOVE_RIGHT_STOP);
  Frames(60);
  const glm::vec2 stopped = Feet();
  EXPECT_GT(stopped.x, settled.x);
  Frames(300);
  EXPECT_EQ(MoveState(), "idle");
  EXPECT_NEAR(Feet().x, stopped.x, 1.0f);
  EXPECT_NEAR(Feet().y, stopped.y, 1.0f);
}

TEST_P(RobotOnRamp, JumpsFromIt) {
  const float x = 0.5f * static_cast<float>(GetParam().run);
  Place({x, RampHeight(x) + 8.0f});
  const glm::vec2 settled = Feet();
  EXPECT_GT(settled.y, 0.25f * static_cast<float>(GetParam().rise));
  test::EventRecorder<WWisePlayEvent> sounds(robot);
  Send(GA::JUMP);
  float peak = settled.y;
  for (int frame = 0; frame < 150; ++frame) {
    Frames(1);
    peak = std::max(peak, Feet().y);
  }
  // A full jump: 3 m from where it stood, straight up, and back down on the
  // ramp where it stood (the step that meets the ramp moves it along it by a
  // pixel or two; the slide the solver makes of the fall is not kept).
  EXPECT_NEAR((peak - settled.y) / kPpm, 3.0f, 0.15f);
  EXPECT_NEAR(Feet().x, settled.x, 3.0f);
  EXPECT_NEAR(Feet().y - settled.y, RampHeight(Feet().x) - RampHeight(settled.x), 4.0f);
  EXPECT_EQ(MoveState(), "idle");
  EXPECT_EQ(movement->GetMoveContext()->GetJumpStateName(), "default");
  // Landed as on level ground: no wall slide on the way.
  EXPECT_EQ(
      std::count_if(sounds.events.begin(), sounds.events.end(),
                    [](const WWisePlayEvent& e) { return e.eventId == actor::sound::kSlideStart; }),
      0);
}

// The shipped ramps rise 45 degrees; a gentler one for good measure.
INSTANTIATE_TEST_SUITE_P(Ramps, RobotOnRamp,
                         ::testing::Values(Ramp{"shipped_45_degrees", 192, 192},
                                           Ramp{"gentle_30_degrees", 336, 194}),
                         [](const ::testing::TestParamInfo<Ramp>& info) {
                           return info.param.name;
                         });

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
