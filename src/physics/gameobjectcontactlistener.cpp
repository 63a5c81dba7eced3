/*
 * Turns each Box2D contact event into calls on the interfaces found through the two bodies' user
 * data. Begin and end events pass two small filters, one choosing who is called and one choosing
 * which object the other side is told about. Solve events skip both filters and need only an
 * interface to be present.
 */
#include "physics/gameobjectcontactlistener.h"

#include <box2d/b2_contact.h>

#include "physics/bodyuserdata.h"
#include "physics/contactinterface.h"

namespace vantorq::physics {

namespace {
// The receiving side's interface, when begin and end contacts reach it.
ContactInterface* Receiver(const BodyUserData* data) {
  if (data == nullptr || data->contactInterface == nullptr || data->contactsDisabled) {
    return nullptr;
  }
  return data->contactInterface;
}
// The object handed to the other side: only an object that handles contacts.
GameObject* Reported(const BodyUserData* data) {
  // contactsDisabled plays no part here: with side A disabled and side B active, A gets no call,
  // yet B is still handed A's game object.
  return data != nullptr && data->contactInterface != nullptr ? data->gameObject : nullptr;
}
}  // namespace

void GameObjectContactListener::BeginContact(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  const BodyUserData* dataA = GetBodyUserData(a->GetBody());
  const BodyUserData* dataB = GetBodyUserData(b->GetBody());
  if (ContactInterface* receiver = Receiver(dataA)) {
    receiver->BeginContact(contact, a, b, Reported(dataB));
    receiver->BeginContact(contact, a, b);
    receiver->BeginContact(a, b);
  }
  // Side B's state is read after side A's callbacks have run, so a contactsDisabled set during
  // them already counts. The fixtures are swapped to keep the receiver's own one first.
  if (ContactInterface* receiver = Receiver(dataB)) {
    receiver->BeginContact(contact, b, a, Reported(dataA));
    receiver->BeginContact(contact, b, a);
    receiver->BeginContact(b, a);
  }
}

// Box2D also ends a touching contact when one of its bodies is destroyed, so this can run outside
// a world step.
void GameObjectContactListener::EndContact(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  const BodyUserData* dataA = GetBodyUserData(a->GetBody());
  const BodyUserData* dataB = GetBodyUserData(b->GetBody());
  if (ContactInterface* receiver = Receiver(dataA)) {
    receiver->EndContact(contact, a, b, Reported(dataB));
    receiver->EndContact(contact, a, b);
    receiver->EndContact(a, b);
  }
  if (ContactInterface* receiver = Receiver(dataB)) {
    receiver->EndContact(contact, b, a, Reported(dataA));
    receiver->EndContact(contact, b, a);
    receiver->EndContact(b, a);
  }
}

// Both sides get the same contact and manifold in Box2D's A/B order, so a receiver has to find out
// which fixture is its own.
void GameObjectContactListener::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
  const BodyUserData* dataA = GetBodyUserData(contact->GetFixtureA()->GetBody());
  const BodyUserData* dataB = GetBodyUserData(contact->GetFixtureB()->GetBody());
  if (dataA && dataA->contactInterface) dataA->contactInterface->PreSolve(contact, oldManifold);
  if (dataB && dataB->contactInterface) dataB->contactInterface->PreSolve(contact, oldManifold);
}

void GameObjectContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
  const BodyUserData* dataA = GetBodyUserData(contact->GetFixtureA()->GetBody());
  const BodyUserData* dataB = GetBodyUserData(contact->GetFixtureB()->GetBody());
  if (dataA && dataA->contactInterface) dataA->contactInterface->PostSolve(contact, impulse);
  if (dataB && dataB->contactInterface) dataB->contactInterface->PostSolve(contact, impulse);
}

}  // namespace vantorq::physics
