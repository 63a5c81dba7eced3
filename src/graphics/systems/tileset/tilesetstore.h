#pragma once
// One flat table of the tiles of every tileset image a world uses, and the
// tile layers translated into indices of that table. Index 0 is the empty
// tile; every other record holds its texture and its corners' texture
// coordinates (half a texel inside the tile, rows counted from the bottom
// because texture row 0 is the image's bottom row).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "util/tmxloader/tmxtypes.h"

namespace vantorq {

namespace glow {
class Texture;
}
namespace rendering {
class TextureLookup;
}

struct TileUV {
  const glow::Texture* texture = nullptr;  // in the texture list; not owned
  // (left, bottom), (left, top), (right, top), (right, bottom)
  std::array<glm::vec2, 4> uvs{};
};

struct TileLayerData {
  std::int32_t width = 0;   // in tiles
  std::int32_t height = 0;  // in tiles
  std::int32_t tileWidth = 0;
  std::int32_t tileHeight = 0;
  // One per cell, top row first: 0 = empty, otherwise the flip flags of the
  // cell in the top three bits and the store's tile index below.
  std::vector<std::uint32_t> tiles;
};

class TilesetStore {
 public:
  // Tileset textures are looked up under "tmx." + the tileset's name; the
  // lookup outlives the store.
  explicit TilesetStore(const rendering::TextureLookup& textures);

  // Registers every tileset image of the maps, in order; an image already
  // registered (through any path) keeps its tiles. Throws RuntimeError naming
  // the map and the image for an image that does not exist.
  void AddTilesets(const std::vector<const TMXMap*>& maps);
  // The records of one tileset, texture from the id "tmx." + its name. Throws
  // RuntimeError naming the tileset for a tile size below 1, an image side
  // below 1 or beyond the GL texture limit, and more tiles than the indices
  // of a cell can tell apart.
  std::vector<TileUV> BuildTileUVs(const TMXTileset& tileset) const;
  // Throws for a layer whose cell count is not width × height, a cell id below
  // every first id of the map's tilesets or beyond its tileset's tiles, and a
  // tileset that AddTilesets has not seen.
  TileLayerData BuildTileLayer(const TMXMap& map, const TMXTileLayer& layer) const;

  const std::vector<TileUV>& Tiles() const { return tiles_; }
  std::int32_t TileCount() const { return tileCount_; }

 private:
  std::filesystem::path ImagePath_(const TMXMap& map, const TMXTileset& tileset) const;

  const rendering::TextureLookup& textures_;
  std::int32_t tileCount_ = 1;
  std::vector<TileUV> tiles_;
  std::map<std::filesystem::path, std::int32_t> firstIndexByImage_;
  std::map<std::filesystem::path, std::filesystem::path> canonicalPathByImage_;
  std::set<std::filesystem::path> registeredImages_;
};

// ----- the part of drawing a tile layer that needs no GL

// Columns [firstColumn, endColumn) and rows [firstRow, endRow), rows counted
// from the layer's bottom.
struct VisibleTileRange {
  bool visible = false;
  std::int32_t firstColumn = 0;
  std::int32_t firstRow = 0;
  std::int32_t endColumn = 0;
  std::int32_t endRow = 0;
};

// The tiles of a layer at layerPosition that fall into the view (origin and
// size in world pixels), padded by one tile to the right and the top. The
// range never leaves the layer; a non-positive tile size gives nothing.
VisibleTileRange ComputeVisibleTiles(glm::vec2 layerPosition, glm::ivec2 layerSize,
                                     glm::ivec2 tileSize, glm::vec2 viewOrigin, glm::vec2 viewSize);

// The corner UVs of a tile (lower left, upper left, upper right, lower
// right) after the entry's flip flags: diagonal swaps lower left and upper
// right, then horizontal swaps left and right, then vertical lower and upper.
std::array<glm::vec2, 4> FlipTileUVs(std::array<glm::vec2, 4> uvs, std::uint32_t entry);

}  // namespace vantorq
