/*
 * Builds quads of two clockwise triangles for overlays and atlas frames. Each generator works out
 * four corner positions, Corners pairs them with texture coordinates, and MakeQuad lays out the
 * six vertices and asserts the winding. The positions must follow the corner order of
 * TextureAtlasFrame, or images come out turned or mirrored.
 */
#include "graphics/util/vertice/quadgenerator.h"

#include "graphics/util/vertice/verticegenerator.h"

namespace vantorq::vertice {
namespace {

Quad Corners(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, const glm::vec2 (&uv)[4],
             glm::u8vec4 color) {
  return MakeQuad(MakeVertice(a, uv[0], color), MakeVertice(b, uv[1], color),
                  MakeVertice(c, uv[2], color), MakeVertice(d, uv[3], color));
}

constexpr glm::vec2 kUnitUvs[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};

}  // namespace

Quad MakeQuad(const Vertice& a, const Vertice& b, const Vertice& c, const Vertice& d) {
  const Quad quad{a, b, d, b, c, d};
  // B to D and back cancel out in the sum, which leaves the triangle A, B, C. A quad collapsed to
  // a point, as from an all-zero frame, sums to 0 and passes.
  VANTORQ_ASSERT(detail::HasWindingCW(quad.begin(), quad.end() - 1), "invalid winding order");
  return quad;
}

Quad GenerateFullscreenQuad(glm::u8vec4 color) {
  return Corners({-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, kUnitUvs, color);
}

Quad GenerateQuadFromCenter(glm::vec2 halfSize, glm::vec2 center, glm::u8vec4 color) {
  VANTORQ_ASSERT(halfSize.x > 0 && halfSize.y > 0, "halfSize must be > 0");
  const float hx = halfSize.x, hy = halfSize.y;
  return Corners(center + glm::vec2(-hx, -hy), center + glm::vec2(-hx, hy),
                 center + glm::vec2(hx, hy), center + glm::vec2(hx, -hy), kUnitUvs, color);
}

// p is the lower left corner.
Quad GenerateQuadFromSize(glm::vec2 size, glm::vec2 p, glm::u8vec4 color) {
  VANTORQ_ASSERT(size.x > 0 && size.y > 0, "size must be > 0");
  return Corners(p, p + glm::vec2(0.0f, size.y), p + size, p + glm::vec2(size.x, 0.0f), kUnitUvs,
                 color);
}

Quad GenerateQuadFromBounds(glm::vec2 min, glm::vec2 max, glm::u8vec4 color) {
  VANTORQ_ASSERT(max.x > min.x, "x edge must be positive and > 0");
  VANTORQ_ASSERT(max.y > min.y, "y edge must be positive and > 0");
  return Corners(min, {min.x, max.y}, max, {max.x, min.y}, kUnitUvs, color);
}

Quad GenerateQuadFromAtlasFrame(const rendering::TextureAtlasFrame& frame, glm::u8vec4 color) {
  const glm::ivec2 padded = frame.paddedSize;
  const glm::ivec2 size = frame.size;
  // The pivot is a fraction of the unpadded frame, so the border is added separately: size 20,
  // padded 22 and pivot 0.5 give -(1 + 10) = -11, and the quad runs from -11 to 11.
  const float ox =
      -(static_cast<float>((padded.x - size.x) / 2) + static_cast<float>(size.x) * frame.pivot.x);
  const float oy =
      -(static_cast<float>((padded.y - size.y) / 2) + static_cast<float>(size.y) * frame.pivot.y);
  const float W = static_cast<float>(padded.x), H = static_cast<float>(padded.y);
  return Corners({ox, oy}, {ox, oy + H}, {ox + W, oy + H}, {ox + W, oy}, frame.paddedUvs, color);
}

Quad GenerateQuadFromAtlasFrameSize(const rendering::TextureAtlasFrame& frame, glm::u8vec4 color) {
  const float w = static_cast<float>(frame.size.x), h = static_cast<float>(frame.size.y);
  const float ox = -(w * frame.pivot.x);
  const float oy = -(h * frame.pivot.y);
  return Corners({ox, oy}, {ox, oy + h}, {ox + w, oy + h}, {ox + w, oy}, frame.uvs, color);
}

// Spans -1 to 1 on both axes, whatever the frame's size and pivot.
Quad GenerateUnitQuadWithUVs(const rendering::TextureAtlasFrame& frame, glm::u8vec4 color) {
  return Corners({-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, frame.uvs, color);
}

}  // namespace vantorq::vertice
