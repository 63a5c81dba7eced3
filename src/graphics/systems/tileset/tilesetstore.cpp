/*
 * Collects the tiles of many maps' tilesets into one list and rewrites map cells as indices into
 * it. AddTilesets registers each image once, whatever path a map uses for it; BuildTileLayer then
 * looks up the map's tilesets, so these must be registered before. The two free functions serve
 * drawing: ComputeVisibleTiles picks the cells in view and FlipTileUVs turns a tile's texture
 * corners by the flip bits kept in the cell. Map data that does not add up is reported by
 * throwing.
 */
#include "graphics/systems/tileset/tilesetstore.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "common/platform/runtimeerror.h"
#include "graphics/opengl/sgl.h"
#include "graphics/util/texturelookup.h"

namespace vantorq {

TilesetStore::TilesetStore(const rendering::TextureLookup& textures) : textures_(textures) {
  // A blank record takes index 0, so that 0 in a layer can mean an empty cell.
  tiles_.push_back(TileUV{});
}

std::filesystem::path TilesetStore::ImagePath_(const TMXMap& map, const TMXTileset& tileset) const {
  // Images are named relative to the map, not to whatever folder the game runs in.
  return std::filesystem::path(map.path).parent_path() / std::filesystem::path(tileset.imageSource);
}

// The first tileset to name an image supplies its records; later ones only have their path mapped
// to that image. A throw leaves the tilesets handled before it in the store.
void TilesetStore::AddTilesets(const std::vector<const TMXMap*>& maps) {
  for (const TMXMap* map : maps) {
    for (const TMXTileset& tileset : map->tilesets) {
      const std::filesystem::path image = ImagePath_(*map, tileset);
      std::error_code error;
      const std::filesystem::path canonical = std::filesystem::canonical(image, error);
      if (error) {
        VANTORQ_THROW("tileset image not found [map: '" << map->path << "', tileset: '"
                                                        << tileset.name << "', image: '"
                                                        << image.string() << "']");
      }
      // Noted even for an image already registered, since BuildTileLayer looks up the path as the
      // map spells it. Maps in different folders reach one image by different spellings.
      canonicalPathByImage_[image] = canonical;
      if (registeredImages_.count(canonical)) continue;
      // Built before the image is marked as registered: if this throws, no index or record of the
      // image is left behind.
      std::vector<TileUV> records = BuildTileUVs(tileset);
      registeredImages_.insert(canonical);
      // The image's block starts at the current count. If that is 9 and the image has 6 tiles,
      // they take 9 to 14 and the next image starts at 15.
      firstIndexByImage_[canonical] = tileCount_;
      tiles_.insert(tiles_.end(), records.begin(), records.end());
      tileCount_ += static_cast<std::int32_t>(records.size());
    }
  }
}

std::vector<TileUV> TilesetStore::BuildTileUVs(const TMXTileset& tileset) const {
  const std::int32_t tw = tileset.tileWidth, th = tileset.tileHeight;
  const std::int32_t w = tileset.imageWidth, h = tileset.imageHeight;
  // Both size checks come before the division and the unsigned casts below, which rely on positive
  // values.
  if (tw <= 0 || th <= 0) {
    VANTORQ_THROW("invalid tile size [tileset: '" << tileset.name << "', tilewidth: '" << tw
                                                  << "', tileheight: '" << th << "']");
  }
  if (w <= 0 || h <= 0) {
    VANTORQ_THROW("invalid tileset image size [tileset: '" << tileset.name << "', width: '" << w
                                                           << "', height: '" << h << "']");
  }
  // No texture can be larger, and the records are reserved from these sizes.
  const std::uint32_t limit = sgl::GetMaxTextureSize();
  if (static_cast<std::uint32_t>(w) > limit || static_cast<std::uint32_t>(h) > limit) {
    VANTORQ_THROW("tileset image larger than the largest texture [tileset: '"
                  << tileset.name << "', width: '" << w << "', height: '" << h << "', limit: '"
                  << limit << "']");
  }
  // Whole tiles only: a width of 100 with tiles of 16 gives 6 columns.
  const std::int32_t columns = w / tw, rows = h / th;
  // Indices share a cell value with the flip flags.
  const auto count = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
  // Added in 64 bits so the sum cannot wrap. A total of mask + 1 is still allowed, because indices
  // start at 0 and the highest is then the mask itself.
  if (static_cast<std::uint64_t>(tileCount_) + count > kTMXIdMask + std::uint64_t{1}) {
    VANTORQ_THROW("too many tiles for one world [tileset: '"
                  << tileset.name << "', tiles: '" << count << "', stored: '" << tileCount_
                  << "']");
  }
  const glow::Texture* texture = textures_.GetTexture("tmx." + tileset.name);
  const float invW = 1.0f / static_cast<float>(w), invH = 1.0f / static_cast<float>(h);
  std::vector<TileUV> records;
  records.reserve(static_cast<std::size_t>(count));
  // Goes row by row from the top, so a record's position equals the tile's id within its tileset:
  // with 6 columns, row 1, column 2 is tile 8.
  for (std::int32_t row = 0; row < rows; ++row) {
    for (std::int32_t column = 0; column < columns; ++column) {
      // Edges are drawn in by half a texel to the centres of the outer texels, which keeps
      // neighbouring tiles from bleeding in. For a 64 pixel image and 16 pixel tiles, column 1
      // runs from 16.5 / 64 to 31.5 / 64.
      const float left = (static_cast<float>(column * tw) + 0.5f) * invW;
      const float right = (static_cast<float>((column + 1) * tw) - 0.5f) * invW;
      // v grows upward while rows count down, hence the reversal. With 2 rows of 16 in a height of
      // 32, row 0 spans 16.5 / 32 to 31.5 / 32, the upper half.
      const float bottom = (static_cast<float>((rows - row - 1) * th) + 0.5f) * invH;
      const float top = (static_cast<float>((rows - row) * th) - 0.5f) * invH;
      TileUV record;
      record.texture = texture;
      record.uvs = {glm::vec2(left, bottom), glm::vec2(left, top), glm::vec2(right, top),
                    glm::vec2(right, bottom)};
      records.push_back(record);
    }
  }
  return records;
}

TileLayerData TilesetStore::BuildTileLayer(const TMXMap& map, const TMXTileLayer& layer) const {
  // Negative sizes are turned away before the casts could make them huge. The match also means
  // that a layer with cells has a width above zero, which the divisions in the error message below
  // need.
  if (layer.width < 0 || layer.height < 0 ||
      static_cast<std::uint64_t>(layer.width) * static_cast<std::uint64_t>(layer.height) !=
          layer.tiles.size()) {
    VANTORQ_THROW("tile layer size does not match its cells [map: '"
                  << map.path << "', layer: '" << layer.name << "', width: '" << layer.width
                  << "', height: '" << layer.height << "', cells: '" << layer.tiles.size() << "']");
  }
  if (map.tileWidth <= 0 || map.tileHeight <= 0) {
    VANTORQ_THROW("invalid tile size [map: '" << map.path << "', tilewidth: '" << map.tileWidth
                                              << "', tileheight: '" << map.tileHeight << "']");
  }
  TileLayerData result;
  result.width = layer.width;
  result.height = layer.height;
  result.tileWidth = map.tileWidth;
  result.tileHeight = map.tileHeight;
  result.tiles.resize(layer.tiles.size(), 0);

  // First index and tile count per tileset, found once.
  struct Range {
    std::uint32_t firstgid;
    std::int32_t firstIndex;
    std::int64_t count;
  };
  std::vector<Range> ranges;
  for (const TMXTileset& tileset : map.tilesets) {
    auto canonical = canonicalPathByImage_.find(ImagePath_(map, tileset));
    if (canonical == canonicalPathByImage_.end()) {
      VANTORQ_THROW("tileset not registered [map: '" << map.path << "', tileset: '" << tileset.name
                                                     << "']");
    }
    const std::int32_t first = firstIndexByImage_.at(canonical->second);
    // The image's tiles run up to the next image's first index.
    std::int64_t count = tileCount_ - first;
    // The entries are keyed by path, so their order says nothing about index and all are searched
    // for the nearest later start. With starts 1, 9 and 15 and 20 tiles in all, the image at 9
    // gets min(20 - 9, 15 - 9) = 6.
    for (const auto& [path, index] : firstIndexByImage_) {
      if (index > first) count = std::min<std::int64_t>(count, index - first);
    }
    // A negative first id becomes one beyond every cell id: it holds no tile.
    ranges.push_back(Range{static_cast<std::uint32_t>(tileset.firstGid), first, count});
  }

  for (std::size_t i = 0; i < layer.tiles.size(); ++i) {
    const std::uint32_t value = layer.tiles[i];
    const std::uint32_t id = value & kTMXIdMask;
    // Judged without the flip bits, so an empty cell that carries some still stays 0.
    if (id == 0) continue;
    const Range* range = nullptr;
    // Searched from the back for the last tileset that starts at or below the id. This relies on
    // the map listing its tilesets by rising first id.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
      if (it->firstgid <= id) {
        range = &*it;
        break;
      }
    }
    // The subtraction cannot wrap, since the range found starts at or below the id.
    const std::int64_t local = range ? static_cast<std::int64_t>(id - range->firstgid) : -1;
    if (!range || local >= range->count) {
      VANTORQ_THROW("tile id outside every tileset [map: '"
                    << map.path << "', layer: '" << layer.name << "', column: '"
                    << (i % static_cast<std::size_t>(layer.width)) << "', row: '"
                    << (i / static_cast<std::size_t>(layer.width)) << "', id: '" << id << "']");
    }
    // The flip bits are carried over beside the new index. Id 105 in a tileset with first id 101
    // and store index 9 is local tile 4 and becomes 13.
    result.tiles[i] =
        (value & kTMXFlipMask) |
        static_cast<std::uint32_t>(range->firstIndex + static_cast<std::int32_t>(local));
  }
  return result;
}

