#pragma once
// The Box2D world of the game, in metres (64 pixels per metre), with the
// contact listener that routes contacts to the game objects.
//
// Debian's Box2D keeps its assertions on: creating or destroying a body while
// the world steps aborts the process. Bodies are therefore created and
// destroyed through this class: a body destroyed during a step (from a
// contact callback) is destroyed right after the step instead, and a body
// asked for during a step is refused with an error.

#include <memory>
#include <vector>

class b2World;
class b2Body;
struct b2BodyDef;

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

  // One step; bodies destroyed during it go right after it.
  void Step(float dt, int velocityIterations, int positionIterations);
  // Null, with an error logged, while the world steps.
  b2Body* CreateBody(const b2BodyDef& def);
  // Null is ignored; during a step the body goes after the step.
  void DestroyBody(b2Body* body);
  bool IsLocked() const;

  // Whether the world's debug drawing is wanted this frame; off when made.
  bool GetDebugDrawEnabled() const { return debugDrawEnabled_; }
  void SetDebugDrawEnabled(bool on) { debugDrawEnabled_ = on; }

 private:
  void DestroyDeferred_();

  std::unique_ptr<GameObjectContactListener> contactListener_;
  std::unique_ptr<b2World> world_;
  std::vector<b2Body*> deferredDestroys_;
  bool debugDrawEnabled_ = false;
};

}  // namespace vantorq::physics
