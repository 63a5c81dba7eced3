#pragma once
// What the world builder tells the core about the world it has built.

#include <cstdint>

#include <glm/vec2.hpp>

namespace vantorq {

struct WorldInfo {
  // Level bounds in pixels; lower > upper means "no world yet".
  glm::vec2 boundsLower{1.0f, 1.0f};
  glm::vec2 boundsUpper{-1.0f, -1.0f};
  std::int32_t levelLength = 0;  // pixels
  std::uint64_t seed = 0;        // of the level layout
};

}  // namespace vantorq
