#pragma once
// What the game keeps in Box2D's user-data slots. A body carries the address
// of its physics component's BodyUserData (0 for bodies without an owner,
// such as level collision); a fixture carries its role (FixtureID), -1
// included.

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include <cstdint>

#include "physics/fixtureid.h"

namespace vantorq {

class GameObject;

namespace physics {

class ContactInterface;

struct BodyUserData {
  GameObject* gameObject = nullptr;
  // Receiver of the object's contacts; null when the object has no contact handler.
  ContactInterface* contactInterface = nullptr;
  // Begin and end contacts are not reported to this side while set.
  bool contactsDisabled = false;
};

inline void SetBodyUserData(b2BodyDef& def, BodyUserData* data) {
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(data);
}
inline BodyUserData* GetBodyUserData(const b2Body* body) {
  return body ? reinterpret_cast<BodyUserData*>(const_cast<b2Body*>(body)->GetUserData().pointer)
              : nullptr;
}
inline GameObject* GetBodyGameObject(const b2Body* body) {
  const BodyUserData* data = GetBodyUserData(body);
  return data ? data->gameObject : nullptr;
}

inline void SetFixtureRole(b2FixtureDef& def, FixtureID role) {
  def.userData.pointer =
      static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<std::int32_t>(role)));
}
inline FixtureID GetFixtureRole(const b2Fixture* fixture) {
  const auto value =
      static_cast<std::intptr_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
  return static_cast<FixtureID>(static_cast<std::int32_t>(value));
}

}  // namespace physics
}  // namespace vantorq