// Finds the cells a view with lower left corner o and size s overlaps, as half-open ranges counted
// from the layer's lower left. Every early return hands back the default range.
VisibleTileRange ComputeVisibleTiles(glm::vec2 layer, glm::ivec2 layerSize, glm::ivec2 tileSize,
                                     glm::vec2 o, glm::vec2 s) {
  VisibleTileRange range;
  const std::int32_t tw = tileSize.x, th = tileSize.y;
  if (tw <= 0 || th <= 0 || layerSize.x <= 0 || layerSize.y <= 0) return range;
  // NaN would pass through std::clamp, and converting it to an integer is undefined.
  if (!std::isfinite(layer.x) || !std::isfinite(layer.y) || !std::isfinite(o.x) ||
      !std::isfinite(o.y) || !std::isfinite(s.x) || !std::isfinite(s.y)) {
    return range;
  }
  // One extra tile, because the end index is cut down and exclusive. For a view 40 wide at the
  // edge of a layer with 16 pixel tiles, 56 / 16 gives end 3 and covers 48 pixels; 40 / 16 would
  // give 2 and leave the last 8 empty.
  const float viewRight = o.x + s.x + static_cast<float>(tw);
  const float viewTop = o.y + s.y + static_cast<float>(th);
  const float layerRight = layer.x + static_cast<float>(layerSize.x) * static_cast<float>(tw);
  const float layerTop = layer.y + static_cast<float>(layerSize.y) * static_cast<float>(th);
  if (layer.x > viewRight || o.x > layerRight || o.y > layerTop || layer.y > viewTop) return range;
  // Truncated toward zero, then divided; clamped so that float rounding never
  // reaches past the layer.
  auto cell = [](float distance, std::int32_t size, std::int32_t count) {
    const float limit = static_cast<float>(count) * static_cast<float>(size);
    const std::int32_t index = static_cast<std::int32_t>(std::clamp(distance, 0.0f, limit)) / size;
    return std::clamp(index, 0, count);
  };
  // The larger of the two starts is used: a view at 40 over a layer at 8 begins at 32 / 16 =
  // column 2, and a layer that begins inside the view starts at column 0.
  range.firstColumn = cell(std::max(o.x, layer.x) - layer.x, tw, layerSize.x);
  range.firstRow = cell(std::max(o.y, layer.y) - layer.y, th, layerSize.y);
  range.endColumn = cell(std::min(viewRight, layerRight) - layer.x, tw, layerSize.x);
  range.endRow = cell(std::min(viewTop, layerTop) - layer.y, th, layerSize.y);
  // The overlap test above lets edges that merely touch pass; they end up with equal first and end
  // indices and are sorted out here.
  range.visible = range.firstColumn < range.endColumn && range.firstRow < range.endRow;
  return range;
}

// Works on its own copy of the corners, so the stored record stays unflipped. The diagonal swap
// must come first, as the other two act on its result: corners A, B, C, D, from lower left
// clockwise, become C, B, A, D by the diagonal flip and D, A, B, C after the horizontal one, a
// quarter turn clockwise.
std::array<glm::vec2, 4> FlipTileUVs(std::array<glm::vec2, 4> uv, std::uint32_t entry) {
  enum { kLowerLeft = 0, kUpperLeft = 1, kUpperRight = 2, kLowerRight = 3 };
  if (entry & kTMXFlipDiagonal) std::swap(uv[kLowerLeft], uv[kUpperRight]);
  if (entry & kTMXFlipHorizontal) {
    std::swap(uv[kLowerLeft], uv[kLowerRight]);
    std::swap(uv[kUpperLeft], uv[kUpperRight]);
  }
  if (entry & kTMXFlipVertical) {
    std::swap(uv[kLowerLeft], uv[kUpperLeft]);
    std::swap(uv[kLowerRight], uv[kUpperRight]);
  }
  return uv;
}

}  // namespace vantorq
