#include "game/mechanics/fightsystem/triggers.h"

#include <algorithm>
#include <cmath>

#include "game/mechanics/fightsystem/weapons.h"

namespace vantorq::weapon {

TimedTrigger::TimedTrigger(float fireRate) : interval_(1.0f / fireRate), clock_(interval_) {}

void TimedTrigger::SetFireRate(const WeaponCreationData& data) {
  interval_ = 1.0f / data.level->fireRate;
}

bool TimedTrigger::Period_(float& period) const {
  period = speedFactor_ * interval_;
  // A fire rate or attack speed of 0 or below gives an infinite, negative or
  // NaN period; any of them would fire every frame in the comparisons below.
  return period > 0.0f && std::isfinite(period);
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
