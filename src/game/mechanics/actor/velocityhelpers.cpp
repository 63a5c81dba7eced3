#include "game/mechanics/actor/velocityhelpers.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "common/log/log.h"

namespace vantorq::physics {

namespace {
// Bad data would warn every frame: once per kind of value and value is enough.
bool FirstWarning(const char* name, float value) {
  static std::set<std::pair<std::string, std::uint32_t>> warned;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return warned.emplace(name, bits).second;
}

// True when the value is above 0; else warns that the velocity stays as it is.
bool Positive(const char* what, const char* name, float value) {
  if (value > 0.0f) return true;
  if (FirstWarning(name, value)) {
    VANTORQ_LOG_WARN("[physics] " << what << " must be above 0, velocity left unchanged [" << name
                                  << ": " << value << "]");
  }
  return false;
}

void SetHorizontal(b2Body* body, float vx) {
  body->SetLinearVelocity(b2Vec2(vx, body->GetLinearVelocity().y));
}

}  // namespace

void AccelerateHorizontally(b2Body* body, int direction, float accelerationTime, float maxSpeed,
                            float dt) {
  if (!Positive("acceleration time", "accelerationTime", accelerationTime)) return;
  const float step = maxSpeed / accelerationTime * dt;
  const float vx = body->GetLinearVelocity().x;
  float next = 0.0f;
  if (-maxSpeed <= vx && vx <= maxSpeed) {
    if (direction == 1) next = vx + step;
    if (direction == -1) next = vx - step;
    next = std::fmax(-maxSpeed, std::fmin(next, maxSpeed));
  } else if (direction == 1 || direction == -1) {
    // Beyond the range (after a knock-back): back one step, over several frames.
    next = vx > maxSpeed ? vx - step : vx + step;
  }
  SetHorizontal(body, next);
}

void DecelerateHorizontally(b2Body* body, float decelerationTime, float maxSpeed, float dt) {
  if (!Positive("deceleration time", "decelerationTime", decelerationTime)) return;
  const float vx = body->GetLinearVelocity().x;
  float step = std::fmax(0.0f, maxSpeed / decelerationTime * dt);
  step = std::fmin(step, std::fabs(vx));
  SetHorizontal(body, vx > 0.0f ? vx - step : vx + step);
}

void JumpToHeight(b2Body* body, float height) {
  if (!Positive("jump height", "height", height)) return;
  const float gravity = body->GetWorld()->GetGravity().y * body->GetGravityScale();
  if (!(gravity <= 0.0f)) {
    if (FirstWarning("gravity", gravity)) {
      VANTORQ_LOG_WARN(
          "[physics] a jump needs gravity that pulls downwards, velocity left "
          "unchanged [gravity: "
          << body->GetWorld()->GetGravity().y << ", gravityScale: " << body->GetGravityScale()
          << "]");
    }
    return;
  }
  const float launch = std::sqrt(-2.0f * gravity * height);
  // A jump in mid-fall rises as far as one from rest.
  body->SetLinearVelocity(b2Vec2(body->GetLinearVelocity().x, 0.0f));
  if (body->GetType() != b2_dynamicBody) return;
  body->SetAwake(true);
  body->ApplyLinearImpulse(b2Vec2(0.0f, body->GetMass() * launch), body->GetWorldCenter(), true);
}

}  // namespace vantorq::physics
