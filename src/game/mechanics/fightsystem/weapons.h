#pragma once
// The weapon classes, created from their definitions with their triggers.
// Each class takes its trigger kind and its numbers from the selected level.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "game/events/statrecords.h"
#include "game/mechanics/fightsystem/triggers.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"

namespace vantorq {

class CoreInterface;
class GameObject;

// What a holder hands a weapon it creates; read during construction only.
struct WeaponCreationData {
  CoreInterface* core = nullptr;
  GameObject* holder = nullptr;
  const WeaponDefinition* definition = nullptr;
  const WeaponLevelDefinition* level = nullptr;
  int ammo = -1;  // -1 unlimited
};

namespace weapon {

// The text or the number of the level's property `name`. Throws RuntimeError
// "weapon property '<name>' missing for weapon '<weapon>@<level>'", and for a
// text that does not start with a number "unable to parse weapon property
// '<name>' for weapon '<weapon>@<level>' (to: 'float')".
template <class T>
T GetWeaponProperty(const WeaponCreationData& data, const std::string& name);
template <>
std::string GetWeaponProperty<std::string>(const WeaponCreationData& data, const std::string& name);
template <>
float GetWeaponProperty<float>(const WeaponCreationData& data, const std::string& name);

class WeaponBase {
 public:
  using ShotCallback = std::function<void(const std::vector<GameObject*>&, bool)>;
  using OutOfAmmoCallback = std::function<void()>;

  WeaponBase(const WeaponCreationData& data, std::unique_ptr<TriggerInterface> trigger);
  // Takes its destroy listeners off the objects still alive; they live on.
  virtual ~WeaponBase();
  WeaponBase(const WeaponBase&) = delete;
  WeaponBase& operator=(const WeaponBase&) = delete;

  // Runs the trigger; a due shot fires (spending one unit unless unlimited)
  // or reports the empty magazine. OnUpdate runs every call.
  virtual void Update(float dt);
  virtual void SetPosition(glm::vec2 position);
  virtual void SetDirection(glm::vec2 direction);  // also sets the angle
  virtual void SetAngle(float angle);              // also sets the direction
  virtual void OnUpdate(float /*dt*/) {}
  virtual void OnTriggerPulled() {}
  virtual void OnSecondaryPressed() {}
  virtual void OnTriggerReleased() {}
  virtual void OnSecondaryReleased() {}
  virtual void Fire() = 0;
  // One shot more, outside the trigger: no ammunition is spent and the
  // holder does not announce it, so it cannot set off further extra shots.
  void FireExtraShot();
  virtual void OnOutOfAmmo() {}

  virtual const char* ClassName() const = 0;
  const WeaponDefinition& GetDefinition() const { return *definition_; }
  TriggerInterface& GetTrigger() { return *trigger_; }
  // The holder moves the trigger into the next weapon of the same type.
  std::unique_ptr<TriggerInterface> TakeTrigger() { return std::move(trigger_); }
  void SetTrigger(std::unique_ptr<TriggerInterface> trigger) { trigger_ = std::move(trigger); }
  int GetAmmo() const { return ammo_; }
  void SetAmmo(int ammo) { ammo_ = ammo; }
  const std::string& GetAmmoType() const { return ammoType_; }
  glm::vec2 GetPosition() const { return position_; }
  glm::vec2 GetDirection() const { return direction_; }
  float GetAngle() const { return angle_; }
  void SetAttackStats(const statsystem::AttackStats& stats) { attackStats_ = stats; }
  const statsystem::AttackStats& GetAttackStats() const { return attackStats_; }
  void SetShotCallback(ShotCallback callback) { shotCallback_ = std::move(callback); }
  void SetOutOfAmmoCallback(OutOfAmmoCallback callback) {
    outOfAmmoCallback_ = std::move(callback);
  }
  // Objects this weapon spawned that are still alive.
  const std::vector<GameObject*>& GetLiveObjects() const { return liveObjects_; }

  // Spawns one `ammoType` object at the position with the angle, hands it the
  // attack stats, flip and result receiver, and adds it to the shot's
  // objects; null (nothing sent) when the factory refuses.
  GameObject* SpawnBullet(glm::vec2 position, float angle);

