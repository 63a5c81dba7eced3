/*
 * Draws the Box2D world through a renderer node that the constructor adds to the object and
 * installs as the world's debug draw. After that the flag in the physics world decides, at each
 * late update, whether the shapes are drawn anew.
 */
#include "game/debug/box2ddebugcomponent.h"

#include <box2d/b2_world.h>

#include "config/configloader.h"
#include "coreinterface/coreinterface.h"
#include "game/gameobject/gameobject.h"
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"
#include "physics/physicsworld.h"

namespace vantorq {

namespace {
bool Colorize() { return config::GetValue("debug.box2d.overlay.colorize").as<bool>(); }
}  // namespace

Box2DDebugComponent::Box2DDebugComponent(const ComponentCreationData& data)
    : GameComponent<Box2DDebugComponent>(data) {
  renderer = gameObject->GetObjectNode()->AddChild<rendering::Box2dDebugRenderer>();
  // The overlay shows the physics as it is, not as the scene light tints it.
  renderer->lightInfluence = 0.0f;
  physics::PhysicsWorld& world = core->GetPhysicsWorld();
  world.GetWorld().SetDebugDraw(renderer);
  world.SetDebugDrawEnabled(config::GetValue("debug.box2d.overlay").as<bool>());
  renderer->colorize = Colorize();
}

// Box2D keeps only a raw pointer to the renderer, so it is taken out before the node can go away.
Box2DDebugComponent::~Box2DDebugComponent() {
  physics::PhysicsWorld& world = core->GetPhysicsWorld();
  world.SetDebugDrawEnabled(false);
  world.GetWorld().SetDebugDraw(nullptr);
}

void Box2DDebugComponent::LateUpdate(float) {
  physics::PhysicsWorld& world = core->GetPhysicsWorld();
  const bool enabled = world.GetDebugDrawEnabled();
  if (enabled) renderer->colorize = Colorize();
  // Clearing also happens while the overlay is off; otherwise the last shapes drawn would stay on
  // screen after switching it off.
  renderer->Clear();
  if (enabled) world.GetWorld().DebugDraw();
}

}  // namespace vantorq
