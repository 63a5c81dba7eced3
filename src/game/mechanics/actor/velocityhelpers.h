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

class b2Body;

namespace vantorq::physics {

// Drives the horizontal speed towards maxSpeed in the direction (-1 left,
// 1 right, anything else: stop at once); accelerationTime is the time from
// rest to maxSpeed. A speed beyond maxSpeed (after a knock-back) is brought
// back by one step per call.
void AccelerateHorizontally(b2Body* body, int direction, float accelerationTime, float maxSpeed,
                            float dt);

// Brakes the horizontal speed towards 0 without reversing it; decelerationTime
// is the time from maxSpeed to rest.
void DecelerateHorizontally(b2Body* body, float decelerationTime, float maxSpeed, float dt);

// Launches the body upwards so that it rises `height` above where it is, as
// if from rest: the vertical velocity is replaced. Dynamic bodies only get the
// launch; a kinematic body just stops rising or falling.
void JumpToHeight(b2Body* body, float height);

}  // namespace vantorq::physics
