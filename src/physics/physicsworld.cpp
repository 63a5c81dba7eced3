#include "physics/physicsworld.h"

#include <box2d/box2d.h>

#include "physics/gameobjectcontactlistener.h"

namespace vantorq::physics {

void GameObjectContactListener::BeginContact(b2Contact*) { ++begins_; }
void GameObjectContactListener::EndContact(b2Contact*) { ++ends_; }
void GameObjectContactListener::PreSolve(b2Contact*, const b2Manifold*) {}
void GameObjectContactListener::PostSolve(b2Contact*, const b2ContactImpulse*) {}

PhysicsWorld::PhysicsWorld(float gravityX, float gravityY)
    : contactListener_(std::make_unique<GameObjectContactListener>()),
      world_(std::make_unique<b2World>(b2Vec2(gravityX, gravityY))) {
  world_->SetContactListener(contactListener_.get());
}

PhysicsWorld::~PhysicsWorld() {
  // The listener goes first, then the world; the world must not call it on
  // its way out.
  world_->SetContactListener(nullptr);
  contactListener_.reset();
  world_.reset();
}

}  // namespace vantorq::physics
