#pragma once
// The Box2D world of the game, in metres (64 pixels per metre), with the
// contact listener that forwards contacts to the game objects.

#include <memory>

class b2World;

namespace vantorq::physics {

constexpr float kPixelsPerMetre = 64.0f;

class GameObjectContactListener;

class PhysicsWorld {
 public:
  PhysicsWorld(float gravityX, float gravityY);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  b2World& GetWorld() { return *world_; }
  GameObjectContactListener& GetContactListener() { return *contactListener_; }

 private:
  std::unique_ptr<GameObjectContactListener> contactListener_;
  std::unique_ptr<b2World> world_;
};

}  // namespace vantorq::physics
