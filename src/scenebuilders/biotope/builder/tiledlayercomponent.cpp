/*
 * Each late update refreshes the node's world transform if it is dirty before choosing the visible
 * tiles from its position, and the destructor detaches the node only while it still has a parent.
 */
#include "scenebuilders/biotope/builder/tiledlayercomponent.h"

#include "graphics/scenegraph/transform.h"
#include "graphics/systems/tileset/tiledlayerrenderer.h"

namespace vantorq {

TiledLayerComponent::~TiledLayerComponent() {
  if (renderer_ != nullptr && renderer_->parent != nullptr) {
    renderer_->parent->RemoveChild(renderer_);  // the returned node goes at once
  }
}

void TiledLayerComponent::LateUpdate(float) {
  rendering::Transform* transform = renderer_->transform;
  if (transform->IsDirty()) transform->UpdateWorldTransform();
  renderer_->UpdateVisibleTiles(transform->GetWorldPosition());
}

}  // namespace vantorq
