// Jump pads and homing on the headless game with real Box2D bodies: which
// contacts kick and how hard, and the homing turn and speed limits.

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/components/physics/kickhomingcomponents.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"
#include "recorder.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::EventRecorder;

PropertyMap Pad(const std::string& direction, const std::string& fixtures, bool away = false,
                const std::string& effect = "[]") {
  return {{"pushDirection", direction},
          {"pushStrength", "10"},
          {"pushAwayFromObject", away ? "true" : "false"},
          {"affectedFixtureIds", fixtures},
          {"activateEffect", effect},
          {"forceKick", "true"},
          {"resetVelocity", "true"}};
}

class Kicks : public ::testing::Test {
 protected:
  Kicks() { core.LoadDefinitions("[Puff] (updateGroup=Always)\n"); }
  void Touch(GameObject* pad, GameObject* other, FixtureID fixture) {
    BeginContactEvent event;
    event.otherObject = ContactObject(other);
    event.otherFixture = fixture;
    pad->PostEvent(event);
  }
  test::TestCore core;
};

TEST_F(Kicks, FixedDirectionKicksOnlyTheListedFixtures) {
  GameObject* robot = core.Spawn("robot", {});
  EventRecorder<ApplyPhysicsKickEvent> kicks(robot);
  struct Case {
    const char* direction;
    const char* fixtures;
    FixtureID touching;
    std::vector<glm::vec2> expected;
  };
  const Case cases[] = {
      {"(3, 4)", "<ACTOR>", FixtureID::ACTOR, {{6, 8}}},
      {"(3, 4)", "<ACTOR>", FixtureID::SENSOR_BOTTOM, {}},
      {"(0, 2)", "<NPC, ACTOR>", FixtureID::NPC, {{0, 10}}},
      {"(3, 4)", "<>", FixtureID::ACTOR, {}},
      // A direction of no length kicks nothing (and says so once).
      {"(0, 0)", "<ACTOR>", FixtureID::ACTOR, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + " " + c.fixtures);
    kicks.events.clear();
    test::LogCapture log;
    GameObject* pad =
        core.Spawn("pad", {{"@ApplyKickOnContactComponent", Pad(c.direction, c.fixtures)}});
    Touch(pad, robot, c.touching);
    ASSERT_EQ(kicks.events.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(kicks.events[i].kick.x, c.expected[i].x, 1e-5f);
      EXPECT_NEAR(kicks.events[i].kick.y, c.expected[i].y, 1e-5f);
      EXPECT_TRUE(kicks.events[i].force && kicks.events[i].resetVelocity);
    }
    EXPECT_EQ(log.Count("'pad' has a pushDirection of no length"),
              c.direction == std::string("(0, 0)") ? 1u : 0u);
  }
}

// Every contact that counts creates the effect at the world origin, also when
// it kicked nothing.
TEST_F(Kicks, AwayFromThePadAndTheEffectAtTheWorldOrigin) {
  PropertyMap body = test::fixtures::ActorBody({64, 64});
  // The body's centre lies 100 px right of the pad: (132, 332) against (32, 332).
  GameObject* robot = core.Spawn("robot", {{"@PhysicsBodyComponent", body}}, {100, 300});
  GameObject* bare = core.Spawn("bare", {}, {0, 0});
  GameObject* pad = core.Spawn(
      "pad", {{"@ApplyKickOnContactComponent", Pad("(0, 1)", "<ACTOR>", true, "[Puff]")}},
      {32, 332});
  Touch(pad, robot, FixtureID::ACTOR);
  const b2Vec2 v = robot->GetComponent<PhysicsBodyComponent>()->GetBody()->GetLinearVelocity();
  EXPECT_GT(v.x, 0.0f);
  EXPECT_NEAR(v.y, 0.0f, 1e-4f);
  // No body: no kick, the effect all the same; nor does a direction of no
  // length kick.
  Touch(pad, bare, FixtureID::ACTOR);
  GameObject* still = core.Spawn(
      "still", {{"@ApplyKickOnContactComponent", Pad("(0, 0)", "<ACTOR>", false, "[Puff]")}},
      {32, 332});
  Touch(still, bare, FixtureID::ACTOR);
  core.Frame();
  std::vector<glm::vec2> puffs;
  for (const auto& object : core.GetGameObjectList().GetObjects()) {
    if (object->GetType() == "Puff") puffs.push_back(object->GetTransform()->GetPosition());
  }
  EXPECT_EQ(puffs, (std::vector<glm::vec2>{{0, 0}, {0, 0}, {0, 0}}));
}

TEST_F(Kicks, AJumpPadThrowsTheRobotUpInTheWorld) {
  core.AddWall({{-500, -20}, {500, 0}});
  PropertyMap padBody = test::fixtures::Body("PolygonBody", "b2_staticBody",
                                             test::fixtures::Box({128, 16}), "JUMPER", "Object");
  core.Spawn("pad",
             {{"@PhysicsBodyComponent", padBody},
              {"@PhysicsContactHandler", {}},
              {"@ApplyKickOnContactComponent", Pad("(0, 1)", "<ACTOR>")}},
             {-64, 0});
  GameObject* robot = core.Spawn("robot",
                                 {{"@PhysicsBodyComponent", test::fixtures::ActorBody({32, 32})},
                                  {"@PhysicsContactHandler", {}}},
                                 {-16, 40});
  float highest = 0.0f;
  for (int i = 0; i < 120; ++i) {
    core.Frame();
    highest = std::max(highest, robot->GetTransform()->GetPosition().y);
  }
  // Kicked to rise about 10 m (640 px) above where it touched.
  EXPECT_GT(highest, 400.0f);
}

