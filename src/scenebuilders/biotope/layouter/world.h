#pragma once
// One laid-out level: the run of maps in play order, side by side from x = 0,
// as the layouter makes it and the resource gatherer and the world builder
// read it.

#include <cstdint>
#include <deque>
#include <string>

#include <glm/vec2.hpp>

#include "util/tmxloader/tmxtypes.h"

namespace vantorq::biotope::layout {

struct WorldMap {
  std::string path;
  // x: the summed lengths of every map before it; y: 0. Pixels.
  glm::ivec2 offset{0, 0};
  // Held by the TMX store the world was laid out into; valid while it lives.
  const TMXMap* map = nullptr;
};

struct World {
  std::uint64_t seed = 0;  // the one used: drawn when the description says 0
  std::string name;
  std::int32_t length = 0;  // of all maps, pixels
  std::int32_t height = 0;  // of the tallest map, pixels
  std::uint32_t merchantMinDist = 0;
  std::uint32_t merchantMaxDist = 0;
  std::deque<WorldMap> maps;
};

// Width in tiles times tile width, and height in tiles times tile height, in
// 64 bits: a map's own numbers may be anything its file says.
inline std::int64_t MapLength(const TMXMap& map) {
  return std::int64_t{map.width} * std::int64_t{map.tileWidth};
}
inline std::int64_t MapHeight(const TMXMap& map) {
  return std::int64_t{map.height} * std::int64_t{map.tileHeight};
}

}  // namespace vantorq::biotope::layout
