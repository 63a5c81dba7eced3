#include "game/components/movement/bossbehaviourcomponents.h"

#include <memory>
#include <sstream>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "core/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/requirecomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/mechanics/fightsystem/entitydiedevent.h"
#include "game/valueparsing/grammars.h"

namespace vantorq {

namespace {

// The object part of the context: the object's PhysicsBodyComponent is required.
void FillBossObjectPart(const ComponentCreationData& data, const char* requester,
                        enemy::BaseContext& context) {
  auto* body =
      RequireComponent<PhysicsBodyComponent>(data.gameObject, requester, "PhysicsBodyComponent");
  context.core = data.core;
  context.gameObject = data.gameObject;
  context.body = body->GetBody();
  context.eventQueue = &data.gameObject->GetEventQueue();
  context.gameObjectList = &data.core->GetGameObjectList();
}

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
  std::vector<std::string> names = Names(data, property);
  if (names.empty()) {
    VANTORQ_THROW("invalid property convertion [property: '"
                  << property << "', value: '" << data.properties->at(property) << "'] (object '"
                  << data.gameObject->GetName()
                  << "' needs at least one animation to attack with)");
  }
  return names;
}

// The death's push comes after the removal of everything it queues, also when
// the boss dies outside the list's update.
template <typename Death, typename Behaviour>
void PushDeath(Behaviour& behaviour, bool updating) {
  auto& list = behaviour.list;
  auto death = std::make_unique<Death>(&list, &behaviour.context);
  list.SetDeferred(true);
  list.PushBack(std::move(death));
  list.SetDeferred(updating);
}

}  // namespace

// --- quarrow -------------------------------------------------------------------------

QuarrowBehaviourComponent::QuarrowBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<QuarrowBehaviourComponent, BaseMovementComponent>(this) {
  enemy::quarrow::ContextData c;
  FillBossObjectPart(data, "vantorq::QuarrowBehaviourComponent::QuarrowBehaviourComponent", c);
  c.moveSpeed = Number(data, "moveSpeed");
  c.acceleration = Number(data, "acceleration");
  c.breakDistance = Number(data, "breakDistance");
  // The slow-down divides by it: 0 or less would move the boss to NaN.
  if (!(c.breakDistance > 0.0f)) {
    VANTORQ_THROW("invalid property convertion [property: 'breakDistance', value: '"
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
  StartBehaviour(std::move(c));
  auto& list = behaviour->list;
  list.PushBack(std::make_unique<enemy::quarrow::WinAction>(&list, &behaviour->context));
  list.PushBack(std::make_unique<enemy::quarrow::FrozenAction>(&list, &behaviour->context));
  leftAreaBoundaryObject = Text(data, "leftAreaBoundaryObject");
  rightAreaBoundaryObject = Text(data, "rightAreaBoundaryObject");
  diedConnection =
      data.gameObject->GetEventQueue().Connect(this, &QuarrowBehaviourComponent::HandleEntityDied);
}

void QuarrowBehaviourComponent::Update(float dt) {
  updating = true;
  behaviour->list.Update(dt);
  updating = false;
}

void QuarrowBehaviourComponent::OnWorldBuildComplete() {
  enemy::quarrow::ContextData& c = behaviour->context;
  GameObject* left = c.gameObjectList->FindGameObjectByName(leftAreaBoundaryObject);
  if (left == nullptr)
    VANTORQ_LOG_WARN("invalid left arena boundary, unable to find object '"
                     << leftAreaBoundaryObject << "'");
  GameObject* right = c.gameObjectList->FindGameObjectByName(rightAreaBoundaryObject);
  if (right == nullptr)
    VANTORQ_LOG_WARN("invalid right arena boundary, unable to find object '"
                     << rightAreaBoundaryObject << "'");
  c.leftBoundary.Watch(left);
  c.rightBoundary.Watch(right);
}

void QuarrowBehaviourComponent::HandleEntityDied(const EntityDiedEvent&) {
  if (dead) return;
  dead = true;
  PushDeath<enemy::quarrow::DeathAction>(*behaviour, updating);
}

// --- league --------------------------------------------------------------------------

LeagueBehaviourComponent::LeagueBehaviourComponent(const ComponentCreationData& data)
    : EnemyBehaviourComponent(data),
      ClassIdOverwriteBase<LeagueBehaviourComponent, BaseMovementComponent>(this) {
  enemy::league::ContextData c;
  FillBossObjectPart(data, "vantorq::LeagueBehaviourComponent::LeagueBehaviourComponent", c);
  c.wakeupAnimation = Text(data, "wakeupAnimation");
  c.winAnimation = Text(data, "winAnimation");
  c.deathAnimation = Text(data, "deathAnimation");
  c.activateOnWakeupObjects = Names(data, "activateOnWakeupObjects");
  c.attackAnimations = NonEmptyNames(data, "attackAnimations");
  initialDirection = PropertyGet::as<ObjectDirection>(data, "initialDirection");
  StartBehaviour(std::move(c));
  auto& list = behaviour->list;
  list.PushBack(std::make_unique<enemy::league::WinAction>(&list, &behaviour->context));
  list.PushBack(std::make_unique<enemy::league::FrozenAction>(&list, &behaviour->context));
  diedConnection =
      data.gameObject->GetEventQueue().Connect(this, &LeagueBehaviourComponent::HandleEntityDied);
}

void LeagueBehaviourComponent::Update(float dt) {
  updating = true;
  behaviour->list.Update(dt);
  updating = false;
}

void LeagueBehaviourComponent::OnComponentsCreated() {
  if (initialDirection != ObjectDirection::Neutral)
    enemy::SendDirection(behaviour->context, initialDirection);
}

void LeagueBehaviourComponent::HandleEntityDied(const EntityDiedEvent&) {
  if (dead) return;
  dead = true;
  PushDeath<enemy::league::DeathAction>(*behaviour, updating);
}

}  // namespace vantorq
