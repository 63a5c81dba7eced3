#pragma once
// Ends its object when the first of its conditions holds: a lifetime, a
// number of updates, a distance from where it was made, a contact, the end of
// an animation of its skeleton or of its particle emitter, or at once. It
// removes the object outright or starts its shutdown, so that fading or
// particles may finish first. It fires once in its life.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "game/events/particleevents.h"
#include "game/events/physicsevents.h"
#include "game/events/spineevents.h"
#include "game/gameobject/component.h"
#include "physics/fixtureid.h"

namespace vantorq {

class RemoveOnConditionComponent : public GameComponent<RemoveOnConditionComponent> {
 public:
  explicit RemoveOnConditionComponent(const ComponentCreationData& data);

  // In this order: at once, lifetime, distance, updates.
  void Update(float dt) override;
  void OnAnimationEvent(const SpineTimelineEvent& event);
  void OnParticleEvent(const ParticleEvent& event);
  void OnBeginContact(const BeginContactEvent& event);
  // Removes or shuts the object down, once, and only while it is in the world.
  void Fire();

  bool animationEnd = false;
  bool emitterEnd = false;
  bool particlesEnd = false;
  float time = 0.0f;      // seconds; 0 or less: off
  float distance = 0.0f;  // pixels; 0 or less: off
  std::int32_t frames = 0;
  bool contact = false;
  std::vector<FixtureID> allowedFixtures;  // empty: every fixture
  bool forceRemove = false;
  bool directShutdown = false;

  bool fired = false;
  float elapsed = 0.0f;
  std::int32_t updates = 0;
  glm::vec2 startPosition{0.0f, 0.0f};  // world pixels
};

}  // namespace vantorq
