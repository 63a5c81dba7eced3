#pragma once
// When a weapon's next shot is due. Each trigger counts its own time from the
// frame times its weapon passes on. The time between shots is
// 1 / (fire rate x attack speed); a trigger whose fire rate or attack speed
// is not above 0 never fires.

namespace vantorq {

struct WeaponCreationData;

namespace weapon {

class TriggerInterface {
 public:
  virtual ~TriggerInterface() = default;
  virtual void Update(float dt) = 0;
  virtual void Press() = 0;
  virtual void Release() = 0;
  // True once per due shot; a true answer spends the shot.
  virtual bool ShouldFire() = 0;
  virtual void SetAttackSpeed(float attackSpeed) = 0;
  // The interval of the creation data's level.
  virtual void SetFireRate(const WeaponCreationData& data) = 0;
};

// What the three kinds share: the interval, the attack-speed factor, the
// clock and the held flag.
class TimedTrigger : public TriggerInterface {
 public:
  explicit TimedTrigger(float fireRate);
  void Update(float dt) override { clock_ += dt; }
  void Press() override { pressed_ = true; }
  void Release() override { pressed_ = false; }
  void SetAttackSpeed(float attackSpeed) override { speedFactor_ = 1.0f / attackSpeed; }
  void SetFireRate(const WeaponCreationData& data) override;
  bool IsPressed() const { return pressed_; }

 protected:
  // The time between shots; false when it is negative, infinite or NaN:
  // never due.
  bool Period_(float& period) const;

  float interval_;
  float speedFactor_ = 1.0f;
  float clock_;
  bool pressed_ = false;
};

// Fires while held, at the fire rate; the first shot at once.
class AutomaticTrigger : public TimedTrigger {
 public:
  explicit AutomaticTrigger(float fireRate) : TimedTrigger(fireRate) {}
  bool ShouldFire() override;

 private:
  float lastShotTime_ = 0.0f;
};

// Fires while held once spun up: holding spins it up, releasing cools it down,
// both at one second per second, up to `startUpTime`.
class AutomaticWithWarmUpTrigger : public TimedTrigger {
 public:
  AutomaticWithWarmUpTrigger(float fireRate, float startUpTime);
  void Update(float dt) override;
  bool ShouldFire() override;

 private:
  float lastShotTime_;
  float startUpTime_;
  float warmUpLeft_ = 0.0f;
};

// One shot per press, at most one per period.
class SemiAutomaticTrigger : public TimedTrigger {
 public:
  explicit SemiAutomaticTrigger(float fireRate) : TimedTrigger(fireRate) {}
  bool ShouldFire() override;
};

}  // namespace weapon
}  // namespace vantorq
