#pragma once
// The component of a tile layer object: keeps the layer's visible tiles in
// step with the camera. It points at the layer's drawing node, which the
// object's scene node owns, and takes that node out and destroys it when it
// goes, before the object's node does. Made only by the map builder; no
// entity definition names it.

#include "game/gameobject/component.h"

namespace vantorq {

namespace rendering {
class TiledLayerRenderer;
}

class TiledLayerComponent : public ComponentBase {
 public:
  explicit TiledLayerComponent(rendering::TiledLayerRenderer* renderer) : renderer_(renderer) {}
  ~TiledLayerComponent() override;

  std::int32_t GetUpdateOrder() const override { return 0; }
  std::int32_t GetDestroyOrder() const override { return 0; }
  ClassId GetClassId() const override { return ClassIdOf<TiledLayerComponent>(); }
  bool IsExactClass(ClassId id) const override { return id == GetClassId(); }
  bool IsA(ClassId id) const override { return id == GetClassId(); }
  // Brings the transform up to date when it moved, then the visible tiles.
  void LateUpdate(float dt) override;

  rendering::TiledLayerRenderer* GetRenderer() const { return renderer_; }

 private:
  rendering::TiledLayerRenderer* renderer_;  // owned by the object's scene node
};

}  // namespace vantorq
