#pragma once
// Velocity changes for bodies that move under their own control: the player
// and every enemy. Values are the body's own: metres, metres per second, y up;
// times in seconds. Each change is made as Box2D's SetLinearVelocity makes it
// (a static body is left alone, a body given a non-zero velocity wakes up).
//
// Bad data (a time or height of 0 or below, or not a number; gravity that
// pulls upwards) would turn the velocity into NaN, which then spreads through
// the body, its contacts and the world: the helpers leave the body unchanged
// and warn once per helper and value instead.

#include <box2d/b2_math.h>

#include <functional>

class b2Body;
class b2Fixture;

namespace vantorq::physics {

// Drives the horizontal speed towards maxSpeed in the direction (-1 left,
// 1 right, anything else: stop at once); accelerationTime is the time from
// rest to maxSpeed. A speed beyond maxSpeed (after a knock-back) is brought
// back by one step per call; one beyond it only by rounding (a speed turned
// along a slope and back) counts as maxSpeed.
void AccelerateHorizontally(b2Body* body, int direction, float accelerationTime, float maxSpeed,
                            float dt);

// Brakes the horizontal speed towards 0 without reversing it; decelerationTime
// is the time from maxSpeed to rest.
void DecelerateHorizontally(b2Body* body, float decelerationTime, float maxSpeed, float dt);

// Launches the body upwards so that it rises `height` above where it is, as
// if from rest: the vertical velocity is replaced. Dynamic bodies only get the
// launch; a kinematic body just stops rising or falling.
void JumpToHeight(b2Body* body, float height);

// The steepest ground a body walks on: 50 degrees from level. The normal of
// steeper ground has a y below this.
inline constexpr float kWalkableNormalY = 0.6427876f;  // cos 50 degrees

// The unit normal (y up) of the flattest walkable ground (see
// kWalkableNormalY) the body's solid fixtures touch, counting only the
// surfaces `isGround` accepts; 0 when they touch none.
b2Vec2 FindGroundNormal(const b2Body* body, const std::function<bool(const b2Fixture&)>& isGround);

// Runs `change`, a change of the horizontal speed as on level ground, along
// the ground of the unit normal (y up): the speed along the ground changes as
// the horizontal speed would, and the velocity follows the ground. Gravity's
// pull down a slope is held off for the next step, so that a body walks up
// and down at its speed and stays where it stops. Over a crest (the velocity
// ran along the ground before, `previous`, and rises from this one) the speed
// turns onto this ground. Without ground (a normal of 0) and for a body
// thrown off the ground, `change` runs as on level ground.
void AlongGround(b2Body* body, b2Vec2 normal, b2Vec2 previous, const std::function<void()>& change);

// Whether a surface steeper than walkable ground that `isWall` accepts stands
// right beside the body's middle on the side (-1 left, 1 right): a wall to
// slide down, which the foot of a ramp touching the body's side is not.
bool WallBeside(const b2Body* body, int side, const std::function<bool(const b2Fixture&)>& isWall);

// Keeps a body that walks on walkable ground (see kWalkableNormalY) on it
// over a crest or down a slope, instead of flying off at its walking speed:
// when the ground under where the next step of `dt` seconds takes it lies
// lower than the body, but no lower than walkable ground falls away in that
// step, the body is sent down onto it. Ground `isGround` does not accept,
// a drop beyond that (a ledge) and a body rising away from the ground are
// left alone. Over the crest of a slope it walks up, it is kept on the
// ground beyond.
void StickToGround(b2Body* body, float dt, const std::function<bool(const b2Fixture&)>& isGround);

}  // namespace vantorq::physics
