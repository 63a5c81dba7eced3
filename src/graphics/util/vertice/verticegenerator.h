#pragma once
// Shapes turned into whole triangles of vertices, appended to a list. Positions
// are in the caller's units with y up; every vertex gets the colour and UV
// (0, 0) unless said otherwise. The falloff colour of a shape is its colour
// with alpha 0.

#include <cstdint>
#include <iterator>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "common/platform/assert.h"
#include "graphics/renderer/common/vertice.h"

namespace vantorq::vertice {

using Color = glm::u8vec4;

// Opaque white: the texture's own colours.
inline constexpr Color kWhite{255, 255, 255, 255};

Vertice MakeVertice(glm::vec2 position, glm::vec2 uv, Color color);

// Each returns the number of vertices appended.
std::size_t GenerateRect(std::vector<Vertice>& vertices, glm::vec2 position, glm::vec2 size,
                         Color color);
// Equal ends give a width x width square around the point.
std::size_t GenerateLine(std::vector<Vertice>& vertices, glm::vec2 from, glm::vec2 to,
                         std::uint32_t width, Color color);
std::size_t GenerateCircle(std::vector<Vertice>& vertices, glm::vec2 center, float radius,
                           Color color);
std::size_t GenerateRectOutline(std::vector<Vertice>& vertices, glm::vec2 position, glm::vec2 size,
                                Color color);
std::size_t GenerateCircleOutline(std::vector<Vertice>& vertices, glm::vec2 center, float radius,
                                  Color color);
// points: lower left, upper left, upper right, lower right. A border of the
// falloff's width only when falloff >= 1.
std::size_t GenerateQuadWithFalloff(std::vector<Vertice>& vertices,
                                    const std::vector<glm::vec2>& points, float falloff,
                                    Color color);
// The ellipse inside the four points' box; a border only when falloff > 1.
std::size_t GenerateEllipseWithFalloff(std::vector<Vertice>& vertices,
                                       const std::vector<glm::vec2>& points, float falloff,
                                       Color color);
// A counter-clockwise polygon, with a mitred border when falloff >= 1.
std::uint64_t GeneratePolygonWithFalloff(std::vector<Vertice>& vertices,
                                         const std::vector<glm::vec2>& points, float falloff,
                                         Color color);
// The outline of a 70 x 70 square around the centre, drawn counter-clockwise
// from its top centre as far as the progress (0 to 1) reaches.
void GenerateRadialProgressQuad(std::vector<Vertice>& vertices, glm::vec2 center, float progress,
                                Color color);

// Triangles (p0, pi, pi+1) over the points of [start, end).
template <typename Iterator>
void GenerateTriangleFan(std::vector<Vertice>& vertices, Iterator start, Iterator end,
                         Color color) {
  const auto count = std::distance(start, end);
  VANTORQ_ASSERT((end - start) >= 3, "must supply at least three vertices");
  if (count < 3) return;
  const glm::vec2 first = *start;
  Iterator current = std::next(start);
  for (decltype(std::distance(start, end)) i = 1; i + 1 < count; ++i) {
    Iterator next = std::next(current);
    vertices.push_back(MakeVertice(first, {0.0f, 0.0f}, color));
    vertices.push_back(MakeVertice(*current, {0.0f, 0.0f}, color));
    vertices.push_back(MakeVertice(*next, {0.0f, 0.0f}, color));
    current = next;
  }
}

}  // namespace vantorq::vertice
