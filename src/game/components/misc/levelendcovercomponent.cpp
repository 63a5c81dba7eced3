/*
 * Lays a single-coloured rectangle over an area placed relative to the object, built once from its
 * properties.
 */
#include "game/components/misc/levelendcovercomponent.h"

#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"

namespace vantorq {

LevelEndCoverComponent::LevelEndCoverComponent(const ComponentCreationData& data)
    : GameComponent<LevelEndCoverComponent>(data) {
  const auto offset = PropertyGet::as<glm::vec2>(data, "offset");
  const auto size = PropertyGet::as<glm::vec2>(data, "size");
  const auto color = PropertyGet::as<glm::vec4>(data, "color");
  // The quad starts at the local origin, because the offset is put into the transform instead. Its
  // vertices are white, and the configured colour is set on the node.
  const vertice::Quad quad = vertice::GenerateQuadFromBounds({0.0f, 0.0f}, size, vertice::kWhite);
  rendering::Transform* transform = gameObject->GetTransform();
  // This moves the object's own transform, so whatever else hangs on it shifts by the offset too.
  transform->SetPosition(transform->GetPosition() + offset);
  transform->MarkDirty();
  node = gameObject->GetObjectNode()->AddChild<rendering::DefaultVerticeRenderer>(
      transform, nullptr, nullptr, VerticeView(quad.data(), quad.data() + quad.size()),
      gameObject->GetDrawLayer());
  // The property counts from 0 to 255, the node from 0 to 1: 51 becomes 0.2, alpha included.
  node->overlayColor = color / 255.0f;
}

}  // namespace vantorq
