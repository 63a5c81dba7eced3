/*
 * Builds the quarrow and league bosses from the properties of their level data. Each constructor
 * fills a local context, refuses values the fight could not work with, then moves the context into
 * StartBoss; from then on the live copy is behaviour->context. What depends on more than the boss
 * itself waits for a later hook: the league's first facing for OnComponentsCreated, the quarrow's
 * arena boundaries for OnWorldBuildComplete. Both hooks use the behaviour, so they must run after
 * the constructor has finished.
 */
#include "game/components/movement/bossbehaviourcomponents.h"

#include <memory>
#include <sstream>

#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/requirecomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/mechanics/enemies/bosstoolkit.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

namespace {

std::string Text(const ComponentCreationData& data, const char* property) {
  return PropertyGet::as<std::string>(data, property);
}

float Number(const ComponentCreationData& data, const char* property) {
  return PropertyGet::as<float>(data, property);
}

std::vector<std::string> Names(const ComponentCreationData& data, const char* property) {
  return PropertyGet::as<std::vector<std::string>>(data, property);
}

// A random draw from an empty list has no element to give: the object is
// refused when it is made, not when it first attacks.
std::vector<std::string> NonEmptyNames(const ComponentCreationData& data, const char* property) {
  // Names are read once and returned as they are, so a list with one entry passes and a random
  // draw from it gives that same animation each time.
  std::vector<std::string> names = Names(data, property);
  if (names.empty()) {
    VANTORQ_THROW("invalid property conversion [property: '"
                  << property << "', value: '" << data.properties->at(property) << "'] (object '"
                  << data.gameObject->GetName()
                  << "' needs at least one animation to attack with)");
  }
  return names;
}

}  // namespace

// --- quarrow -------------------------------------------------------------------------

QuarrowBehaviourComponent::QuarrowBehaviourComponent(const ComponentCreationData& data)
    : BossBehaviourComponent(data),
      ClassIdOverwriteBase<QuarrowBehaviourComponent, BaseMovementComponent>(this) {
  // Filled as a local first, so that a property refused below throws before StartBoss has been
  // given anything.
  enemy::quarrow::ContextData c;
  enemy::FillObjectPart(data, "vantorq::QuarrowBehaviourComponent::QuarrowBehaviourComponent", c);
  c.moveSpeed = Number(data, "moveSpeed");
  c.acceleration = Number(data, "acceleration");
  c.breakDistance = Number(data, "breakDistance");
  // The slow-down divides by it: 0 or less would move the boss to NaN.
  if (!(c.breakDistance > 0.0f)) {
    // The test above is negated on purpose: a NaN distance compares false with 0 and so is refused
    // too, which a plain "<= 0" would let through.
    VANTORQ_THROW("invalid property conversion [property: 'breakDistance', value: '"
                  << data.properties->at("breakDistance") << "'] (object '"
                  << data.gameObject->GetName() << "' needs a distance above 0)");
  }
  c.followOffset = PropertyGet::as<glm::vec2>(data, "followOffset");
  c.wakeupAnimation = Text(data, "wakeupAnimation");
  c.winAnimation = Text(data, "winAnimation");
  c.deathAnimation = Text(data, "deathAnimation");
  c.intoCameraTargetSpeed = Number(data, "intoCameraTargetSpeed");
  c.introZoom = Number(data, "introZoom");
  c.introZoomDuration = Number(data, "introZoomDuration");
  c.activateOnWakeupObjects = Names(data, "activateOnWakeupObjects");
  c.attackAnimations = NonEmptyNames(data, "attackAnimations");
  c.deathBodyRestitution = Number(data, "deathBodyRestitution");
  c.deathBodyFriction = Number(data, "deathBodyFriction");
  c.deathBodyLinearDamping = Number(data, "deathBodyLinearDamping");
  c.deathBodyAngularDamping = Number(data, "deathBodyAngularDamping");
  c.deathBodyGravityScale = Number(data, "deathBodyGravityScale");
  c.deathBodyRotationSpeed = Number(data, "deathBodyRotationSpeed");
  // The context is moved away here, so c must not be read below this line. The two boundary names
  // are kept in the component instead, because OnWorldBuildComplete needs them to look the objects
  // up.
  StartBoss(std::move(c));
  leftAreaBoundaryObject = Text(data, "leftAreaBoundaryObject");
  rightAreaBoundaryObject = Text(data, "rightAreaBoundaryObject");
}

// The boundaries are objects of their own in the level and may be made after the boss, so the
// lookup by name waits until the world is built. The found objects are watched through the live
// context, not through the constructor's local one.
void QuarrowBehaviourComponent::OnWorldBuildComplete() {
  enemy::quarrow::ContextData& c = behaviour->context;
  c.leftBoundary.Watch(
      enemy::boss::FindArenaBoundary(*c.gameObjectList, leftAreaBoundaryObject, "left"));
  c.rightBoundary.Watch(
      enemy::boss::FindArenaBoundary(*c.gameObjectList, rightAreaBoundaryObject, "right"));
}

// --- league --------------------------------------------------------------------------

LeagueBehaviourComponent::LeagueBehaviourComponent(const ComponentCreationData& data)
    : BossBehaviourComponent(data),
      ClassIdOverwriteBase<LeagueBehaviourComponent, BaseMovementComponent>(this) {
  enemy::league::ContextData c;
  enemy::FillObjectPart(data, "vantorq::LeagueBehaviourComponent::LeagueBehaviourComponent", c);
  c.wakeupAnimation = Text(data, "wakeupAnimation");
  c.winAnimation = Text(data, "winAnimation");
  c.deathAnimation = Text(data, "deathAnimation");
  c.activateOnWakeupObjects = Names(data, "activateOnWakeupObjects");
  c.attackAnimations = NonEmptyNames(data, "attackAnimations");
  initialDirection = PropertyGet::as<ObjectDirection>(data, "initialDirection");
  StartBoss(std::move(c));
}

void LeagueBehaviourComponent::OnComponentsCreated() {
  // Neutral means that no facing is sent at all; the other directions are sent once, after the
  // sibling components have been created.
  if (initialDirection != ObjectDirection::Neutral)
    enemy::SendDirection(behaviour->context, initialDirection);
}

}  // namespace vantorq
