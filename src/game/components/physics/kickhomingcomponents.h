#pragma once
// Bodies pushed and steered: ApplyKickOnContactComponent kicks what touches
// its object (jump pads, bumpers, blast zones), in a fixed direction or away
// from the object, and may create an effect each time; HomingComponent turns
// its object towards the player's robot at a limited rate while it speeds up.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/events/physicsevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

class PhysicsBodyComponent;

class ApplyKickOnContactComponent : public GameComponent<ApplyKickOnContactComponent> {
 public:
  explicit ApplyKickOnContactComponent(const ComponentCreationData& data);

  void OnBeginContact(const BeginContactEvent& event);

  glm::vec2 pushDirection{0.0f, 0.0f};  // unit length, or zero when unusable
  float pushStrength = 0.0f;
  bool pushAwayFromObject = false;
  std::vector<FixtureID> affectedFixtureIds;
  std::string activateEffect;
  bool forceKick = false;
  bool resetVelocity = false;
};

class HomingComponent : public GameComponent<HomingComponent> {
 public:
  // Differences below this many radians snap to the wanted direction.
  static constexpr float kSnapAngle = 0.001f;

  explicit HomingComponent(const ComponentCreationData& data);

  void Update(float dt) override;

  // The angle after one step of at most maxTurn radians from `from` towards
  // `to`; it lands exactly on `to` rather than passing it.
  static float TurnTowards(float from, float to, float maxTurn);

  PhysicsBodyComponent* body = nullptr;
  bool extrapolateTarget = false;
  float maxAngularSpeed = 0.0f;
  float acceleration = 0.0f;
  float initialSpeed = 0.0f;
  float maxSpeed = 0.0f;
  SafeGameObjectPtr target;
  float speed = 0.0f;  // metres per second
};

}  // namespace vantorq