// --- homing -------------------------------------------------------------------------

TEST(HomingTurn, StepsAreLimitedAndLandOnTheDirection) {
  constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
  struct Case {
    float from, to, maxTurn, expected;
  };
  const Case cases[] = {
      {0.0f, kQuarter, 0.2f, 0.2f}, {0.0f, -kQuarter, 0.2f, -0.2f},
      {0.0f, 0.15f, 0.2f, 0.15f},   {1.0f, 1.0005f, 0.0f, 1.0005f},  // snaps
      {3.0f, -3.0f, 0.1f, 3.1f},  // the short way, across the half turn
      {0.0f, kQuarter, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(HomingComponent::TurnTowards(c.from, c.to, c.maxTurn), c.expected)
        << c.from << " -> " << c.to;
  }
}

PropertyMap Homing(const std::string& fixture = "ACTOR") {
  return {
      {"extrapolateTarget", "false"}, {"maxAngularSpeed", "2"}, {"acceleration", "4"},
      {"initialSpeed", "2"},          {"maxSpeed", "5"},        {"targetSearchFixture", fixture}};
}

class HomingMissile : public ::testing::Test {
 protected:
  HomingMissile() {
    robot = core.Spawn("robot", {}, {0, 1000});
    GlobalObjectRegistry::Get().player.Watch(robot);
  }
  ~HomingMissile() override { GlobalObjectRegistry::Get().player.Reset(); }
  test::TestCore core;
  GameObject* robot = nullptr;
};

TEST_F(HomingMissile, AMissileWithoutABodyTurnsAndSpeedsUpToItsLimit) {
  GameObject* missile = core.Spawn("missile", {{"@HomingComponent", Homing()}}, {0, 0});
  auto* homing = missile->GetComponent<HomingComponent>();
  rendering::Transform* transform = missile->GetTransform();
  const float speeds[] = {4.0f, 5.0f, 5.0f};
  for (float expected : speeds) {
    const glm::vec2 before = transform->GetPosition();
    homing->Update(0.5f);
    EXPECT_FLOAT_EQ(homing->speed, expected);
    // One second's turn at most per step of 0.5 s: 1 radian.
    const float angle = transform->GetAngle();
    EXPECT_NEAR(glm::distance(before, transform->GetPosition()), expected * 64.0f * 0.5f, 1e-2f);
    EXPECT_NEAR(transform->GetPosition().x - before.x, std::cos(angle) * expected * 32.0f, 1e-2f);
  }
  // Turned a quarter turn towards the robot straight above, not past it.
  EXPECT_NEAR(transform->GetAngle(), std::numbers::pi_v<float> / 2.0f, 0.2f);
  // Without its target it flies on straight.
  core.Remove(robot);
  core.Frames(2);
  const float angle = transform->GetAngle();
  homing->Update(0.5f);
  EXPECT_FLOAT_EQ(transform->GetAngle(), angle);
}

TEST_F(HomingMissile, ABodySteersByVelocityAndSlowsToZeroAtMost) {
  PropertyMap body = test::fixtures::Body("PolygonBody", "b2_dynamicBody",
                                          test::fixtures::Box({16, 8}), "NPC_BULLET", "NpcBullet");
  body["gravityScale"] = "0";
  body["fixedRotation"] = "false";
  PropertyMap slowing = Homing();
  slowing["acceleration"] = "-3";
  GameObject* missile = core.Spawn(
      "missile", {{"@PhysicsBodyComponent", body}, {"@HomingComponent", slowing}}, {0, 0});
  auto* homing = missile->GetComponent<HomingComponent>();
  b2Body* b = missile->GetComponent<PhysicsBodyComponent>()->GetBody();
  homing->Update(0.1f);
  EXPECT_FLOAT_EQ(b->GetAngle(), 0.2f);
  EXPECT_NEAR(b->GetLinearVelocity().x, 1.7f * std::cos(0.2f), 1e-5f);
  EXPECT_NEAR(b->GetLinearVelocity().y, 1.7f * std::sin(0.2f), 1e-5f);
  homing->Update(1.0f);
  EXPECT_FLOAT_EQ(homing->speed, 0.0f);
  // Another kind of target is not followed.
  test::LogCapture log;
  core.Spawn("blind", {{"@HomingComponent", Homing("NPC")}});
  EXPECT_TRUE(log.Contains("only actor targeting is currently implemented"));
}

// The speed is taken only when it is above 0: one that is no number (an
// acceleration that is none) counts as 0, and the missile stays where it is.
TEST_F(HomingMissile, ASpeedThatIsNoNumberCountsAsZero) {
  PropertyMap odd = Homing();
  odd["acceleration"] = "nan";
  GameObject* missile = core.Spawn("missile", {{"@HomingComponent", odd}}, {0, 0});
  auto* homing = missile->GetComponent<HomingComponent>();
  homing->Update(0.5f);
  EXPECT_EQ(homing->speed, 0.0f);
  EXPECT_EQ(missile->GetTransform()->GetPosition(), glm::vec2(0.0f, 0.0f));
}

}  // namespace
}  // namespace vantorq
