#pragma once
// Routes Box2D's contact callbacks to the contact interfaces of the game
// objects that own the two bodies: side A first, then side B. Keeps no state.

#include <box2d/b2_world_callbacks.h>

namespace vantorq::physics {

class GameObjectContactListener : public b2ContactListener {
 public:
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
};

}  // namespace vantorq::physics
