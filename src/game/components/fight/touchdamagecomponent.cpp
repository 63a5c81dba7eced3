/*
 * Keeps a list of touchers and turns it into repeated attacks. The begin handler filters by
 * fixture, adds an entry and hits, while the end handler only clears the entry's flag. Update
 * advances the clock, drops entries that have run out and repeats the hits that are due. HitTarget
 * carries out the attack but leaves the hit time alone, so its callers here set that first.
 */
#include "game/components/fight/touchdamagecomponent.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/components/physics/physicsbodycomponent.h"
#include "game/components/physics/physicscontacthandler.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/soundevents.h"
#include "game/events/spineevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectevents.h"
#include "game/gameobject/requirecomponent.h"
#include "physics/physicsworld.h"

namespace vantorq {

namespace {
// The sound of a touch attack.
constexpr std::uint32_t kTouchAttackSound = 929552418u;
}  // namespace

TouchDamageComponent::TouchDamageComponent(const ComponentCreationData& data)
    : BaseDamageComponent(data),
      ClassIdOverwriteBase<TouchDamageComponent, BaseDamageComponent>(this) {
  RequireComponent<PhysicsContactHandler>(
      gameObject, "vantorq::TouchDamageComponent::TouchDamageComponent", "PhysicsContactHandler");
  dotDelay = PropertyGet::as<float>(data, "dotDelay");
  affectedFixtureIds = PropertyGet::as<std::vector<FixtureID>>(data, "affectedFixtureIds");
  attackAnimation = PropertyGet::as<std::string>(data, "attackAnimation");
  resetVelocity = PropertyGet::as<bool>(data, "resetVelocity");
  removeOnDamage = PropertyGet::as<bool>(data, "removeOnDamage");
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &TouchDamageComponent::HandleBeginContact));
  connections.push_back(queue.Connect(this, &TouchDamageComponent::HandleEndContact));
}

TouchDamageComponent::Contact* TouchDamageComponent::FindContact(const GameObject* other) {
  const auto it = std::find_if(contacts.begin(), contacts.end(),
                               [other](const Contact& c) { return c.other.Get() == other; });
  return it == contacts.end() ? nullptr : &*it;
}

void TouchDamageComponent::HandleBeginContact(const BeginContactEvent& event) {
  GameObject* other = event.otherObject.Get();
  if (other == nullptr) return;
  if (std::find(affectedFixtureIds.begin(), affectedFixtureIds.end(), event.otherFixture) ==
      affectedFixtureIds.end()) {
    return;
  }
  // A known toucher is not hit here; Update decides from the old hit time. With dotDelay 0.5 and a
  // hit at clock 2.0, leaving at 2.2 and returning at 2.4 brings the next hit in the first Update
  // past 2.5.
  if (Contact* known = FindContact(other)) {
    known->touching = true;
    return;
  }
  // Stored before the hit, so that a begin event raised by the hit itself finds the entry instead
  // of attacking a second time.
  contacts.push_back(Contact{clock, true, WatchObject(other)});
  HitTarget(other);
}

void TouchDamageComponent::HandleEndContact(const EndContactDetailEvent& event) {
  GameObject* other = event.otherObject.Get();
  if (other == nullptr) return;
  if (Contact* known = FindContact(other)) known->touching = false;
}

void TouchDamageComponent::Update(float dt) {
  clock += dt;
  // A toucher destroyed while touching sends no end of contact: its entry
  // reads null and goes with the expired ones.
  contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                [this](const Contact& c) {
                                  return !c.other ||
                                         (!c.touching && clock - c.lastHitTime > dotDelay);
                                }),
                 contacts.end());
  // Stands after the erase because ended contacts must go even without repeats: a leftover entry
  // would keep the same object's next touch from hitting.
  if (dotDelay == 0.0f) return;
  // By index: a hit may reach listeners that change the list.
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    Contact& contact = contacts[i];
    GameObject* target = contact.other.Get();
    if (target == nullptr || !contact.touching || !(clock - contact.lastHitTime > dotDelay)) {
      continue;
    }
    // Set before the hit, since a listener that grows the list would leave the reference dangling.
    // A long frame gives one hit, not several to catch up.
    contact.lastHitTime = clock;
    HitTarget(target);
  }
}

void TouchDamageComponent::HitTarget(GameObject* target) {
  // The attack may destroy the target at once (a death listener).
  const SafeGameObjectPtr watch = WatchObject(target);
  RequestAttack(target, DrawDamage(), AttackKind::Touch);
  // The sound depends on the animation: with an empty name neither is posted.
  if (!attackAnimation.empty()) {
    SetAnimationEvent animation;
    animation.animation = attackAnimation;
    gameObject->PostEvent(animation);
    gameObject->PostEvent(WWisePlayEvent(kTouchAttackSound));
  }
  if (throwBack != 0.0f && watch) ThrowBack(watch.Get());
  if (removeOnDamage) gameObject->PostEvent(StartGameObjectShutdown());
}

void TouchDamageComponent::ThrowBack(GameObject* target) {
  auto* body = target->GetComponent<PhysicsBodyBaseComponent>();
  if (body == nullptr || body->body == nullptr) return;
  const b2Vec2 centre = body->body->GetWorldCenter();
  // Box2D works in metres, so the body's centre is scaled to pixels before the object's position
  // is subtracted.
  const glm::vec2 away = glm::vec2(centre.x, centre.y) * physics::kPixelsPerMetre - WorldPosition();
  const float length = std::sqrt(away.x * away.x + away.y * away.y);
  // A toucher centred on the object has no direction to be thrown in.
  if (!(length > 0.0f)) return;
  ApplyPhysicsKickEvent kick;
  // Only the direction counts, not the distance: an offset of (30, 40) with throwBack 10 gives a
  // kick of (6, 8). A negative throwBack pulls the target in.
  kick.kick = away / length * throwBack;
  kick.resetVelocity = resetVelocity;
  kick.force = false;
  body->OnApplyKick(kick);
}

}  // namespace vantorq
