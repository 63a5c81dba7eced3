/*
 * Casts one ray down per update and turns the hit's fraction into the place, size and opacity of a
 * quad. The constructor sets up a reusable query, a child transform of the object and a node drawn
 * through that transform; Update then changes only these. The destructor takes the node out of its
 * parent, which owns it.
 */
#include "game/components/graphics/shadowcomponent.h"

#include <cmath>
#include <string>

#include "coreinterface/coreinterface.h"
#include "game/components/graphics/atlasimagecomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"
#include "physics/physicsqueries.h"

namespace vantorq {

ShadowComponent::ShadowComponent(const ComponentCreationData& data)
    : GameComponent<ShadowComponent>(data) {
  // Only these two fixture kinds stop the ray, and the closest-hit mode makes the front hit the
  // floor the shadow falls on.
  query = std::make_unique<physics::RaycastQuery>(
      core->GetPhysicsWorld(),
      std::unordered_set<FixtureID>{FixtureID::WALL, FixtureID::DESTROYABLE_OBJECT},
      physics::RaycastMode::ClosestHit);
  const auto resourceId = PropertyGet::as<std::string>(data, "resourceId");
  const auto imageId = PropertyGet::as<std::string>(data, "imageId");
  const AtlasFrameRef image = LookUpAtlasFrameOrEmpty(core, resourceId, imageId);
  const vertice::Quad quad = vertice::GenerateQuadFromAtlasFrame(image.frame, vertice::kWhite);

  shadowTransform = gameObject->GetTransform()->CreateChild();
  auto renderer = std::make_unique<rendering::DefaultVerticeRenderer>(
      shadowTransform, image.texture, nullptr, VerticeView(quad.data(), quad.data() + quad.size()),
      data.drawLayer);
  if (image.texture != nullptr) renderer->samplerFilter = rendering::kLinearFilter;
  node = data.objectNode->AddChild(std::move(renderer));
}

ShadowComponent::~ShadowComponent() {
  if (node != nullptr && node->parent != nullptr) node->parent->RemoveChild(node);
}

void ShadowComponent::Update(float) {
  // The query is reused, so old hits must go before the check for an empty result.
  query->hits.clear();
  const glm::vec2 position = gameObject->GetTransform()->GetWorldPosition();
  query->Cast(position, {position.x, position.y - kRayLength});
  if (query->hits.empty()) {
    node->visible = false;
    return;
  }
  node->visible = true;
  // A hit at fraction 0.25 means a height of 50 px and f = 0.75, used for both scale and alpha.
  const float height = query->hits.front().fraction * kRayLength;
  const float f = (kRayLength - height) / kRayLength;
  // The shadow hangs from the object's transform; an object that turns (an
  // odin aiming) would swing it off the floor and tilt it. Undo the turn so
  // it lies level, straight below.
  const float angle = gameObject->GetTransform()->GetWorldAngle();
  // With a quarter turn and a height of 50 the local position is (-50, 0), which the object's
  // rotation carries to (0, -50).
  shadowTransform->SetPosition({-height * std::sin(angle), -height * std::cos(angle)});
  shadowTransform->SetAngle(-angle);
  shadowTransform->SetScale({f, f});
  shadowTransform->MarkDirty();
  node->alpha = f;
}

}  // namespace vantorq
