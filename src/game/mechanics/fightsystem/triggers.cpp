#include "game/mechanics/fightsystem/triggers.h"

#include <algorithm>
#include <limits>

#include "game/mechanics/fightsystem/weapons.h"

namespace vantorq::weapon {

TimedTrigger::TimedTrigger(float fireRate) : interval_(1.0f / fireRate), clock_(interval_) {}

void TimedTrigger::SetFireRate(const WeaponCreationData& data) {
  interval_ = 1.0f / data.level->fireRate;
}

bool TimedTrigger::Period_(float& period) const {
  period = speedFactor_ * interval_;
  // Neither a negative period (a fire rate or attack speed below 0) nor an
  // infinite one (a fire rate of 0, whose clock starts an infinite interval
  // ahead) may be taken as due: both would be at every frame below. A NaN
  // period compares false and never fires anyway.
  return period >= 0.0f && period <= std::numeric_limits<float>::max();
}

bool AutomaticTrigger::ShouldFire() {
  float period;
  if (!pressed_ || !Period_(period)) return false;
  if (clock_ < lastShotTime_ + period) return false;
  lastShotTime_ = clock_;
  return true;
}

AutomaticWithWarmUpTrigger::AutomaticWithWarmUpTrigger(float fireRate, float startUpTime)
    : TimedTrigger(fireRate), lastShotTime_(interval_), startUpTime_(startUpTime) {}

void AutomaticWithWarmUpTrigger::Update(float dt) {
  TimedTrigger::Update(dt);
  if (pressed_) {
    warmUpLeft_ = std::max(0.0f, warmUpLeft_ - dt);
  } else {
    warmUpLeft_ = std::min(startUpTime_, warmUpLeft_ + dt);
  }
}

bool AutomaticWithWarmUpTrigger::ShouldFire() {
  float period;
  if (!pressed_ || !Period_(period)) return false;
  if (clock_ < lastShotTime_ + period || warmUpLeft_ != 0.0f) return false;
  lastShotTime_ = clock_;
  return true;
}

bool SemiAutomaticTrigger::ShouldFire() {
  float period;
  if (!pressed_ || !Period_(period)) return false;
  if (clock_ < period) return false;
  pressed_ = false;
  clock_ = 0.0f;
  return true;
}

}  // namespace vantorq::weapon
