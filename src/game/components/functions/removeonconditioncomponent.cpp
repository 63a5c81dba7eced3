/*
 * Several independent triggers lead to one shot that ends the object. Update checks the conditions
 * that depend on time and movement, while the handlers connected in the constructor react to
 * animation, particle and contact events. They all go through Fire, whose flag lets triggers
 * overlap, even within a single update.
 */
#include "game/components/functions/removeonconditioncomponent.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

RemoveOnConditionComponent::RemoveOnConditionComponent(const ComponentCreationData& data)
    : GameComponent<RemoveOnConditionComponent>(data) {
  // Distance is measured from this point in a straight line, so an object that circles back gains
  // nothing from the path it flew.
  startPosition = gameObject->GetTransform()->GetWorldPosition();
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &RemoveOnConditionComponent::OnAnimationEvent));
  connections.push_back(queue.Connect(this, &RemoveOnConditionComponent::OnParticleEvent));
  connections.push_back(queue.Connect(this, &RemoveOnConditionComponent::OnBeginContact));
  animationEnd = PropertyGet::as<bool>(data, "animationEnd");
  emitterEnd = PropertyGet::as<bool>(data, "emitterEnd");
  particlesEnd = PropertyGet::as<bool>(data, "particlesEnd");
  time = PropertyGet::as<float>(data, "time");
  distance = PropertyGet::as<float>(data, "distance");
  frames = PropertyGet::as<int>(data, "frames");
  contact = PropertyGet::as<bool>(data, "contact");
  if (contact) allowedFixtures = PropertyGet::as<std::vector<FixtureID>>(data, "allowedFixtures");
  forceRemove = PropertyGet::as<bool>(data, "forceRemove");
  directShutdown = PropertyGet::as<bool>(data, "directShutdown");
}

void RemoveOnConditionComponent::Fire() {
  if (fired) return;
  // The flag is set before the state check, so a trigger that arrives while the object is in
  // another state uses up the single shot.
  fired = true;
  const GameObjectState state = gameObject->GetState();
  if (state != GameObjectState::Active && state != GameObjectState::Inactive) return;
  if (forceRemove) {
    gameObject->Remove();
  } else {
    gameObject->StartShutdown();
  }
}

void RemoveOnConditionComponent::Update(float dt) {
  elapsed += dt;
  if (directShutdown) Fire();
  // Time adds up before the test: with a limit of 0.5 and steps of 0.2 the sums are 0.2, 0.4 and
  // 0.6, so the third update fires.
  if (time > 0.0f && elapsed >= time) Fire();
  const glm::vec2 position = gameObject->GetTransform()->GetWorldPosition();
  if (distance > 0.0f && glm::distance(position, startPosition) >= distance) Fire();
  ++updates;
  if (frames > 0 && updates >= frames) Fire();
}

void RemoveOnConditionComponent::OnAnimationEvent(const SpineTimelineEvent& event) {
  // Spine reports completion at the end of every loop too, so a looping animation ends the object
  // after its first pass.
  if (animationEnd && event.type == spine::EventType::kComplete) Fire();
}

void RemoveOnConditionComponent::OnParticleEvent(const ParticleEvent& event) {
  using Code = rendering::MagicParticlesEmitterEvents;
  if ((emitterEnd && event.code == Code::Interval2Reached) ||
      (particlesEnd && event.code == Code::NoParticlesLeft)) {
    Fire();
  }
}

void RemoveOnConditionComponent::OnBeginContact(const BeginContactEvent& event) {
  if (!contact) return;
  if (!allowedFixtures.empty() && std::find(allowedFixtures.begin(), allowedFixtures.end(),
                                            event.otherFixture) == allowedFixtures.end()) {
    return;
  }
  Fire();
}

}  // namespace vantorq
