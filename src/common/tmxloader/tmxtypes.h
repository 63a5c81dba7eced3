#pragma once
// Plain records of a Tiled map as the map reader fills them and the tileset
// store and the level builders read them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantorq {

// The outline of a level object.
enum class TMXObjectShapeType : std::int32_t {
  Rect = 0,
  Ellipse = 1,
  Polygon = 2,
  Polyline = 3,
  Point = 4,
};

struct TMXTileset {
  std::string name;
  std::uint32_t firstgid = 1;
  std::int32_t tilewidth = 0;
  std::int32_t tileheight = 0;
  std::string imageSource;  // as the map gives it, relative to the map's folder
  std::int32_t imageWidth = 0;
  std::int32_t imageHeight = 0;
};

// Cell values carry the flip flags in their top three bits.
inline constexpr std::uint32_t kTMXFlipHorizontal = 0x80000000u;
inline constexpr std::uint32_t kTMXFlipVertical = 0x40000000u;
inline constexpr std::uint32_t kTMXFlipDiagonal = 0x20000000u;
inline constexpr std::uint32_t kTMXFlipMask = 0xe0000000u;
inline constexpr std::uint32_t kTMXIdMask = 0x1fffffffu;

struct TMXTileLayer {
  std::string name;
  std::int32_t width = 0;           // in tiles
  std::int32_t height = 0;          // in tiles
  std::vector<std::uint32_t> data;  // width * height global tile ids, top row first
};

struct TMXMap {
  std::filesystem::path path;  // the map file; names it in errors, resolves its images
  std::int32_t tilewidth = 0;
  std::int32_t tileheight = 0;
  std::vector<TMXTileset> tilesets;  // file order
};

}  // namespace vantorq
