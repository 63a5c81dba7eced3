#pragma once
// Keeps a physics body floating above the ground like a spring: a ray cast
// down finds the ground, and once the object has first come within its
// hover height (while not rising) a spring force holds it there and its
// sideways slide is braked.

#include "eventsystem/eventqueue.h"
#include "game/gameobject/component.h"
#include "physics/physicsqueries.h"

class b2Body;

namespace vantorq {

class PhysicsBodyComponent;

// Switches the object's ground hover on or off, on the object's own queue.
struct EnableObjectGroundHoverEvent : eventsystem::Event<EnableObjectGroundHoverEvent> {
  EnableObjectGroundHoverEvent() = default;
  explicit EnableObjectGroundHoverEvent(bool on) : enable(on) {}
  bool enable = true;
};

class ObjectHoverComponent : public GameComponent<ObjectHoverComponent> {
 public:
  // The shortest ray cast for the ground, pixels.
  static constexpr float kMinRayLength = 2000.0f;

  explicit ObjectHoverComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void OnEnableGroundHover(const EnableObjectGroundHoverEvent& event);

  physics::RaycastQuery query;
  PhysicsBodyComponent* bodyComponent;
  b2Body* body;
  float hoverHeight = 0.0f;  // pixels
  float springForce = 0.0f;
  float extrapolateTime = 0.0f;  // seconds
  float slideStopSpeed = 0.0f;   // metres per second lost per second
  bool disableGravity = false;
  bool enabled = true;
  bool engaged = false;
};

}  // namespace vantorq
