/*
 * Fires weapons and looks after the objects they spawn. Each frame the base class advances the
 * trigger, and a due shot runs the Fire of the concrete class, which spawns objects through the
 * shared helpers and usually pushes the holder back. Spawned objects are recorded twice: once for
 * the current shot, to be handed to the shot callback, and once for as long as they live. Destroy
 * listeners keep the second list current, so the weapon holds no pointer to an object that has
 * reported its end.
 */
#include "game/mechanics/fightsystem/weapons.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/platform/assert.h"
#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/events/spineevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectevents.h"
#include "game/valueparsing/valueconverter.h"
#include "graphics/scenegraph/transform.h"
#include "util/random/easyrandom.h"
#include "util/text/conversion.h"

namespace vantorq::weapon {

namespace {
// The returned reference points into the level's property map and is valid only as long as that
// entry exists.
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

// The `pattern` property: '<{"(x, y)", angle}, ...>', offsets in pixels,
// angles in radians, kept in written order.
std::vector<Plasma::PatternShot> ReadPattern(const WeaponCreationData& data) {
  // Read outside the try block, so a missing property keeps its own message instead of being
  // reported as a parse error.
  const std::string text = GetWeaponProperty<std::string>(data, "pattern");
  std::vector<Plasma::PatternShot> pattern;
  try {
    for (const auto& [offset, angle] :
         ValueConverter<std::vector<std::pair<std::string, std::string>>>::Convert(text)) {
      Plasma::PatternShot shot;
      shot.offset =
          ValueConverter<glm::vec2>::Convert(ValueConverter<std::string>::Convert(offset));
      shot.angle = stdNumericConversionWrapper<float>(angle);
      pattern.push_back(shot);
    }
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("unable to parse weapon property 'pattern' for weapon '"
                         << data.definition->name << "@" << data.level->index
                         << "' (to: 'pattern')");
  }
  return pattern;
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

// The listeners capture this weapon. Left in place, they would call into a destroyed weapon when a
// spawned object dies later.
WeaponBase::~WeaponBase() {
  for (GameObject* object : liveObjects_) {
    const auto id = destroyListenerIds_.find(object);
    if (id != destroyListenerIds_.end()) object->RemoveDestroyListener(id->second);
  }
}

void WeaponBase::FireExtraShot() {
  // The list still holds the objects of the previous shot; without clearing, the callback would
  // receive those as well.
  shotObjects_.clear();
  Fire();
  if (shotCallback_) shotCallback_(shotObjects_, false);
}

void WeaponBase::Update(float dt) {
  // Time advances before the question, so a shot that becomes due within this frame is fired in
  // this frame.
  trigger_->Update(dt);
  if (trigger_->ShouldFire()) {
    shotObjects_.clear();
    if (ammo_ > 0 || ammo_ == -1) {
      Fire();
      if (shotCallback_) shotCallback_(shotObjects_, true);
      // The unit is spent after Fire and the shot callback, so both still see the count from
      // before the shot. With ammo 1, the shot fires, the count drops to 0 and the out-of-ammo
      // callback follows in the same frame; the next due shot takes the else branch.
      if (ammo_ != -1) --ammo_;
      if (ammo_ == 0 && outOfAmmoCallback_) outOfAmmoCallback_();
    } else {
      OnOutOfAmmo();
      if (outOfAmmoCallback_) outOfAmmoCallback_();
    }
  }
  // Runs after the shot, so a blade spawned above is already placed by Sword::OnUpdate in the same
  // frame.
  OnUpdate(dt);
}

void WeaponBase::SetPosition(glm::vec2 position) { position_ = position; }

void WeaponBase::SetDirection(glm::vec2 direction) {
  // The vector is stored with its length. Revolver and Grenadelauncher multiply by it, so callers
  // should pass a unit vector: (2, 0) would double the bullet speed.
  direction_ = direction;
  angle_ = std::atan2(direction.y, direction.x);
}

void WeaponBase::SetAngle(float angle) {
  angle_ = angle;
  direction_ = {std::cos(angle), std::sin(angle)};
}

GameObject* WeaponBase::SpawnBullet(glm::vec2 position, float angle) {
  // A weapon without an ammo type is a data fault; the factory reports the
  // unknown type and the shot goes on empty.
  VANTORQ_ASSERT_AS(ammoType_.empty() == false, "ammoType.empty() == false",
                    "ammo type needs to be set");
  const EntityCreationData creation(core_, ammoType_, rendering::DrawLayer::Effects, 0, position,
                                    angle, {1.0f, 1.0f}, "", nullptr, {}, {});
  GameObject* object = core_->GetEntityFactory().CreateAndAddGameObject(creation);
  if (object == nullptr) return nullptr;
  liveObjects_.push_back(object);
  // The id is kept because the destructor needs it to take the listener off again.
  destroyListenerIds_[object] =
      object->AddDestroyListener([this](GameObject* dead) { ForgetObject(dead); });

  object->PostEvent(SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, attackStats_, false));
  // The shot is turned by the aim angle; mirroring it vertically keeps its
  // art upright when the aim points left.
  SetAnimationFlipEvent flip;
  flip.flipX = 0;
  // The weapon's aim decides the flip, not the angle of this shot, so all shots of a spread or
  // pattern are flipped alike.
  flip.flipY = direction_.x < 0.0f ? 1 : 0;
  object->PostEvent(flip);
  SetAttackResultReceiverObject receiver;
  receiver.object = holder_;
  object->PostEvent(receiver);

  shotObjects_.push_back(object);
  return object;
}

void WeaponBase::ForgetObject(GameObject* object) {
  // Both records go together, so the destructor won't touch an object that is already gone.
  liveObjects_.erase(std::remove(liveObjects_.begin(), liveObjects_.end(), object),
                     liveObjects_.end());
  destroyListenerIds_.erase(object);
}

void WeaponBase::Recoil(float angle, float knockBack) {
  ApplyKnockbackEvent event;
  // Angle 0 with knockBack 5 gives (-5, 0): a shot to the right pushes the holder left.
  event.knockback = {-std::cos(angle) * knockBack, -std::sin(angle) * knockBack};
  holder_->PostEvent(event);
}

GameObject* WeaponBase::SpawnMoving(glm::vec2 position, float angle, float speed) {
  GameObject* object = SpawnBullet(position, angle);
  if (object != nullptr) {
    SetLinearVelocityEvent event;
    // The velocity follows the angle passed in rather than the aim, which lets Gatling and Plasma
    // send shots off the aim line.
    event.velocity = {speed * std::cos(angle), speed * std::sin(angle)};
    object->PostEvent(event);
  }
  return object;
}

Revolver::Revolver(const WeaponCreationData& data)
    : WeaponBase(data, Automatic(data)),
      knockBack_(GetWeaponProperty<float>(data, "knockBack")),
      bulletSpeed_(GetWeaponProperty<float>(data, "bulletSpeed")) {}

void Revolver::Fire() {
  GameObject* object = SpawnBullet(position_, angle_);
  if (object != nullptr) {
    SetLinearVelocityEvent event;
    event.velocity = bulletSpeed_ * direction_;
    object->PostEvent(event);
  }
  // The recoil is applied even when no object could be spawned.
  Recoil(angle_, knockBack_);
}

SpawnAndRecoilWeapon::SpawnAndRecoilWeapon(const WeaponCreationData& data)
    : WeaponBase(data, Automatic(data)), knockBack_(GetWeaponProperty<float>(data, "knockBack")) {}

void SpawnAndRecoilWeapon::Fire() {
  SpawnBullet(position_, angle_);
  Recoil(angle_, knockBack_);
}

Grenadelauncher::Grenadelauncher(const WeaponCreationData& data)
    : WeaponBase(data, Automatic(data)),
      knockBack_(GetWeaponProperty<float>(data, "knockBack")),
      impulseStrength_(GetWeaponProperty<float>(data, "impulseStrength")) {}

void Grenadelauncher::Fire() {
  GameObject* object = SpawnBullet(position_, angle_);
  if (object != nullptr) {
    ApplyPhysicsKickEvent kick;
    // An impulse strength of 4 with the aim (0, 1) gives the kick (0, 4).
    kick.kick = impulseStrength_ * direction_;
    kick.resetVelocity = true;
    kick.force = false;
    object->PostEvent(kick);
  }
  Recoil(angle_, knockBack_);
}

// The trigger needs the start-up time, so it is read before anything else.
Gatling::Gatling(const WeaponCreationData& data)
    : WeaponBase(data, std::make_unique<AutomaticWithWarmUpTrigger>(
                           data.level->fireRate, GetWeaponProperty<float>(data, "startUpTime"))),
      bulletSpeed_(GetWeaponProperty<float>(data, "bulletSpeed")),
      maxSpread_(GetWeaponProperty<float>(data, "maxSpread") * 0.017453292f),
      knockBack_(GetWeaponProperty<float>(data, "knockBack")) {}

void Gatling::Fire() {
  // A negative spread is a data fault: reported, then drawn over the
  // reversed range, which spreads as its size would.
  const float min = -maxSpread_;
  const float max = maxSpread_;
  VANTORQ_ASSERT(min <= max, "invalid random, min > max");
  const float r = random::UnitDraw(random::GetThreadEngine());
  // Maps r from 0..1 onto the spread around the aim: with maxSpread_ 0.1 and r 0.25, the shot
  // leaves at 0.25 * 0.2 - 0.1 = -0.05 radians from it.
  const float shotAngle = r * (max - min) + min + angle_;
  SpawnMoving(position_, shotAngle, bulletSpeed_);
  // The push opposes the scattered shot, not the aim.
  Recoil(shotAngle, knockBack_);
}

Plasma::Plasma(const WeaponCreationData& data)
    : WeaponBase(data, Automatic(data)),
      bulletSpeed_(GetWeaponProperty<float>(data, "bulletSpeed")),
      knockBack_(GetWeaponProperty<float>(data, "knockBack")),
      pattern_(ReadPattern(data)) {}

void Plasma::Fire() {
  const float c = std::cos(angle_);
  const float s = std::sin(angle_);
  for (const PatternShot& shot : pattern_) {
    // Rotates the offset by the aim angle: (10, 0) with the aim at a quarter turn becomes (0, 10).
    const glm::vec2 offset{shot.offset.x * c - shot.offset.y * s,
                           shot.offset.x * s + shot.offset.y * c};
    SpawnMoving(position_ + offset, angle_ + shot.angle, bulletSpeed_);
    // Inside the loop, so a pattern of three entries pushes the holder three times, each time
    // against the aim.
    Recoil(angle_, knockBack_);
  }
}

Sword::Sword(const WeaponCreationData& data)
    : WeaponBase(data, std::make_unique<SemiAutomaticTrigger>(data.level->fireRate)) {}

// Must happen here: the base destructor runs afterwards and removes the listeners, and the blades
// would otherwise live on without a weapon.
Sword::~Sword() { RemoveBlades(); }

void Sword::Fire() {
  // A blade counts as live until its destroy listener has run, so one still shutting down also
  // prevents a new one.
  if (!liveObjects_.empty()) return;
  SpawnBullet(position_, angle_);
}

void Sword::OnUpdate(float /*dt*/) {
  for (GameObject* blade : liveObjects_) {
    // The blade is moved by writing its transform directly, so it takes on the weapon's position
    // and angle at every update.
    rendering::Transform* transform = blade->GetTransform();
    transform->SetPosition(position_);
    transform->SetAngle(angle_);
    transform->MarkDirty();
  }
}

void Sword::OnTriggerReleased() { RemoveBlades(); }

void Sword::RemoveBlades() {
  // A copy: a blade whose shutdown ended it at once would leave the list.
  const std::vector<GameObject*> blades = liveObjects_;
  for (GameObject* blade : blades) blade->PostEvent(StartGameObjectShutdown());
}

}  // namespace vantorq::weapon
