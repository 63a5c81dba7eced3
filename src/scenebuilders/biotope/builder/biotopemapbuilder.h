#pragma once
// Builds the layers of one map. A layer's name may hold a draw layer's name
// between angle brackets (its identifier, "terrain <Mobs>"); a layer without
// one falls under the identifier of the nearest layer above it. The visible
// tile layers become one drawn object each, on the "AFTER_" twin of their
// draw layer, and the visible objects of identified object groups become
// entities on the draw layer itself, draw layer by draw layer from the front
// (lowest value) to the back. Objects of the skipped types belong to the
// world builder and are never made here.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/enums/drawlayer.h"
#include "util/tmxloader/tmxtypes.h"

namespace vantorq {

class CoreInterface;
class GameObject;
class TiledEntityBuilder;
class TilesetStore;

namespace biotope {

struct LayerIdentifier {
  rendering::DrawLayer layer = rendering::DrawLayer::LAST;  // LAST: names no draw layer
  bool present = false;                                     // the name holds "<...>" at all
};

// The first "<...>" of the name, trimmed, looked up case-sensitively among
// the draw layer names.
LayerIdentifier GetLayerIdentifier(std::string_view name);

}  // namespace biotope

class BiotopeMapBuilder {
 public:
  struct LayerBucket {
    std::vector<TMXLayerInfo> tileLayers;    // from the top of the layer stack down
    std::vector<TMXLayerInfo> objectGroups;  // the same
  };
  // Ascending draw layer: the front first.
  using LayerCollection = std::map<rendering::DrawLayer, LayerBucket>;

  BiotopeMapBuilder(CoreInterface* core, std::set<std::string> skippedTypes);

  // The map's visible tile layers and identified, visible object groups by
  // draw layer. Throws RuntimeError for an object group whose identifier
  // names no draw layer, and for a tile layer with no identifier at or above
  // it.
  LayerCollection CollectLayers(const TMXMap& map) const;
  // Tile layer objects and entities of the map at its x offset (pixels).
  // Throws what CollectLayers and the tileset store throw; objects made
  // before stay queued in the object list.
  void BuildMap(const TMXMap& map, std::uint32_t offsetX, TiledEntityBuilder& entities,
                const TilesetStore& tilesets);
  // One object "<TileLayer> <name>" with the layer's drawing node and its
  // TiledLayerComponent, handed to the object list; null for a hidden layer.
  GameObject* CreateTileLayerObject(const TMXMap& map, const TMXTileLayer& layer,
                                    const TilesetStore& tilesets, rendering::DrawLayer drawLayer,
                                    std::uint32_t offsetX);

  const std::set<std::string>& GetSkippedTypes() const { return skippedTypes_; }

 private:
  CoreInterface* core_;
  std::set<std::string> skippedTypes_;
};

}  // namespace vantorq
