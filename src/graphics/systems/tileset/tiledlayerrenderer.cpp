/*
 * Draws the part of a tile layer that the camera sees. UpdateVisibleTiles gets the range of cells
 * in view and refills one vertex list per texture; Render submits the lists that are not empty.
 * Vertices are relative to the layer and get the world matrix only in Render, while the position
 * given to the update merely selects cells, so both must describe the same place. The lists stay
 * as they are until the next update, which is needed whenever the camera or the layer moves.
 */
#include "graphics/systems/tileset/tiledlayerrenderer.h"

#include <glad/gl.h>

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/renderinterface.h"

namespace vantorq::rendering {

// Copies the cells, so the layer data may go away afterwards. The camera, the transform and the
// store are already used here for the first fill.
TiledLayerRenderer::TiledLayerRenderer(CoreInterface* core, Transform* transform,
                                       const TilesetStore* tilesetStore, const TileLayerData& layer,
                                       DrawLayer drawLayer)
    : RenderNode("<tiled_layer>", drawLayer),
      core(core),
      tilesetStore(tilesetStore),
      transform(transform),
      layerSize(layer.width, layer.height),
      tileSize(layer.tileWidth, layer.tileHeight),
      tiles(layer.tiles) {
  localBounds.min = {0.0f, 0.0f};
  // The factors become floats before the product, so a huge layer cannot overflow an integer. 100
  // columns of 16 pixels give 1600.
  localBounds.max = {static_cast<float>(layerSize.x) * static_cast<float>(tileSize.x),
                     static_cast<float>(layerSize.y) * static_cast<float>(tileSize.y)};
  UpdateVisibleTiles(transform->GetWorldPosition());
}

void TiledLayerRenderer::UpdateVisibleTiles(glm::vec2 layerPosition) {
  // Emptied before any early return, or tiles of the previous view would still be drawn. The lists
  // themselves stay in the map and keep their memory for the next fill.
  for (auto& [texture, vertices] : batches) vertices.clear();
  Camera& camera = core->GetCamera();
  const glm::vec2 origin = camera.GetView().GetScaledOrigin() + camera.GetOffset();
  const glm::vec2 size = camera.GetView().GetScaledSize();
  const VisibleTileRange range =
      ComputeVisibleTiles(layerPosition, layerSize, tileSize, origin, size);
  if (!range.visible) return;
  const std::size_t columns = static_cast<std::size_t>(layerSize.x);
  const std::size_t rows = static_cast<std::size_t>(layerSize.y);
  // Cells and tiles both come from map data: check every index taken from them.
  if (tiles.size() != columns * rows) {
    // This runs every frame, so one flag, shared with the warning further down, limits the log to
    // a single message per layer.
    if (!warnedBadEntry_) {
      VANTORQ_LOG_WARN("[tiles] layer cells do not match its size [cells: '"
                       << tiles.size() << "', columns: '" << columns << "', rows: '" << rows
                       << "']");
      warnedBadEntry_ = true;
    }
    return;
  }
  const std::vector<TileUV>& records = tilesetStore->Tiles();
  const float tw = static_cast<float>(tileSize.x), th = static_cast<float>(tileSize.y);
  const glow::Texture* lastTexture = nullptr;
  std::vector<Vertice>* batch = nullptr;
  for (std::int32_t r = range.firstRow; r < range.endRow; ++r) {
    for (std::int32_t c = range.firstColumn; c < range.endColumn; ++c) {
      // Range rows count up from the bottom, stored rows down from the top. With 4 columns and 3
      // rows, c = 1 and r = 0 read cell 1 + (3 - 0 - 1) * 4 = 9, in the last stored row.
      const std::uint32_t entry =
          tiles[static_cast<std::size_t>(c) + (rows - static_cast<std::size_t>(r) - 1) * columns];
      if (entry == 0) continue;
      const std::uint32_t index = entry & kTMXIdMask;
      if (index >= records.size()) {
        if (!warnedBadEntry_) {
          VANTORQ_LOG_WARN("[tiles] tile entry beyond the tileset store [entry: '"
                           << entry << "', tiles: '" << records.size() << "']");
          warnedBadEntry_ = true;
        }
        continue;
      }
      const TileUV& record = records[index];
      // Runs of one texture skip the map lookup. The pointer survives later insertions because an
      // unordered_map never moves its elements, and the null test covers a first record whose
      // texture is null like lastTexture.
      if (!batch || record.texture != lastTexture) {
        batch = &batches[record.texture];
        lastTexture = record.texture;
      }
      const std::array<glm::vec2, 4> uv = FlipTileUVs(record.uvs, entry);
      const float x0 = static_cast<float>(c) * tw, x1 = x0 + tw;
      const float y0 = static_cast<float>(r) * th, y1 = y0 + th;
      Vertice v;
      // Six vertices per cell: two triangles that share the diagonal from upper left to lower
      // right.
      auto put = [&](float x, float y, const glm::vec2& texCoord) {
        v.position = {x, y};
        v.uv = texCoord;
        batch->push_back(v);
      };
      // Corners: uv[0] lower left, uv[1] upper left, uv[2] upper right, uv[3] lower right.
      put(x0, y0, uv[0]);
      put(x0, y1, uv[1]);
      put(x1, y0, uv[3]);
      put(x0, y1, uv[1]);
      put(x1, y1, uv[2]);
      put(x1, y0, uv[3]);
    }
  }
}

// The render data is ignored, so a tint or alpha passed down does not affect the layer. The
// commands refer to the batches' vertices, which must not be refilled before they are drawn.
void TiledLayerRenderer::Render(RenderInterface* renderInterface, RenderData) {
  const glow::Sampler* nearest = GetSampler(GL_NEAREST);
  for (const auto& [texture, vertices] : batches) {
    if (vertices.empty()) continue;
    RenderCommand command = CreateDefaultRenderCommand(drawLayer);
    command.texture = texture;
    command.sampler = nearest;
    command.vertexData = VerticeView(vertices);
    command.model = transform->GetWorldMatrix();
    renderInterface->AddCommand(command);
  }
}

// Covers the whole layer, not just the cells now in view.
AABB TiledLayerRenderer::GetWorldBounds() {
  return TransformAABB(localBounds, transform->GetWorldMatrix());
}

}  // namespace vantorq::rendering
