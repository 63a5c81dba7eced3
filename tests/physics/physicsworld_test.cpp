#include "physics/physicsworld.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

namespace vantorq::physics {
namespace {

TEST(PhysicsWorld, FallingBoxComesToRestOnTheGround) {
  PhysicsWorld physics(0.0f, -10.0f);
  b2World& world = physics.GetWorld();
  EXPECT_FLOAT_EQ(world.GetGravity().y, -10.0f);

  b2BodyDef groundDef;
  b2Body* ground = world.CreateBody(&groundDef);
  b2PolygonShape groundShape;
  groundShape.SetAsBox(10.0f, 0.5f);
  ground->CreateFixture(&groundShape, 0.0f);

  b2BodyDef boxDef;
  boxDef.type = b2_dynamicBody;
  boxDef.position.Set(0.0f, 3.0f);
  b2Body* box = world.CreateBody(&boxDef);
  b2PolygonShape boxShape;
  boxShape.SetAsBox(0.5f, 0.5f);
  box->CreateFixture(&boxShape, 1.0f);

  // The box lands and rests through the world's own step.
  for (int i = 0; i < 120; ++i) physics.Step(1.0f / 60.0f, 8, 3);
  EXPECT_NEAR(box->GetPosition().y, 1.0f, 0.05f);
  // A body removed through the world while nothing steps goes at once.
  physics.DestroyBody(box);
  EXPECT_EQ(world.GetBodyCount(), 1);
  physics.DestroyBody(nullptr);
  EXPECT_EQ(world.GetBodyCount(), 1);
}

}  // namespace
}  // namespace vantorq::physics