 protected:
  // Pushes the holder back against the direction `angle` by `knockBack`.
  void Recoil(float angle, float knockBack);
  // SpawnBullet, then the object flies along `angle` at `speed` (m/s).
  GameObject* SpawnMoving(glm::vec2 position, float angle, float speed);

  CoreInterface* core_;
  GameObject* holder_;
  std::string ammoType_;
  statsystem::AttackStats attackStats_;
  std::vector<GameObject*> liveObjects_;
  std::vector<GameObject*> shotObjects_;
  std::unordered_map<GameObject*, std::uint64_t> destroyListenerIds_;
  ShotCallback shotCallback_;
  OutOfAmmoCallback outOfAmmoCallback_;
  float angle_ = 0.0f;
  glm::vec2 direction_{0.0f, 0.0f};
  glm::vec2 position_{0.0f, 0.0f};

 private:
  // A spawned object's destroy listener.
  void ForgetObject(GameObject* object);

  const WeaponDefinition* definition_;
  std::unique_ptr<TriggerInterface> trigger_;
  int ammo_;
};

// Pistol-like: the shot gets its speed from the weapon.
class Revolver : public WeaponBase {
 public:
  explicit Revolver(const WeaponCreationData& data);
  void Fire() override;
  const char* ClassName() const override { return "weapon::Revolver"; }

 private:
  float knockBack_;
  float bulletSpeed_;
};

// The shot moves by its own components; the weapon only spawns it at the
// muzzle along the aim and recoils.
class SpawnAndRecoilWeapon : public WeaponBase {
 public:
  explicit SpawnAndRecoilWeapon(const WeaponCreationData& data);
  void Fire() override;

 private:
  float knockBack_;
};

class Rifle : public SpawnAndRecoilWeapon {
 public:
  using SpawnAndRecoilWeapon::SpawnAndRecoilWeapon;
  const char* ClassName() const override { return "weapon::Rifle"; }
};

class Shotgun : public SpawnAndRecoilWeapon {
 public:
  using SpawnAndRecoilWeapon::SpawnAndRecoilWeapon;
  const char* ClassName() const override { return "weapon::Shotgun"; }
};

class Rocketlauncher : public SpawnAndRecoilWeapon {
 public:
  using SpawnAndRecoilWeapon::SpawnAndRecoilWeapon;
  const char* ClassName() const override { return "weapon::Rocketlauncher"; }
};

// The shot is thrown by a physics kick along the aim.
class Grenadelauncher : public WeaponBase {
 public:
  explicit Grenadelauncher(const WeaponCreationData& data);
  void Fire() override;
  const char* ClassName() const override { return "weapon::Grenadelauncher"; }

 private:
  float knockBack_;
  float impulseStrength_;
};

// Spins up before it fires; each shot leaves within +-maxSpread of the aim.
class Gatling : public WeaponBase {
 public:
  explicit Gatling(const WeaponCreationData& data);
  void Fire() override;
  const char* ClassName() const override { return "weapon::Gatling"; }

 private:
  float bulletSpeed_;
  float maxSpread_;  // radians; written in degrees
  float knockBack_;
};

// One shot per pattern entry, placed by an offset that turns with the aim.
class Plasma : public WeaponBase {
 public:
  struct PatternShot {
    glm::vec2 offset{0.0f, 0.0f};  // pixels, in the aim's frame
    float angle = 0.0f;            // radians, added to the aim
  };

  explicit Plasma(const WeaponCreationData& data);
  void Fire() override;
  const char* ClassName() const override { return "weapon::Plasma"; }

 private:
  float bulletSpeed_;
  float knockBack_;
  std::vector<PatternShot> pattern_;
};

// One blade per press that follows the muzzle until the trigger is released.
class Sword : public WeaponBase {
 public:
  explicit Sword(const WeaponCreationData& data);
  ~Sword() override;
  void Fire() override;
  void OnUpdate(float dt) override;
  void OnTriggerReleased() override;
  const char* ClassName() const override { return "weapon::Sword"; }

  // Starts the shutdown of every live blade.
  void RemoveBlades();
};

}  // namespace weapon
}  // namespace vantorq
