#pragma once
// Forwards Box2D contacts to the game objects that own the two bodies. No
// game object reacts to contacts in this build yet; the listener counts them.

#include <box2d/b2_world_callbacks.h>

#include <cstdint>

namespace vantorq::physics {

class GameObjectContactListener : public b2ContactListener {
 public:
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

  std::uint64_t BeginCount() const { return begins_; }
  std::uint64_t EndCount() const { return ends_; }

 private:
  std::uint64_t begins_ = 0;
  std::uint64_t ends_ = 0;
};

}  // namespace vantorq::physics
