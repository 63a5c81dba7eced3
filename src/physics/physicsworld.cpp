#include "physics/physicsworld.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "common/log/log.h"
#include "physics/gameobjectcontactlistener.h"

namespace vantorq::physics {

PhysicsWorld::PhysicsWorld(float gravityX, float gravityY)
    : contactListener_(std::make_unique<GameObjectContactListener>()),
      world_(std::make_unique<b2World>(b2Vec2(gravityX, gravityY))) {
  world_->SetContactListener(contactListener_.get());
}

PhysicsWorld::~PhysicsWorld() {
  // The world frees its bodies without calling the listener; unhook it anyway
  // so that nothing can reach it on the way out.
  world_->SetContactListener(nullptr);
  world_.reset();
  contactListener_.reset();
}

void PhysicsWorld::Step(float dt, int velocityIterations, int positionIterations) {
  world_->Step(dt, velocityIterations, positionIterations);
  DestroyDeferred_();
}

b2Body* PhysicsWorld::CreateBody(const b2BodyDef& def) {
  if (world_->IsLocked()) {
    VANTORQ_LOG_ERROR("[physics] unable to create a body while the world steps");
    return nullptr;
  }
  return world_->CreateBody(&def);
}

void PhysicsWorld::DestroyBody(b2Body* body) {
  if (body == nullptr) return;
  if (world_->IsLocked()) {
    // Its owner may be gone by the time the step ends: the body reports no
    // owner from now on.
    body->GetUserData().pointer = 0;
    if (std::find(deferredDestroys_.begin(), deferredDestroys_.end(), body) ==
        deferredDestroys_.end()) {
      deferredDestroys_.push_back(body);
    }
    return;
  }
  world_->DestroyBody(body);
}

bool PhysicsWorld::IsLocked() const { return world_->IsLocked(); }

void PhysicsWorld::DestroyDeferred_() {
  std::vector<b2Body*> bodies;
  bodies.swap(deferredDestroys_);
  for (b2Body* body : bodies) world_->DestroyBody(body);
}

}  // namespace vantorq::physics
