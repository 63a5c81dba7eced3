#pragma once
// The process-wide stat records and the event that announces their changes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "eventsystem/eventqueue.h"

namespace vantorq::statsystem {

struct GlobalEnemyScalingStats {
  float health = 1.0f;
  float damage = 1.0f;
  float speed = 1.0f;
  float attackRate = 1.0f;
  float amount = 1.0f;
};

struct GlobalCommonStats {
  float damage = 1.0f;
  float timeScale = 1.0f;
  float speed = 1.0f;
  float dropRate = 1.0f;
  float price = 1.0f;
};

struct GlobalProgressUpgradeStats {
  float maxHealth = 0.0f;
  float dashDistance = 0.0f;
  float dashCooldown = 0.0f;
  float healOrbMultiplier = 0.0f;
  float merchantDiscount = 0.0f;
  float comboDuration = 0.0f;
  float magnetRadius = 0.0f;
};

enum class StatsKind : std::int32_t { EnemyScaling = 0, Common = 1, ProgressUpgrade = 2 };

}  // namespace vantorq::statsystem

namespace vantorq {

// A copy of a changed stat record; the record sits at the start of `record`,
// the rest of the area is zero.
struct StatsChangedEvent : eventsystem::Event<StatsChangedEvent> {
  static constexpr std::size_t kRecordAreaSize =
      std::max({sizeof(statsystem::GlobalEnemyScalingStats), sizeof(statsystem::GlobalCommonStats),
                sizeof(statsystem::GlobalProgressUpgradeStats)});

  std::int32_t statsKind = 0;
  alignas(float) std::array<unsigned char, kRecordAreaSize> record{};

  template <typename T>
  static StatsChangedEvent Make(std::int32_t kind, const T& stats) {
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

}  // namespace vantorq
