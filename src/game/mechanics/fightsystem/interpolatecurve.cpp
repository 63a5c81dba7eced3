#include "game/mechanics/fightsystem/interpolatecurve.h"

#include <algorithm>

namespace vantorq {

float InterpolateCurve(float value, const std::vector<glm::vec2>& points) {
  // NaN counts as 0, like everything not above 0.
  value = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const glm::vec2& a = points[i];
    const glm::vec2& b = points[i + 1];
    if (a.x <= value && value <= b.x) {
      // A vertical step would divide by zero; it yields its left value.
      if (b.x == a.x) return a.y;
      const float t = (value - a.x) / (b.x - a.x);
      return (1.0f - t) * a.y + t * b.y;
    }
  }
  return 0.0f;
}

}  // namespace vantorq
