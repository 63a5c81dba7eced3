#pragma once
// Events of one hit's road: the damage component asks its own router to
// attack (RequestAttackEvent), the router sends the victim an AttackMessage,
// the victim's stats answer the shooter (AttackResultMessage) and announce
// hit points and death. All are posted (delivered at once) on the named
// object's queue, except GuiHitpointsChanged, which goes on the global queue.

#include <array>
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "eventsystem/eventqueue.h"
#include "game/events/entitydiedevent.h"
#include "game/events/guievents.h"
#include "game/events/statrecords.h"
// UseObjectEvent: a delayed explosion goes off when it is used.
#include "game/events/damageresult.h"
#include "game/events/useevents.h"
#include "game/gameobject/safegameobjectptr.h"
#include "physics/fixtureid.h"

namespace vantorq {

class GameObject;

// A watch of the object, empty for null (without the warning of Watch(null)).
inline SafeGameObjectPtr WatchObject(GameObject* object) {
  SafeGameObjectPtr watch;
  if (object != nullptr) watch.Watch(object);
  return watch;
}

// attackKind values.
struct AttackKind {
  enum : std::int32_t { Bullet = 0, Explosion = 1, EnemyAction = 2, Touch = 3 };
};

// --- damage dealing -----------------------------------------------------------

struct RequestAttackEvent : eventsystem::Event<RequestAttackEvent> {
  GameObject* target = nullptr;
  float damage = 0.0f;
  statsystem::AttackStats attack;
  bool flag = false;
  std::int32_t attackKind = AttackKind::Bullet;
};

struct BulletDeltDamageTo : eventsystem::Event<BulletDeltDamageTo> {
  GameObject* target = nullptr;
};

struct AttackingGameObject : eventsystem::Event<AttackingGameObject> {
  GameObject* target = nullptr;
};

struct BulletMissed : eventsystem::Event<BulletMissed> {};

struct SetAttackResultReceiverObject : eventsystem::Event<SetAttackResultReceiverObject> {
  GameObject* object = nullptr;
};

// An instant shot's hit (object null for a wall); points in pixels.
struct RayContact : eventsystem::Event<RayContact> {
  GameObject* object = nullptr;
  glm::vec2 point{0.0f, 0.0f};
  FixtureID role = FixtureID::UNUSED;
};

// The centre of a cluster of a fan's impacts.
struct PolygonContact : eventsystem::Event<PolygonContact> {
  GameObject* object = nullptr;
  glm::vec2 point{0.0f, 0.0f};
  FixtureID role = FixtureID::UNUSED;
};

// Stretches a line or shape to the length (pixels); `width` is not read.
struct ScaleObjectLength : eventsystem::Event<ScaleObjectLength> {
  float length = 0.0f;
  float width = 0.0f;
};

// Asks the target's effect system to add the named effect.
struct AddEffectEvent : eventsystem::Event<AddEffectEvent> {
  std::string name;
  bool refresh = false;
  bool resetStacks = false;
  std::int32_t count = 1;
};

// Adds an effect to a carrier's lists: selector 0 contact, 1 damage.
struct AddEffectToApplyEffectComponentEvent
    : eventsystem::Event<AddEffectToApplyEffectComponentEvent> {
  std::int32_t selector = 0;
  std::string name;
  bool refresh = false;
  bool resetStacks = false;
  std::int32_t count = 1;
};

// --- routing and entity stats -----------------------------------------------------

struct AttackMessage : eventsystem::Event<AttackMessage> {
  GameObject* receiver = nullptr;  // null once the shooter is gone
  float damage = 0.0f;
  statsystem::AttackStats attack;
  bool flag = false;
  std::int32_t attackKind = AttackKind::Bullet;
};

// The solver's seven parts, in its order.
struct DamageParts {
  float baseDamage = 0.0f;
  float critDamage = 0.0f;
  float armorDamage = 0.0f;
  float piercingDamage = 0.0f;
  float attackMultiplierDamage = 0.0f;
  float defenseMultiplierDamage = 0.0f;
  float additionalDamage = 0.0f;

  static DamageParts From(const statsystem::DamageResult& r) {
    return {r.baseDamage,
            r.critDamage,
            r.armorDamage,
            r.piercingDamage,
            r.attackMultiplierDamage,
            r.defenseMultiplierDamage,
            r.additionalDamage};
  }
};

struct AttackResultMessage : eventsystem::Event<AttackResultMessage> {
  GameObject* target = nullptr;
  float damage = 0.0f;
  float dealt = 0.0f;
  float hp = 0.0f;
  DamageParts parts;
  bool killed = false;
  std::int32_t attackKind = AttackKind::Bullet;
};

struct HitpointsChangeEvent : eventsystem::Event<HitpointsChangeEvent> {
  float hp = 0.0f;
  float maxHp = 0.0f;
  float oldHp = 0.0f;
  float ratio = 0.0f;
  float changeRatio = 0.0f;
  bool isHeal = false;
  DamageParts parts;
};

struct ReceivedDamageEvent : eventsystem::Event<ReceivedDamageEvent> {
  float damage = 0.0f;
  float oldHp = 0.0f;
  float hp = 0.0f;
  float maxHp = 0.0f;
  DamageParts parts;
};

struct ReceivedHealEvent : eventsystem::Event<ReceivedHealEvent> {
  float amount = 0.0f;
  float oldHp = 0.0f;
  float hp = 0.0f;
  float maxHp = 0.0f;
  DamageParts parts;
};

struct EntityKilled : eventsystem::Event<EntityKilled> {
  GameObject* killed = nullptr;
};

struct RequestKillEntity : eventsystem::Event<RequestKillEntity> {
  GameObject* killer = nullptr;
  bool* removed = nullptr;
};

// The record sits at the start of `record`, as in StatsChangedEvent.
struct SetBaseStatsEvent : eventsystem::Event<SetBaseStatsEvent> {
  statsystem::StatsKind kind = statsystem::StatsKind::EnemyScaling;
  alignas(float) std::array<unsigned char, StatsChangedEvent::kRecordAreaSize> record{};
  bool replace = false;

  template <typename T>
  static SetBaseStatsEvent Make(statsystem::StatsKind kind, const T& stats, bool replace) {
    const StatsChangedEvent carrier = StatsChangedEvent::Make(kind, stats);
    SetBaseStatsEvent event;
    event.kind = kind;
    event.record = carrier.record;
    event.replace = replace;
    return event;
  }
  template <typename T>
  T As() const {
    StatsChangedEvent carrier;
    carrier.record = record;
    return carrier.As<T>();
  }
};

struct SetEntityScaleEvent : eventsystem::Event<SetEntityScaleEvent> {
  float scaleFactor = 1.0f;
};

struct ScaleEntityByPositionEvent : eventsystem::Event<ScaleEntityByPositionEvent> {
  bool scaleByPosition = false;
};

}  // namespace vantorq
