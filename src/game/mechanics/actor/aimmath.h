#pragma once
// The geometry of aiming the robot's shoulder bone, apart from the components
// so that it can be checked on its own. Angles in degrees, positions in world
// pixels unless said otherwise.

#include <optional>

#include <glm/vec2.hpp>

namespace vantorq::aim {

constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kQuarterTurn = 1.5707964f;
// How far beside the shoulder the line aimed at the cursor starts.
constexpr float kSideOffset = 16.0f;
// How far from the shoulder the gamepad puts the cursor, in screen pixels.
constexpr float kGamePadCursorDistance = 250.0f;
// A cursor nearer than this to the point it is aimed from gives no direction.
constexpr float kMinAimDistance = 0.001f;

// The shoulder's local rotation that points the arm from the shoulder S at the
// cursor C, aiming along a line that starts sideOffset beside S (mirrored:
// on the other side); parentRotation is the parent bone's world rotation.
// None when C is (nearly) on S or on the line's start, where no direction
// exists: the caller keeps the previous rotation.
std::optional<float> MouseAimRotation(glm::vec2 shoulder, glm::vec2 cursor, float sideOffset,
                                      bool mirrored, float parentRotation);

// The shoulder's local rotation for a unit stick direction; none when the
// result is not a number.
std::optional<float> GamePadAimRotation(glm::vec2 direction, bool mirrored, float parentRotation);

// The gamepad's stick as the axis events leave it: axes 2 and 3 are the raw
// x and y; the direction follows only while both are non-zero.
struct StickState {
  glm::vec2 direction{1.0f, 0.0f};  // unit vector
  glm::vec2 raw{0.0f, 0.0f};

  void OnAxis(int axis, float value);
};

// Where the gamepad puts the window's cursor: the shoulder's screen point plus
// the direction times the cursor distance, truncated; none for a point that is
// not a number or does not fit the screen's integers.
std::optional<glm::ivec2> GamePadCursorPoint(glm::vec2 shoulderScreen, glm::vec2 direction);

}  // namespace vantorq::aim
