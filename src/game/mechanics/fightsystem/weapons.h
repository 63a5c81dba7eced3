#pragma once
// The weapon classes, created from their definitions with their triggers.
// Each class takes its trigger kind and its numbers from the selected level.

#include <memory>
#include <string>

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
  WeaponBase(const WeaponCreationData& data, std::unique_ptr<TriggerInterface> trigger);
  virtual ~WeaponBase() = default;
  WeaponBase(const WeaponBase&) = delete;
  WeaponBase& operator=(const WeaponBase&) = delete;

  virtual const char* ClassName() const = 0;
  const WeaponDefinition& GetDefinition() const { return *definition_; }
  TriggerInterface& GetTrigger() { return *trigger_; }
  // The holder moves the trigger into the next weapon of the same type.
  std::unique_ptr<TriggerInterface> TakeTrigger() { return std::move(trigger_); }
  void SetTrigger(std::unique_ptr<TriggerInterface> trigger) { trigger_ = std::move(trigger); }
  int GetAmmo() const { return ammo_; }
  const std::string& GetAmmoType() const { return ammoType_; }

 protected:
  CoreInterface* core_;
  GameObject* holder_;
  std::string ammoType_;
  statsystem::AttackStats attackStats_;

 private:
  const WeaponDefinition* definition_;
  std::unique_ptr<TriggerInterface> trigger_;
  int ammo_;
};

#define VANTORQ_WEAPON_CLASS(Name)                                      \
  class Name : public WeaponBase {                                      \
   public:                                                              \
    explicit Name(const WeaponCreationData& data);                      \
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
