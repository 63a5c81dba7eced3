#pragma once
// Plain, copyable records of a Tiled map as the map reader fills them and the
// tileset store, the layouter and the level builders read them. Positions are
// on the game's upward y axis: y = 0 is the map's bottom edge.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

namespace vantorq {

// The outline of a level object.
enum class TMXObjectShapeType : std::int32_t {
  Rect = 0,
  Ellipse = 1,
  Polygon = 2,
  Polyline = 3,
  Point = 4,
};

enum class TMXLayerKind : std::int32_t {
  TileLayer = 0,
  ObjectGroup = 1,
  ImageLayer = 2,
};

// Property name to its text; the TMX type of a property is not kept.
using TMXProperties = std::map<std::string, std::string>;

// Cell values carry the flip flags in their top three bits.
inline constexpr std::uint32_t kTMXFlipHorizontal = 0x80000000u;
inline constexpr std::uint32_t kTMXFlipVertical = 0x40000000u;
inline constexpr std::uint32_t kTMXFlipDiagonal = 0x20000000u;
inline constexpr std::uint32_t kTMXFlipMask = 0xe0000000u;
inline constexpr std::uint32_t kTMXIdMask = 0x1fffffffu;

struct TMXLayerInfo {
  std::int32_t index = 0;  // among all tile layers, object groups and image layers, from 0
  TMXLayerKind kind = TMXLayerKind::TileLayer;
  std::string name{};
};

struct TMXTileset {
  std::int32_t tileWidth = 0;
  std::int32_t tileHeight = 0;
  std::int32_t spacing = 0;
  std::int32_t margin = 0;
  std::int32_t firstGid = 0;  // the global id of its first tile
  std::int32_t tileCount = 0;
  std::int32_t columns = 0;
  std::string name{};
  std::int32_t imageWidth = 0;
  std::int32_t imageHeight = 0;
  std::string imageSource{};  // as the map gives it, relative to the map's folder
};

struct TMXTileLayer {
  std::string name{};
  std::int32_t width = 0;   // in tiles
  std::int32_t height = 0;  // in tiles
  // width * height global tile ids, top row first, flip flags kept in the top
  // three bits (mask with kTMXIdMask for the id).
  std::vector<std::uint32_t> tiles{};
  bool visible = true;
  TMXProperties properties{};
  std::int32_t index = 0;
};

struct TMXImageLayer {
  std::string name{};
  std::string imageSource{};  // empty without an image
  std::int32_t x = 0;
  std::int32_t y = 0;  // the image's top edge above the map's bottom edge
  bool visible = true;
  std::int32_t index = 0;
};

struct TMXObject {
  std::int32_t x = 0;
  std::int32_t y = 0;  // lower-left corner above the map's bottom edge
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool visible = true;
  float rotation = 0.0f;  // degrees, counter-clockwise
  std::string name{};
  std::string type{};  // the blueprint an entity is made from
  // Polygon or polyline points relative to (x, the object's top edge), y upwards.
  std::vector<glm::ivec2> points{};
  TMXProperties properties{};
  TMXObjectShapeType shape = TMXObjectShapeType::Rect;
};

struct TMXObjectGroup {
  std::string name{};
  std::vector<TMXObject> objects{};  // document order
  TMXProperties properties{};
  bool visible = true;
  std::int32_t index = 0;
};

struct TMXMap {
  // True stops the walk.
  using ObjectCallback = std::function<bool(const TMXObject*, const TMXObjectGroup*)>;

  std::int32_t width = 0;   // in tiles
  std::int32_t height = 0;  // in tiles
  std::int32_t tileWidth = 0;
  std::int32_t tileHeight = 0;
  std::string path{};  // the file it was read from; tileset images are relative to its folder
  std::vector<TMXLayerInfo> layerOrder{};  // document order, bottom of the layer stack first
  std::vector<TMXTileset> tilesets{};
  std::vector<TMXTileLayer> tileLayers{};
  std::vector<TMXObjectGroup> objectGroups{};
  std::vector<TMXImageLayer> imageLayers{};
  TMXProperties properties{};

  // Visible objects of visible groups whose type is exactly `type`, in
  // document order.
  void ForEachObjectOfType(const std::string& type, const ObjectCallback& callback) const;
  // The same for objects whose type is any of `types`.
  void ForEachObjectOfTypes(const std::set<std::string>& types,
                            const ObjectCallback& callback) const;
  // The first object ForEachObjectOfType reports, with its group; both null
  // when there is none.
  std::pair<const TMXObject*, const TMXObjectGroup*> FindFirstObjectOfType(
      const std::string& type) const;
};

}  // namespace vantorq
