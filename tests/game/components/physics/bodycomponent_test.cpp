#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "physics/collisionlayers.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::TestCore;
namespace fixtures = test::fixtures;

PhysicsBodyComponent* SpawnBody(TestCore& core, PropertyMap properties, glm::vec2 position = {},
                                float angle = 0.0f) {
  GameObject* object =
      core.Spawn("body", {{"@PhysicsBodyComponent", std::move(properties)}}, position, angle);
  return object->GetComponent<PhysicsBodyComponent>();
}

struct KickCase {
  const char* name;
  float kickTimeout;
  float gravityScale;
  bool force;
  float secondKickAfter;  // seconds; < 0: no second kick
  float expectedVy;       // after the (last) kick, before any step
};

class Kick : public ::testing::TestWithParam<KickCase> {};

TEST_P(Kick, TimeoutAndSpeedFromTheBodysGravity) {
  const KickCase& c = GetParam();
  TestCore core;
  PropertyMap properties = fixtures::ActorBody();
  properties["kickTimeout"] = std::to_string(c.kickTimeout);
  properties["gravityScale"] = std::to_string(c.gravityScale);
  PhysicsBodyComponent* body = SpawnBody(core, properties);
  ApplyPhysicsKickEvent kick;
  kick.kick = {0, 1};
  kick.resetVelocity = true;
  kick.force = c.force;
  body->GetGameObject()->PostEvent(kick);
  if (c.secondKickAfter >= 0) {
    body->Update(c.secondKickAfter);
    body->body->SetLinearVelocity(b2Vec2(0, 0));
    kick.resetVelocity = false;
    body->GetGameObject()->PostEvent(kick);
  }
  EXPECT_NEAR(body->body->GetLinearVelocity().y, c.expectedVy, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Kick,
    ::testing::Values(KickCase{"firstKickAccepted", 0.5f, 1, false, -1, std::sqrt(86.0f)},
                      KickCase{"secondTooSoon", 0.5f, 1, false, 0.2f, 0},
                      KickCase{"secondLateEnough", 0.5f, 1, false, 0.6f, std::sqrt(86.0f)},
                      KickCase{"onlyForcedUnforced", -1, 1, false, -1, 0},
                      KickCase{"onlyForcedForced", -1, 1, true, -1, std::sqrt(86.0f)},
                      KickCase{"noGravityNoSpeed", 0, 0, false, -1, 0},
                      KickCase{"halfGravity", 0, 0.5f, false, -1, std::sqrt(43.0f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsBody, SetGravityAndFixedRotationFromTheProperties) {
  TestCore core;
  PropertyMap properties = fixtures::ActorBody();
  properties["setGravity"] = "21.5";
  PhysicsBodyComponent* body = SpawnBody(core, properties, {10, 20}, 0.5f);
  EXPECT_FLOAT_EQ(body->body->GetGravityScale(), 0.5f);
  // A fixed rotation starts upright, whatever the object's angle, and no
  // contact turns it.
  EXPECT_TRUE(body->body->IsFixedRotation());
  EXPECT_FLOAT_EQ(body->body->GetAngle(), 0.0f);
  core.Frame();
  EXPECT_FLOAT_EQ(body->GetGameObject()->GetTransform()->GetAngle(), 0.0f);

  // Without it the body takes the object's angle and may turn.
  properties["fixedRotation"] = "false";
  PhysicsBodyComponent* turning = SpawnBody(core, properties, {200, 20}, 0.5f);
  EXPECT_FALSE(turning->body->IsFixedRotation());
  EXPECT_FLOAT_EQ(turning->body->GetAngle(), 0.5f);
}

TEST(PhysicsBody, DeactivationFreezesAndActivationResumes) {
  TestCore core;
  core.AddWall({{-500, -20}, {500, 0}});
  PhysicsBodyComponent* body = SpawnBody(core, fixtures::ActorBody(), {0, 300});
  core.Frames(10);
  const b2Vec2 falling = body->body->GetLinearVelocity();
  ASSERT_LT(falling.y, -1.0f);
  body->OnDeactivate();
  body->OnDeactivate();  // a second call must not save the frozen state
  for (b2Fixture* f = body->body->GetFixtureList(); f; f = f->GetNext()) {
    EXPECT_EQ(f->GetFilterData().maskBits, 0);
  }
  // While frozen it falls through the floor when moved into it.
  body->body->SetTransform(b2Vec2(0, -0.5f), 0);
  body->body->SetLinearVelocity(b2Vec2(0, -5));
  body->body->SetGravityScale(1);
  core.GetPhysicsWorld().Step(TestCore::kFrameTime, 8, 3);
  EXPECT_LT(body->body->GetPosition().y, -0.55f);
  body->body->SetTransform(b2Vec2(0, 3), 0);
  body->OnActivate();
  EXPECT_FLOAT_EQ(body->body->GetLinearVelocity().y, falling.y);
  EXPECT_FLOAT_EQ(body->body->GetGravityScale(), 1.0f);
  core.Frames(120);
  EXPECT_NEAR(body->body->GetPosition().y * 64, 0.0f, 2.0f) << "collides with the floor again";
}

TEST(PhysicsBody, TransformFollowsTheBodyOrTheBodyTheTransform) {
  TestCore core;
  core.AddWall({{-500, -20}, {500, 0}});
  PhysicsBodyComponent* body = SpawnBody(core, fixtures::ActorBody(), {0, 0});
  rendering::Transform* transform = body->GetGameObject()->GetTransform();
  core.Frames(60);  // settles and sleeps
  const b2Vec2 resting = body->body->GetPosition();
  // The body leads: a transform moved by hand does not move it.
  transform->SetPosition(transform->GetPosition() + glm::vec2(100, 0));
  transform->UpdateWorldTransform();
  core.Frame();
  EXPECT_FLOAT_EQ(body->body->GetPosition().x, resting.x);
  EXPECT_FLOAT_EQ(body->body->GetPosition().y, resting.y);
  // A moved body takes the transform along at the next frame.
  body->body->SetTransform(b2Vec2(3, resting.y), 0);
  core.Frame();
  transform->UpdateWorldTransform();
  EXPECT_NEAR(transform->GetPosition().x, 3 * 64.0f, 0.5f);

  PropertyMap following = fixtures::ActorBody();
  following["updateFromGameTransform"] = "true";
  PhysicsBodyComponent* follower = SpawnBody(core, following, {200, 200});
  follower->GetGameObject()->GetTransform()->SetPosition({640, 128});
  core.Frame();
  EXPECT_FLOAT_EQ(follower->body->GetPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(follower->body->GetPosition().y, 2.0f);
}

TEST(PhysicsBody, InvalidOutlinesAndUnknownNamesFromTheProperties) {
  TestCore core;
  test::LogCapture log;
  PropertyMap properties = fixtures::ActorBody();
  properties["shapeData"] = "<(0, 0), (64, 0), (64, 64), (0, 64)>";
  EXPECT_THROW(SpawnBody(core, properties), RuntimeError);
  properties = fixtures::Body("PolygonBody", "b2_staticBody",
                              "<(0, 0), (0, 64), (64, 64), (64, 0)>", "Bullet", "Object");
  PhysicsBodyComponent* body = SpawnBody(core, properties);
  EXPECT_EQ(physics::GetFixtureRole(body->body->GetFixtureList()), FixtureID::WALL);
  EXPECT_FALSE(log.Contains("Bullet"));
}

// Values Box2D asserts on (a negative damping or density) or that turn its
// sums into NaN (a negative friction) are refused where the body's properties
// are read; the entity factory names the entity (the game goes on without
// it). A very heavy body is the data's business: it is made.
TEST(PhysicsBody, ValuesBox2DCannotTakeAreRefusedNamingTheEntity) {
  const auto crate = [](const std::string& key, const std::string& value) {
    return std::string(
               "[Crate] (layer=Actor)\n@PhysicsBodyComponent\n    bodyType = b2_dynamicBody\n"
               "    fixedRotation = false\n    ") +
           key + " = " + value + "\n";
  };
  const std::pair<const char*, const char*> rows[] = {
      {"linearDamping", "-1"}, {"angularDamping", "-0.5"}, {"density", "-1"},
      {"radius", "1e9"},       {"friction", "-1"},
  };
  for (const auto& [key, value] : rows) {
    SCOPED_TRACE(key);
    TestCore core;
    core.LoadDefinitions(crate(key, value));
    test::LogCapture log;
    EXPECT_EQ(core.Create("Crate"), nullptr);
    EXPECT_TRUE(log.Contains("unable to create entity [name: '', type: 'Crate'"));
    EXPECT_TRUE(log.Contains(std::string("invalid physics value '") + key + "'"));
  }
  TestCore core;
  core.LoadDefinitions(crate("density", "1e30"));
  EXPECT_NE(core.Create("Crate"), nullptr);
  core.Frames(2);
}

}  // namespace
}  // namespace vantorq

namespace vantorq {
namespace {

// The table is read at the first fixture; without it the half-built body
// must not stay behind in the world, and the next try reads the table again.
TEST(PhysicsBody, MissingCollisionTableLeavesNoBodyAndIsRetried) {
  test::TestCore core;
  // Whatever ran before in this process read a table already.
  CollisionFilters::ResetForTests();
  std::filesystem::remove(core.Workdir().Path() / "assets/config/collisiontable.csv");
  try {
    core.Spawn("body", {{"@PhysicsBodyComponent", test::fixtures::ActorBody()}});
    ADD_FAILURE() << "built";
  } catch (const RuntimeError& error) {
    EXPECT_NE(std::string(error.what()).find("collisiontable.csv"), std::string::npos);
  }
  EXPECT_EQ(core.GetPhysicsWorld().GetWorld().GetBodyCount(), 0);
  core.Workdir().WriteFile("assets/config/collisiontable.csv", test::kTestCollisionTable);
  EXPECT_NO_THROW(core.Spawn("body", {{"@PhysicsBodyComponent", test::fixtures::ActorBody()}}));
  EXPECT_EQ(core.GetPhysicsWorld().GetWorld().GetBodyCount(), 1);
}

}  // namespace
}  // namespace vantorq
