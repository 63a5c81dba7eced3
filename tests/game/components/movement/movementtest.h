#pragma once
// The player robot on the headless game, as the movement tests build it: a
// box body with its side sensors, contact handler, body-movement events, wall
// sensor, user input, skeleton, gamepad aim, sound object and movement, with
// the sound played into a recording backend.

#include <memory>
#include <string>
#include <vector>

#include "game/components/movement/actormovementcomponent.h"
#include "soundtestsupport.h"
#include "testcore.h"

namespace vantorq::test {

// The robot's settings: 6 m/s, half speed backwards, 3 m jumps, a 5 m dash
// at 20 m/s with a 1 s cooldown.
inline PropertyMap RobotMovement() {
  return {{"jumpEffect", "JumpDust"},   {"doubleJumpEffect", "DoubleJumpDust"},
          {"slideEffect", "SlideDust"}, {"walljumpEffect", "WallJumpDust"},
          {"landEffect", "LandDust"},   {"dashEffect", "DashTrail"},
          {"slideBone", "arm"},         {"walljumpBone", "hand"},
          {"moveSpeed", "6"},           {"jumpHeight", "3"},
          {"acceleration", "0.15"},     {"deacceleration", "0.1"},
          {"airControl", "1"},          {"backMoveFactor", "0.5"},
          {"dashSpeed", "20"},          {"dashDistance", "320"},
          {"dashCooldown", "1"}};
}

inline std::vector<ComponentSpec> RobotComponents(const std::string& skeletonId) {
  return {{"@PhysicsBodyComponent", fixtures::ActorBody({48.0f, 112.0f})},
          {"@PhysicsContactHandler", {}},
          {"@BodyMovementEventGeneratorComponent", {}},
          {"@WallSensorEventComponent", {}},
          {"@UserInputComponent", {}},
          {"@SpineGraphicsComponent", fixtures::SpineGraphics(skeletonId)},
          {"@GamePadAimComponent", {{"shoulderBone", "arm"}}},
          {"@SoundObjectComponent", fixtures::SoundObject()},
          {"@ActorMovementComponent", RobotMovement()}};
}

}  // namespace vantorq::test
