#include "game/mechanics/fightsystem/weapons.h"

#include <cmath>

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

WeaponBase::~WeaponBase() = default;

void WeaponBase::Update(float dt) {
  trigger_->Update(dt);
  if (trigger_->ShouldFire()) {
    shotObjects_.clear();
    if (ammo_ > 0 || ammo_ == -1) {
      Fire();
      if (shotCallback_) shotCallback_(shotObjects_, true);
      if (ammo_ != -1) --ammo_;
      if (ammo_ == 0 && outOfAmmoCallback_) outOfAmmoCallback_();
    } else {
      OnOutOfAmmo();
      if (outOfAmmoCallback_) outOfAmmoCallback_();
    }
  }
  OnUpdate(dt);
}

void WeaponBase::SetPosition(glm::vec2 position) { position_ = position; }

void WeaponBase::SetDirection(glm::vec2 direction) {
  direction_ = direction;
  angle_ = std::atan2(direction.y, direction.x);
}

void WeaponBase::SetAngle(float angle) {
  angle_ = angle;
  direction_ = {std::cos(angle), std::sin(angle)};
}

// Filled in with the projectile spawning.
GameObject* WeaponBase::SpawnBullet(glm::vec2 /*position*/, float /*angle*/) { return nullptr; }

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

void Plasma::Fire() {}
void Revolver::Fire() {}
void Rifle::Fire() {}
void Shotgun::Fire() {}
void Rocketlauncher::Fire() {}
void Grenadelauncher::Fire() {}
void Gatling::Fire() {}
void Sword::Fire() {}

}  // namespace vantorq::weapon
