#pragma once
// Six-vertex quads (two triangles) for overlays and atlas images. Corners
// are A lower left, B upper left, C upper right, D lower right, which is
// clockwise with y up; MakeQuad orders them A, B, D, B, C, D.

#include <array>
#include <iterator>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "common/platform/assert.h"
#include "graphics/renderer/common/vertice.h"
#include "graphics/util/textureatlas/textureatlas.h"

namespace vantorq::vertice {

using Quad = std::array<Vertice, 6>;

namespace detail {

enum class WindingOrder { Clockwise, CounterClockwise };

// The shoelace-style sum over consecutive positions of [begin, end), closed
// back to the first; a sum >= 0 is clockwise with y up.
template <typename Iterator>
bool HasWindingCW(Iterator begin, Iterator end) {
  VANTORQ_ASSERT(end > begin, "invalid range");
  if (!(end > begin)) return false;
  float sum = 0.0f;
  for (Iterator i = begin; i != end; ++i) {
    Iterator j = std::next(i);
    if (j == end) j = begin;
    sum += (j->position.x - i->position.x) * (j->position.y + i->position.y);
  }
  const WindingOrder order = sum >= 0.0f ? WindingOrder::Clockwise : WindingOrder::CounterClockwise;
  return order == WindingOrder::Clockwise;
}

}  // namespace detail

Quad MakeQuad(const Vertice& a, const Vertice& b, const Vertice& c, const Vertice& d);
Quad GenerateFullscreenQuad(glm::u8vec4 color);
Quad GenerateQuadFromCenter(glm::vec2 halfSize, glm::vec2 center, glm::u8vec4 color);
Quad GenerateQuadFromSize(glm::vec2 size, glm::vec2 position, glm::u8vec4 color);
Quad GenerateQuadFromBounds(glm::vec2 min, glm::vec2 max, glm::u8vec4 color);
// The frame with its one-pixel border, its pivot on the origin.
Quad GenerateQuadFromAtlasFrame(const rendering::TextureAtlasFrame& frame, glm::u8vec4 color);
// The frame's exact size, its pivot on the origin.
Quad GenerateQuadFromAtlasFrameSize(const rendering::TextureAtlasFrame& frame, glm::u8vec4 color);
Quad GenerateUnitQuadWithUVs(const rendering::TextureAtlasFrame& frame, glm::u8vec4 color);

}  // namespace vantorq::vertice
