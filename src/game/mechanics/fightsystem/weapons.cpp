#include "game/mechanics/fightsystem/weapons.h"

#include "common/platform/runtimeerror.h"
#include "util/text/conversion.h"

namespace vantorq::weapon {

namespace {
const std::string& PropertyText(const WeaponCreationData& data, const std::string& name) {
  const auto& properties = data.level->properties;
  auto it = properties.find(name);
  if (it == properties.end()) {
    VANTORQ_THROW("weapon property '" << name << "' missing for weapon '" << data.definition->name
                                      << "@" << data.level->index << "'");
  }
  return it->second;
}

std::unique_ptr<TriggerInterface> Automatic(const WeaponCreationData& data) {
  return std::make_unique<AutomaticTrigger>(data.level->fireRate);
}
}  // namespace

template <>
std::string GetWeaponProperty<std::string>(const WeaponCreationData& data,
                                           const std::string& name) {
  return PropertyText(data, name);
}

template <>
float GetWeaponProperty<float>(const WeaponCreationData& data, const std::string& name) {
  const std::string& text = PropertyText(data, name);
  float value = 0.0f;
  if (!util::TryConvert<float>(text, value)) {
    VANTORQ_THROW("unable to parse weapon property '"
                  << name << "' for weapon '" << data.definition->name << "@" << data.level->index
                  << "' (to: 'float')");
  }
  return value;
}

WeaponBase::WeaponBase(const WeaponCreationData& data, std::unique_ptr<TriggerInterface> trigger)
    : core_(data.core),
      holder_(data.holder),
      ammoType_(data.level->ammoType),
      definition_(data.definition),
      trigger_(std::move(trigger)),
      ammo_(data.ammo) {}

// The weapon classes' own numbers are read by their firing code; here they
// get the trigger kind of their type.
Plasma::Plasma(const WeaponCreationData& data) : WeaponBase(data, Automatic(data)) {}
Revolver::Revolver(const WeaponCreationData& data) : WeaponBase(data, Automatic(data)) {}
Rifle::Rifle(const WeaponCreationData& data) : WeaponBase(data, Automatic(data)) {}
Shotgun::Shotgun(const WeaponCreationData& data) : WeaponBase(data, Automatic(data)) {}
Rocketlauncher::Rocketlauncher(const WeaponCreationData& data)
    : WeaponBase(data, Automatic(data)) {}
Grenadelauncher::Grenadelauncher(const WeaponCreationData& data)
    : WeaponBase(data, Automatic(data)) {}
Gatling::Gatling(const WeaponCreationData& data)
    : WeaponBase(data, std::make_unique<AutomaticWithWarmUpTrigger>(
                           data.level->fireRate, GetWeaponProperty<float>(data, "startUpTime"))) {}
Sword::Sword(const WeaponCreationData& data)
    : WeaponBase(data, std::make_unique<SemiAutomaticTrigger>(data.level->fireRate)) {}

}  // namespace vantorq::weapon
