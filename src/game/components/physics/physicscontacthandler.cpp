/*
 * Each contact that Box2D reports for the body becomes two events, one with the fixture roles and
 * one with the state of both sides. The constructor registers this component in the body's
 * userData, and the contact calls then go through QueueContact. Points and velocities are read
 * during the call itself, so listeners get the values of that moment and not those at delivery.
 */
#include "game/components/physics/physicscontacthandler.h"

#include <box2d/box2d.h>

#include <type_traits>

#include "game/components/physics/physicsbodycomponent.h"
#include "game/gameobject/requirecomponent.h"
#include "physics/physicsworld.h"

namespace vantorq {

// For a null object watch_ stays unset, so no SafeGameObjectPtr is made around null.
ContactObject::ContactObject(GameObject* object) {
  if (object != nullptr) watch_ = std::make_shared<const SafeGameObjectPtr>(object);
}

namespace {
// The velocities stay in Box2D's units, unlike the contact point, which TakeContactPoint scales to
// pixels.
ContactSide SideOf(b2Fixture* fixture) {
  const b2Body* body = fixture->GetBody();
  const b2Vec2 velocity = body->GetLinearVelocity();
  return {physics::GetFixtureRole(fixture),
          fixture,
          fixture->IsSensor(),
          {velocity.x, velocity.y},
          body->GetAngularVelocity()};
}

// The first world point of the contact's manifold, computed from the two
// fixtures when the contact has none (sensors get no manifold from Box2D).
void TakeContactPoint(b2Contact* contact, BeginContactEvent& event) {
  const b2Fixture* a = contact->GetFixtureA();
  const b2Fixture* b = contact->GetFixtureB();
  // Evaluate below writes into this copy, so the contact's own manifold is left as it was.
  b2Manifold manifold = *contact->GetManifold();
  if (manifold.pointCount == 0) {
    // Set before the result is known: a begin event can have manifoldEvaluated true and still get
    // no point.
    event.manifoldEvaluated = true;
    contact->Evaluate(&manifold, a->GetBody()->GetTransform(), b->GetBody()->GetTransform());
    if (manifold.pointCount == 0) return;
  }
  b2WorldManifold world;
  world.Initialize(&manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                   b->GetBody()->GetTransform(), b->GetShape()->m_radius);
  event.point = glm::vec2(world.points[0].x, world.points[0].y) * physics::kPixelsPerMetre;
  event.hasPoint = true;
}

template <typename Plain, typename Detail>
void QueueContact(GameObject* object, b2Contact* contact, b2Fixture* own, b2Fixture* other,
                  GameObject* otherObject) {
  const ContactObject watched(otherObject);
  Plain plain;
  plain.otherObject = watched;
  plain.ownFixture = physics::GetFixtureRole(own);
  plain.otherFixture = physics::GetFixtureRole(other);
  plain.contact = contact;
  // The branch is discarded at compile time for the end event, whose type therefore need not fit
  // TakeContactPoint.
  if constexpr (std::is_same_v<Plain, BeginContactEvent>) {
    if (contact != nullptr) TakeContactPoint(contact, plain);
  }
  object->QueueEvent(plain);
  Detail detail;
  detail.otherObject = watched;
  detail.contact = contact;
  detail.own = SideOf(own);
  detail.other = SideOf(other);
  object->QueueEvent(detail);
}
}  // namespace

PhysicsContactHandler::PhysicsContactHandler(const ComponentCreationData& data)
    : GameComponent<PhysicsContactHandler>(data),
      bodyComponent(RequireComponent<PhysicsBodyComponent>(
          gameObject, "vantorq::PhysicsContactHandler::PhysicsContactHandler",
          "PhysicsBodyComponent")) {
  destroyOrder = 1;
  bodyComponent->userData.contactInterface = this;
}

PhysicsContactHandler::~PhysicsContactHandler() {
  // The body is looked up again, so one that is no longer on the object is skipped. The pointer is
  // cleared only if it still names this handler, which leaves a handler registered later in place.
  if (auto* body = gameObject->GetComponent<PhysicsBodyComponent>()) {
    if (body->userData.contactInterface == this) body->userData.contactInterface = nullptr;
  }
}

void PhysicsContactHandler::BeginContact(b2Contact* contact, b2Fixture* own, b2Fixture* other,
                                         GameObject* otherObject) {
  QueueContact<BeginContactEvent, BeginContactDetailEvent>(gameObject, contact, own, other,
                                                           otherObject);
}

void PhysicsContactHandler::EndContact(b2Contact* contact, b2Fixture* own, b2Fixture* other,
                                       GameObject* otherObject) {
  QueueContact<EndContactEvent, EndContactDetailEvent>(gameObject, contact, own, other,
                                                       otherObject);
}

}  // namespace vantorq
