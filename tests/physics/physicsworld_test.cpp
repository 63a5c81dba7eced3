#include "physics/physicsworld.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "physics/gameobjectcontactlistener.h"

namespace vantorq::physics {
namespace {

TEST(PhysicsWorld, FallingBoxTouchesTheGroundAndTheListenerHearsIt) {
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

  // The box lands and rests: one contact begins and none ends.
  for (int i = 0; i < 120; ++i) world.Step(1.0f / 60.0f, 8, 3);
  EXPECT_EQ(physics.GetContactListener().BeginCount(), 1u);
  EXPECT_EQ(physics.GetContactListener().EndCount(), 0u);
  // Lifted away, the contact ends, and the listener hears that too.
  box->SetTransform(b2Vec2(0.0f, 20.0f), 0.0f);
  box->SetAwake(true);  // a resting body sleeps; its contacts are not updated
  world.Step(1.0f / 60.0f, 8, 3);
  EXPECT_EQ(physics.GetContactListener().BeginCount(), 1u);
  EXPECT_EQ(physics.GetContactListener().EndCount(), 1u);
}

}  // namespace
}  // namespace vantorq::physics
