#pragma once
// Turns the contacts of its object's body into queued events on the object's
// own queue: BeginContactEvent then BeginContactDetailEvent (End... likewise).
// Destroyed before the other components of its object, so that the body never
// reports to a destroyed handler.

#include "game/events/physicsevents.h"
#include "game/gameobject/component.h"
#include "physics/contactinterface.h"

namespace vantorq {

class PhysicsBodyComponent;

class PhysicsContactHandler : public GameComponent<PhysicsContactHandler>,
                              public physics::ContactInterface {
 public:
  explicit PhysicsContactHandler(const ComponentCreationData& data);
  ~PhysicsContactHandler() override;

  void BeginContact(b2Contact* contact, b2Fixture* own, b2Fixture* other,
                    GameObject* otherObject) override;
  void BeginContact(b2Fixture*, b2Fixture*) override {}
  void BeginContact(b2Contact*, b2Fixture*, b2Fixture*) override {}
  void EndContact(b2Contact* contact, b2Fixture* own, b2Fixture* other,
                  GameObject* otherObject) override;
  void EndContact(b2Fixture*, b2Fixture*) override {}
  void EndContact(b2Contact*, b2Fixture*, b2Fixture*) override {}
  void PreSolve(b2Contact*, const b2Manifold*) override {}
  void PostSolve(b2Contact*, const b2ContactImpulse*) override {}

  PhysicsBodyComponent* bodyComponent;
};

}  // namespace vantorq
