/*
 * Triangulates by cutting off one ear at a time from a list of vertex indices, leaving the polygon
 * itself untouched. The list is put in counter-clockwise order first, since IsEar and
 * InsideTriangle depend on that sense.
 */
#include "common/math/triangulation.h"

namespace vantorq {

namespace {

constexpr float kEarEpsilon = 1e-10f;

// Shoelace sum, with p trailing q from the last point so that the closing edge counts. The polygon
// must not be empty, or n - 1 wraps around.
float SignedArea(const std::vector<glm::vec2>& polygon) {
  const std::size_t n = polygon.size();
  float area = 0.0f;
  for (std::size_t p = n - 1, q = 0; q < n; p = q++)
    area += polygon[p].x * polygon[q].y - polygon[q].x * polygon[p].y;
  return area * 0.5f;
}

bool InsideTriangle(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c,
                    const glm::vec2& p) {
  const float cross1 = (c.x - b.x) * (p.y - b.y) - (c.y - b.y) * (p.x - b.x);
  const float cross2 = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
  const float cross3 = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  // Points on an edge count as inside, so a vertex touching the candidate triangle blocks it.
  return cross1 >= 0.0f && cross2 >= 0.0f && cross3 >= 0.0f;
}

bool IsEar(const std::vector<glm::vec2>& polygon, const std::vector<std::size_t>& v, std::size_t nv,
           std::size_t u, std::size_t m, std::size_t w) {
  const glm::vec2& a = polygon[v[u]];
  const glm::vec2& b = polygon[v[m]];
  const glm::vec2& c = polygon[v[w]];
  // Rejects inward and nearly flat corners; it also ensures the counter-clockwise order that
  // InsideTriangle needs.
  if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < kEarEpsilon) return false;
  for (std::size_t p = 0; p < nv; ++p) {
    if (p == u || p == m || p == w) continue;
    if (InsideTriangle(a, b, c, polygon[v[p]])) return false;
  }
  return true;
}

}  // namespace

bool TriangulateEarClipping(const std::vector<glm::vec2>& polygon, std::vector<glm::vec2>& out) {
  const std::size_t n = polygon.size();
  if (n < 3) return false;

  // V runs counter-clockwise whatever the input's orientation.
  std::vector<std::size_t> v(n);
  const bool counterClockwise = SignedArea(polygon) > 0.0f;
  for (std::size_t i = 0; i < n; ++i) v[i] = counterClockwise ? i : n - 1 - i;

  std::size_t nv = n;
  // Renewed after each cut, so the limit applies to the search for one ear, not to the whole
  // polygon.
  std::size_t attempts = 2 * nv;
  std::size_t position = nv - 1;
  while (nv > 2) {
    if (attempts == 0) return false;
    --attempts;

    const std::size_t u = position >= nv ? 0 : position;
    position = u + 1 >= nv ? 0 : u + 1;
    const std::size_t w = position + 1 >= nv ? 0 : position + 1;
    if (!IsEar(polygon, v, nv, u, position, w)) continue;

    out.push_back(polygon[v[u]]);
    out.push_back(polygon[v[position]]);
    out.push_back(polygon[v[w]]);
    // Removing the middle vertex leaves position on its successor, or at nv if it was the last,
    // which the wrap above turns into 0. A square yields triangles 3-0-1, then 1-2-3.
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(position));
    --nv;
    attempts = 2 * nv;
  }
  return true;
}

}  // namespace vantorq
