/*
 * Both components work out an absolute position from the camera in every late update instead of
 * adding up movements, so no rounding error builds up. The layer component builds its row once
 * under a child transform, and Place then moves only that transform while the objects keep their
 * places within the row. The object component overwrites its own transform and therefore measures
 * from a base noted at construction.
 */
#include "game/components/graphics/parallaxcomponents.h"

#include <cmath>
#include <string>

#include <glm/common.hpp>

#include "coreinterface/coreinterface.h"
#include "game/components/graphics/createdobjects.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

// --- ParallaxLayerComponent ------------------------------------------------------

ParallaxLayerComponent::ParallaxLayerComponent(const ComponentCreationData& data)
    : GameComponent<ParallaxLayerComponent>(data) {
  const auto entityIds = PropertyGet::as<std::vector<GameObjectName>>(data, "entityIds");
  const auto offset = PropertyGet::as<glm::vec2>(data, "offset");
  const auto spacingCorrection = PropertyGet::as<int>(data, "spacingCorrection");
  factor = PropertyGet::as<glm::vec2>(data, "factor");
  useCameraYOriginAsBase = PropertyGet::as<bool>(data, "useCameraYOriginAsBase");
  layerTransform = gameObject->GetTransform()->CreateChild();

  // The cursor is a position within the layer. With an offset of 10, a first object 100 wide and a
  // spacing correction of -2, the second object starts at 108. An entity that could not be made
  // does not move the cursor, so it leaves no gap.
  glm::vec2 cursor = offset;
  for (const GameObjectName& entry : entityIds) {
    EntityCreationData creation(core, entry.name, gameObject->GetDrawLayer(), 0, cursor, 0.0f,
                                {1.0f, 1.0f}, entry.name, layerTransform, {}, {});
    std::unique_ptr<GameObject> object = core->GetEntityFactory().CreateGameObject(creation);
    if (object == nullptr) continue;
    GameObject* raw = object.get();
    gameObjectList->AddGameObject(std::move(object));
    const AABB bounds = LocalDrawnBounds(raw);
    // An object without drawn bounds counts as zero wide, but the spacing correction still applies
    // to it.
    const float width = bounds.IsEmpty() ? 0.0f : bounds.max.x - bounds.min.x;
    cursor.x += static_cast<float>(spacingCorrection) + width;
    layerObjects.emplace_back(raw);
  }
  // Puts the layer in place at once instead of leaving it at its initial position until the first
  // late update.
  Place();
}

ParallaxLayerComponent::~ParallaxLayerComponent() {
  for (SafeGameObjectPtr& object : layerObjects) DetachAndRemove(object.Get());
  layerObjects.clear();
}

void ParallaxLayerComponent::LateUpdate(float) { Place(); }

void ParallaxLayerComponent::Place() {
  const rendering::CameraView& view = core->GetCamera().GetView();
  const glm::vec2 camera = view.GetPosition();
  const glm::vec2 own = gameObject->GetTransform()->GetWorldPosition();
  // With the camera origin as base, own.y cancels out in the subtraction below, so the vertical
  // shift depends only on the view's scaled origin and the factor.
  const float y = useCameraYOriginAsBase ? view.GetScaledOrigin().y + own.y : camera.y;
  // With the camera at 510, the object at 100 and a factor of 0.25, the shift is 102.5, cut to
  // 102.
  layerTransform->SetPosition(
      {std::trunc((camera.x - own.x) * factor.x), std::trunc((y - own.y) * factor.y)});
}

// --- ParallaxObjectComponent -----------------------------------------------------

ParallaxObjectComponent::ParallaxObjectComponent(const ComponentCreationData& data)
    : GameComponent<ParallaxObjectComponent>(data) {
  factor = PropertyGet::as<glm::vec2>(data, "factor");
  offset = PropertyGet::as<glm::vec2>(data, "offset");
  useCameraYOriginAsBase = PropertyGet::as<bool>(data, "useCameraYOriginAsBase");
  useFloatPosition = PropertyGet::as<bool>(data, "useFloatPosition");
  // Noted once, because LateUpdate overwrites the transform; reading it back each frame would feed
  // the shifted position into the next shift.
  base = gameObject->GetTransform()->GetWorldPosition() + offset;
}

void ParallaxObjectComponent::LateUpdate(float) {
  const rendering::CameraView& view = core->GetCamera().GetView();
  const glm::vec2 camera = view.GetPosition();
  const float cameraY = useCameraYOriginAsBase ? view.GetScaledOrigin().y + base.y : camera.y;
  // A base of 100, a camera at 500 and a factor of 0.25 give 200.
  glm::vec2 position{(camera.x - base.x) * factor.x + base.x,
                     (cameraY - base.y) * factor.y + base.y};
  if (!useFloatPosition) position = glm::trunc(position);
  gameObject->GetTransform()->SetPosition(position);
}

}  // namespace vantorq
