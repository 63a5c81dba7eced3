#pragma once
// A game object's rigid body. PhysicsBodyBaseComponent keeps the body and the
// object's transform in step each frame and applies velocity, impulse, kick
// and position events; PhysicsBodyComponent builds the body from the
// object's properties and freezes it while the object is inactive. Other
// components fetch either class and work on `body` and `userData` directly.

#include <unordered_map>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <glm/vec2.hpp>

#include "game/events/physicsevents.h"
#include "game/gameobject/component.h"
#include "physics/bodyuserdata.h"

namespace vantorq {

namespace physics {
class PhysicsWorld;
}

class PhysicsBodyBaseComponent : public GameComponent<PhysicsBodyBaseComponent> {
 public:
  explicit PhysicsBodyBaseComponent(const ComponentCreationData& data);
  // Destroys the body in the world.
  ~PhysicsBodyBaseComponent() override;

  void Update(float dt) override;

  b2Body* GetBody() const { return body; }
  physics::BodyUserData& GetUserData() { return userData; }

  void OnApplyImpulse(const ApplyImpulseEvent& event);
  void OnApplyKick(const ApplyPhysicsKickEvent& event);
  void OnSetLinearVelocity(const SetLinearVelocityEvent& event);
  void OnSetAngularVelocity(const SetAngularVelocityEvent& event);
  void OnSetPosition(const SetObjecPositionEvent& event);

  physics::PhysicsWorld* world;
  physics::BodyUserData userData;
  b2Body* body = nullptr;
  glm::vec2 lastPosition{0.0f, 0.0f};  // metres
  float lastAngle = 0.0f;
  float timeSinceKick = 0.0f;
  float kickTimeout = 0.0f;
  bool updateFromGameTransform = false;
};

class PhysicsBodyComponent
    : public PhysicsBodyBaseComponent,
      private ClassIdOverwriteBase<PhysicsBodyComponent, PhysicsBodyBaseComponent> {
 public:
  explicit PhysicsBodyComponent(const ComponentCreationData& data);
  ~PhysicsBodyComponent() override;

  void OnActivate() override;
  void OnDeactivate() override;

  float savedGravityScale = 1.0f;
  glm::vec2 savedLinearVelocity{0.0f, 0.0f};
  float savedAngularVelocity = 0.0f;
  std::unordered_map<b2Fixture*, b2Filter> savedFilters;
  bool deactivated = false;
};

}  // namespace vantorq
