#pragma once
// The stat records of one entity (attack, defence, common and movement), the
// kinds that tell the records apart, and the event that carries a changed
// record to its hearers. The process-wide records live in globalstats.h.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "eventsystem/eventqueue.h"
#include "game/events/globalstats.h"

namespace vantorq::statsystem {

// The attacker's side of a hit. The neutral record changes no damage.
struct AttackStats {
  float armorPenetration = 0.0f;
  float armorReduction = 0.0f;
  float piercing = 0.0f;
  float critChance = 0.0f;
  float critDamageMultiplier = 1.0f;
  float damageMultiplier = 1.0f;
  float additionalDamage = 0.0f;
  bool ignoreArmor = false;    // skips armour and piercing
  bool ignoreDefense = false;  // skips armour, piercing and the defender's factor
};

// The defender's side of a hit. The neutral record changes no damage.
struct DefenseStats {
  float armor = 0.0f;
  float armorMultiplier = 1.0f;
  float piercingReduction = 0.0f;
  float critChanceReduction = 0.0f;
  float critDamageReduction = 0.0f;
  float damageReduction = 1.0f;
};

struct CommonStats {
  float attackSpeed = 1.0f;
  float healthMultiplier = 1.0f;
};

struct CommonMovementStats {
  float speedModifier = 1.0f;
};

enum class StatsKind : std::int32_t {
  EnemyScaling = 0,
  Common = 1,
  ProgressUpgrade = 2,
  Movement = 3,
  EntityCommon = 4,
  Defense = 5,
  Attack = 6,
};

}  // namespace vantorq::statsystem

namespace vantorq {

// A copy of a changed stat record; the record sits at the start of `record`,
// the rest of the area is zero. The kind says which record it is.
struct StatsChangedEvent : public eventsystem::Event<StatsChangedEvent> {
  static constexpr std::size_t kRecordAreaSize = 32;

  statsystem::StatsKind statsKind = statsystem::StatsKind::EnemyScaling;
  alignas(float) std::array<unsigned char, kRecordAreaSize> record{};

  template <typename T>
  static StatsChangedEvent Make(statsystem::StatsKind kind, const T& stats) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kRecordAreaSize);
    StatsChangedEvent event;
    event.statsKind = kind;
    std::memcpy(event.record.data(), &stats, sizeof(T));
    return event;
  }

  template <typename T>
  T As() const {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kRecordAreaSize);
    T stats;
    std::memcpy(&stats, record.data(), sizeof(T));
    return stats;
  }
};

static_assert(sizeof(statsystem::AttackStats) <= StatsChangedEvent::kRecordAreaSize);
static_assert(sizeof(statsystem::GlobalProgressUpgradeStats) <= StatsChangedEvent::kRecordAreaSize);

}  // namespace vantorq
