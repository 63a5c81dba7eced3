#pragma once
// Draws the tiles of one tile layer that fall into the camera's view, one
// vertex list per tileset texture, kept across frames.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "graphics/scenegraph/scenegraph.h"
#include "graphics/systems/tileset/tilesetstore.h"

namespace vantorq {
class CoreInterface;
}

namespace vantorq::rendering {

class TiledLayerRenderer : public RenderNode {
 public:
  // Core, transform and store are not owned and outlive the node.
  TiledLayerRenderer(CoreInterface* core, Transform* transform, const TilesetStore* tilesetStore,
                     const TileLayerData& layer, DrawLayer drawLayer);

  // Rebuilds the batches for the layer at its world position; every frame.
  // Entries that name no tile of the store are skipped.
  void UpdateVisibleTiles(glm::vec2 layerPosition);

  void Render(RenderInterface* renderInterface, RenderData data) override;
  AABB GetLocalBounds() override { return localBounds; }
  AABB GetWorldBounds() override;

  CoreInterface* core;               // not owned
  const TilesetStore* tilesetStore;  // not owned
  Transform* transform;              // not owned
  glm::ivec2 layerSize{0, 0};        // columns, rows
  glm::ivec2 tileSize{0, 0};         // pixels
  std::vector<std::uint32_t> tiles;  // top row first
  AABB localBounds;
  std::unordered_map<const glow::Texture*, std::vector<Vertice>> batches;

 private:
  bool warnedBadEntry_ = false;
};

}  // namespace vantorq::rendering
