#include "game/mechanics/fightsystem/globalmodifiers.h"

#include <utility>

#include "game/mechanics/fightsystem/weaponfactory.h"
#include "game/mechanics/progress/progress.h"

namespace vantorq::statsystem {

namespace {
GlobalEnemyScalingStats AllOnes() { return {}; }
GlobalCommonStats CommonStart() { return {}; }
GlobalProgressUpgradeStats AllZeros() { return {}; }

template <typename T>
void InstallChangeListener(ModifiableStats<T>& holder, StatsKind kind) {
  holder.SetListener([kind](const T& stats) {
    QueueStatsChangedEvent(StatsChangedEvent::Make(static_cast<std::int32_t>(kind), stats));
  });
}

// Start-up before main, in one translation unit so that the order is fixed:
// the holders, their listeners, then the weapon creators. Destruction runs in
// reverse.
struct StartUp {
  StartUp() {
    InstallChangeListener(GlobalModifiers::enemyScalingStats, StatsKind::EnemyScaling);
    InstallChangeListener(GlobalModifiers::commonStats, StatsKind::Common);
    InstallChangeListener(GlobalModifiers::progressUpgradeStats, StatsKind::ProgressUpgrade);
  }
};
}  // namespace

ModifiableStats<GlobalEnemyScalingStats> GlobalModifiers::enemyScalingStats{AllOnes()};
ModifiableStats<GlobalCommonStats> GlobalModifiers::commonStats{CommonStart()};
ModifiableStats<GlobalProgressUpgradeStats> GlobalModifiers::progressUpgradeStats{AllZeros()};
static const StartUp startUp;
}  // namespace vantorq::statsystem

namespace vantorq {
std::map<std::string, WeaponFactory::Creator> WeaponFactory::creators;
static const bool creatorsRegistered = (WeaponFactory::RegisterCreators(), true);
}  // namespace vantorq

namespace vantorq::statsystem {

void QueueStatsChangedEvent(const StatsChangedEvent& event) {
  // The one place where stat changes leave the holders.
  eventsystem::QueueGlobalEvent(event);
}

GlobalModifiers::ProgressUpdateReceiver GlobalModifiers::ProgressHandler;

void GlobalModifiers::ProgressUpdateReceiver::OnNotifyProgressUpdate(const NotifyProgressUpdate&) {
  UpdateProgressUpgradeStats();
}

void GlobalModifiers::UpdateProgressUpgradeStats() {
  GlobalProgressUpgradeStats base;
  base.maxHealth = progress::GetValue("game.cvar.progress.utility.max_health");
  base.dashDistance = progress::GetValue("game.cvar.progress.utility.dash.distance");
  base.dashCooldown = progress::GetValue("game.cvar.progress.utility.dash.cooldown");
  base.healOrbMultiplier = progress::GetValue("game.cvar.progress.utility.healorb_multiply") + 1.0f;
  base.merchantDiscount = 1.0f - progress::GetValue("game.cvar.progress.utility.merchant.discount");
  base.comboDuration = progress::GetValue("game.cvar.progress.utility.combo.duration");
  base.magnetRadius = progress::GetValue("game.cvar.progress.utility.magnet.radius");
  progressUpgradeStats.SetBase(base);
}

TimeScaleOverride::TimeScaleOverride(float value) : value_(value) {
  id_ = GlobalModifiers::commonStats.AddModifier(MakeModifier_());
}

TimeScaleOverride::~TimeScaleOverride() { GlobalModifiers::commonStats.RemoveModifier(id_); }

void TimeScaleOverride::SetEnabled(bool enabled) {
  enabled_ = enabled;
  GlobalModifiers::commonStats.UpdateModifier(id_, MakeModifier_());
}

ModifiableStats<GlobalCommonStats>::Modifier TimeScaleOverride::MakeModifier_() const {
  return [enabled = enabled_, value = value_](GlobalCommonStats stats) {
    if (enabled && stats.timeScale == 1.0f) stats.timeScale = value;
    return stats;
  };
}

}  // namespace vantorq::statsystem
