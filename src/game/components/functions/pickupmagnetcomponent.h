#pragma once
// Pulls a pickup to the player's robot once the robot comes within the
// magnetic distance: the pickup stops obeying gravity, stops hovering, passes
// through walls and flies at a speed that ramps from the start speed to the
// maximum speed.

#include <glm/vec2.hpp>

#include "common/datetime/eventtimer.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

class b2Body;

namespace vantorq {

class PhysicsBodyComponent;

class PickupMagnetComponent : public GameComponent<PickupMagnetComponent> {
 public:
  // The capture test's period, seconds of component time.
  static constexpr float kCheckInterval = 0.2f;

  explicit PickupMagnetComponent(const ComponentCreationData& data);

  void Update(float dt) override;
  void CheckForTarget();
  // startSpeed to maxSpeed over maxSpeedReachTime of attraction.
  float SpeedAt(float attraction) const;

  PhysicsBodyComponent* bodyComponent;
  b2Body* body;
  float magneticDistance = 0.0f;
  float startSpeed = 0.0f;
  float maxSpeed = 0.0f;
  float maxSpeedReachTime = 0.0f;
  float activationDelay = 0.0f;
  glm::vec2 targetOffset{0.0f, 0.0f};
  bool scaleDistanceWithProgress = false;

  float radius = 0.0f;  // the capture radius in effect, pixels
  bool active = false;
  bool hoverOff = false;
  SafeGameObjectPtr target;
  float attractionTime = 0.0f;
  EventTimer timer;
};

}  // namespace vantorq
