#pragma once
// The weapon classes. Their behaviour (triggers, projectiles) comes with the
// combat code; here each class only names itself.

#include <string>

namespace vantorq {

// The definition a weapon is built from (weapons.toml entry).
struct WeaponDefinition {
  std::string weaponType;
};

struct WeaponCreationData {
  WeaponDefinition definition;
};

namespace weapon {

class WeaponBase {
 public:
  explicit WeaponBase(const WeaponCreationData& data) : definition_(data.definition) {}
  virtual ~WeaponBase() = default;
  virtual const char* ClassName() const = 0;
  const WeaponDefinition& GetDefinition() const { return definition_; }

 private:
  WeaponDefinition definition_;
};

#define VANTORQ_WEAPON_CLASS(Name)                                      \
  class Name : public WeaponBase {                                      \
   public:                                                              \
    using WeaponBase::WeaponBase;                                       \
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
