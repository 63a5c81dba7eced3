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

#include "game/mechanics/fightsystem/statrecords.h"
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
  // attack stats, flip and result receiver; null when the factory refuses.
  GameObject* SpawnBullet(glm::vec2 position, float angle);

 protected:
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
  const WeaponDefinition* definition_;
  std::unique_ptr<TriggerInterface> trigger_;
  int ammo_;
};

#define VANTORQ_WEAPON_CLASS(Name)                                      \
  class Name : public WeaponBase {                                      \
   public:                                                              \
    explicit Name(const WeaponCreationData& data);                      \
    void Fire() override;                                               \
    const char* ClassName() const override { return "weapon::" #Name; } \
  }

VANTORQ_WEAPON_CLASS(Plasma);
VANTORQ_WEAPON_CLASS(Revolver);
VANTORQ_WEAPON_CLASS(Rifle);
VANTORQ_WEAPON_CLASS(Gatling);
VANTORQ_WEAPON_CLASS(Shotgun);
VANTORQ_WEAPON_CLASS(Rocketlauncher);
VANTORQ_WEAPON_CLASS(Sword);
VANTORQ_WEAPON_CLASS(Grenadelauncher);

#undef VANTORQ_WEAPON_CLASS

}  // namespace weapon
}  // namespace vantorq
