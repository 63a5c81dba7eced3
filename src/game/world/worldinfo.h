#pragma once
// What the world builder tells the core about the world it has built.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace vantorq {

// One map of the level: its place along x and its top, in pixels (maps stand
// on y = 0 side by side).
struct MapSpan {
  float x = 0.0f;
  float length = 0.0f;
  float top = 0.0f;
};

struct WorldInfo {
  // Level bounds in pixels; lower > upper means "no world yet".
  glm::vec2 boundsLower{1.0f, 1.0f};
  glm::vec2 boundsUpper{-1.0f, -1.0f};
  std::int32_t levelLength = 0;  // pixels
  std::uint64_t seed = 0;        // of the level layout
  // The maps in play order; a level laid out of maps of different heights is
  // empty above the lower ones.
  std::vector<MapSpan> maps;
};

}  // namespace vantorq
