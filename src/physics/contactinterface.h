#pragma once
// The receiver of one game object's contacts. The own fixture is always the
// fixture of the receiving object's body. Called inside the world step: a
// receiver must not create, destroy or move bodies there, only note what
// happened (the contact handler queues events).

class b2Contact;
class b2Fixture;
struct b2Manifold;
struct b2ContactImpulse;

namespace vantorq {

class GameObject;

namespace physics {

class ContactInterface {
 public:
  virtual ~ContactInterface() = default;
  virtual void BeginContact(b2Contact* contact, b2Fixture* own, b2Fixture* other,
                            GameObject* otherObject) = 0;
  virtual void BeginContact(b2Fixture* own, b2Fixture* other) = 0;
  virtual void BeginContact(b2Contact* contact, b2Fixture* own, b2Fixture* other) = 0;
  virtual void EndContact(b2Contact* contact, b2Fixture* own, b2Fixture* other,
                          GameObject* otherObject) = 0;
  virtual void EndContact(b2Fixture* own, b2Fixture* other) = 0;
  virtual void EndContact(b2Contact* contact, b2Fixture* own, b2Fixture* other) = 0;
  virtual void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) = 0;
  virtual void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) = 0;
};

}  // namespace physics
}  // namespace vantorq
