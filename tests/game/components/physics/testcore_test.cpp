#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "common/platform/runtimeerror.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "testcore.h"

namespace vantorq {
namespace {

// The harness's own promises: gravity from the configuration, the game's
// interface file and definitions, and the fixed frame.
TEST(TestCore, DefinitionsBuildBodiesThatFallAtTheConfiguredGravity) {
  test::TestCore core;
  test::LogCapture log;
  EXPECT_FLOAT_EQ(core.GetPhysicsWorld().GetWorld().GetGravity().y, -43.0f);
  core.LoadDefinitions(
      "[Crate] (layer=Mobs, updateGroup=Always)\n"
      "@PhysicsBodyComponent\n"
      "bodyType = b2_dynamicBody\n"
      "type = Actor\n"
      "fixture = ACTOR\n"
      "collisionLayer = Actor\n"
      "@PhysicsContactHandler\n");
  EntityCreationData data;
  data.core = &core;
  data.type = "Crate";
  data.position = {0, 640};
  GameObject* crate = core.GetEntityFactory().CreateAndAddGameObject(data);
  if (crate == nullptr) {
    for (const auto& record : log.Records()) ADD_FAILURE() << record.message;
  }
  ASSERT_NE(crate, nullptr);
  core.Frame();  // the change pass takes it in
  auto* body = crate->GetComponent<PhysicsBodyComponent>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->body->GetType(), b2_dynamicBody);
  core.Frames(59);
  // One second of free fall at 43 m/s^2, stepped at 1/60 s.
  EXPECT_NEAR(body->body->GetLinearVelocity().y, -43.0f, 0.1f);
  EXPECT_NEAR(core.GetGameTime(), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace vantorq
