#pragma once

#include <glm/vec2.hpp>
#include <vector>

namespace vantorq {

// Piecewise-linear lookup of `value` (clamped to [0, 1], NaN taken as 0) on
// the curve through `points`; 0 when no pair of consecutive points encloses
// the value.
float InterpolateCurve(float value, const std::vector<glm::vec2>& points);

}  // namespace vantorq
