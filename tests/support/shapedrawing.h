#pragma once
// The physics debug drawing of bodies' shapes on an object of its own, over
// the scene, for drawing tests on the running core. Its lines are rebuilt by
// DrawWorld before each picture.

#include <memory>

#include "coreinterface/coreinterface.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/systems/box2ddebug/box2ddebugrenderer.h"

namespace vantorq::test {

inline rendering::Box2dDebugRenderer* AddShapeDrawing(CoreInterface& core) {
  GameObjectCreationInfo info;
  info.core = &core;
  info.drawLayer = rendering::DrawLayer::SceneOverlay;
  info.updateGroup = GameObjectUpdateGroup::Always;
  auto shapes = std::make_unique<GameObject>("shapes", "shapes", info, 0);
  auto* debug = shapes->GetObjectNode()->AddChild<rendering::Box2dDebugRenderer>();
  debug->SetFlags(b2Draw::e_shapeBit);
  core.GetGameObjectList().AddGameObject(std::move(shapes));
  return debug;
}

}  // namespace vantorq::test
