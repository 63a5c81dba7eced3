/*
 * Turns a cursor position or a stick direction into a shoulder rotation, and a stick direction
 * into a cursor point. Results that are not usable numbers come back as none, so callers must
 * check before applying them.
 */
#include "game/mechanics/actor/aimmath.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace vantorq::aim {

namespace {
std::optional<float> Finite(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

float DirectionAngle(glm::vec2 v) {
  const glm::vec2 unit = glm::normalize(v);
  return std::atan2(unit.y, unit.x);
}
}  // namespace

std::optional<float> MouseAimRotation(glm::vec2 shoulder, glm::vec2 cursor, float sideOffset,
                                      bool mirrored, float parentRotation) {
  const glm::vec2 toCursor = cursor - shoulder;
  // The negated comparison also refuses a NaN length.
  if (!(glm::length(toCursor) >= kMinAimDistance)) return std::nullopt;
  const float a = DirectionAngle(toCursor) - kQuarterTurn;
  // The line starts at a right angle to the direction of the cursor. With the shoulder at (0, 0),
  // the cursor at (100, 0) and an offset of 16, it starts at (0, -16) and the angle is atan2(16,
  // 100), about 9.1 degrees before the parent's rotation is subtracted.
  glm::vec2 offset = glm::vec2(std::cos(a), std::sin(a)) * sideOffset;
  if (mirrored) offset = -offset;
  const glm::vec2 d = cursor - (shoulder + offset);
  if (!(glm::length(d) >= kMinAimDistance)) return std::nullopt;
  const float rotation = DirectionAngle(d) * kRadiansToDegrees - parentRotation;
  return Finite(mirrored ? -rotation : rotation);
}

std::optional<float> GamePadAimRotation(glm::vec2 direction, bool mirrored, float parentRotation) {
  const float rotation = std::atan2(direction.y, direction.x) * kRadiansToDegrees - parentRotation;
  return Finite(mirrored ? -rotation : rotation);
}

void StickState::OnAxis(int axis, float value) {
  if (axis == 2) raw.x = value;
  if (axis == 3) raw.y = value;
  if (raw.x != 0.0f && raw.y != 0.0f) {
    const glm::vec2 unit = raw / glm::length(raw);
    // For very small values the length can underflow to 0; the previous direction then stays.
    if (std::isfinite(unit.x) && std::isfinite(unit.y)) direction = unit;
  }
}

std::optional<glm::ivec2> GamePadCursorPoint(glm::vec2 shoulderScreen, glm::vec2 direction) {
  // A shoulder at (400, 300) and a direction of (0.6, 0.8) give (550, 500).
  const glm::vec2 point = shoulderScreen + direction * kGamePadCursorDistance;
  // Converting a value an int cannot hold is undefined.
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  for (int i = 0; i < 2; ++i) {
    if (!(std::fabs(point[i]) <= kLimit)) return std::nullopt;
  }
  return glm::ivec2(static_cast<int>(point.x), static_cast<int>(point.y));
}

}  // namespace vantorq::aim
