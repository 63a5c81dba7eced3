#pragma once

#include <vector>

#include <glm/vec2.hpp>

namespace vantorq {

// Cuts a simple polygon of either orientation into counter-clockwise triangles by
// ear clipping and appends them to out, three points per triangle (out is not
// cleared). False when the polygon has fewer than 3 points or no ear is found in
// two full passes (self-intersections, repeated points, corners too flat); the
// triangles found before that stay in out.
bool TriangulateEarClipping(const std::vector<glm::vec2>& polygon, std::vector<glm::vec2>& out);

}  // namespace vantorq
