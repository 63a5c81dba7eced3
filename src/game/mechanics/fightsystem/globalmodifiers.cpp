/*
 * Defines the process-wide stat holders, connects them to the global event queue and feeds two of
 * them. At start-up each holder gets a listener that turns a change into a queued event carrying a
 * copy of the record. Bought upgrades reach the progress holder as a new base record, while time
 * scale overrides act on the common holder through modifiers. The order of the static definitions
 * matters, since later ones use earlier ones.
 */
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
  // The listener captures only the kind, by value, so it depends on no object that could go away.
  // Setting it calls nothing, so start-up queues no event.
  holder.SetListener(
      [kind](const T& stats) { QueueStatsChangedEvent(StatsChangedEvent::Make(kind, stats)); });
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
// Must stay below the three holders. Objects in one translation unit are initialised in the order
// of their definitions, and this constructor calls SetListener on holders that have to exist by
// then.
static const StartUp startUp;
}  // namespace vantorq::statsystem

namespace vantorq {
std::map<std::string, WeaponFactory::Creator> WeaponFactory::creators;
// The comma expression runs the registration as part of a static initialiser; the map above has to
// be constructed first.
static const bool creatorsRegistered = (WeaponFactory::RegisterCreators(), true);
}  // namespace vantorq

namespace vantorq::statsystem {

void QueueStatsChangedEvent(const StatsChangedEvent& event) {
  // The one place where stat changes leave the holders.
  eventsystem::QueueGlobalEvent(event);
}

GlobalModifiers::ProgressUpdateReceiver GlobalModifiers::ProgressHandler;

// The event's content is not used. The whole record is read anew, so repeated notifications do not
// add up.
void GlobalModifiers::ProgressUpdateReceiver::OnNotifyProgressUpdate(const NotifyProgressUpdate&) {
  UpdateProgressUpgradeStats();
}

void GlobalModifiers::UpdateProgressUpgradeStats() {
  // Read in this order so that warnings about missing upgrades keep it.
  const float maxHealth = progress::GetValue("game.cvar.progress.utility.max_health");
  const float dashCooldown = progress::GetValue("game.cvar.progress.utility.dash.cooldown");
  const float dashDistance = progress::GetValue("game.cvar.progress.utility.dash.distance");
  const float healorb = progress::GetValue("game.cvar.progress.utility.healorb_multiply");
  const float discount = progress::GetValue("game.cvar.progress.utility.merchant.discount");
  const float comboDuration = progress::GetValue("game.cvar.progress.utility.combo.duration");
  const float magnetRadius = progress::GetValue("game.cvar.progress.utility.magnet.radius");
  // Filled completely before the single SetBase call, so one event covers all values and listeners
  // never see a half-updated record. Modifiers on the holder stay and apply on top.
  GlobalProgressUpgradeStats base;
  base.maxHealth = maxHealth;
  base.dashDistance = dashDistance;
  base.dashCooldown = dashCooldown;
  // The upgrade value is a bonus and the record holds a factor: 0.25 becomes 1.25, and no bonus
  // gives 1.
  base.healorbMultiply = healorb + 1.0f;
  // The discount becomes the share still to be paid: 0.2 gives 0.8.
  base.merchantDiscount = 1.0f - discount;
  base.comboDuration = comboDuration;
  base.magnetRadius = magnetRadius;
  progressUpgradeStats.SetBase(base);
}

TimeScaleOverride::TimeScaleOverride(float value) : value_(value) {
  // The placeholder changes nothing but fixes this override's place among the modifiers, which
  // decides who wins later. Adding it still queues a change event, as does removing it.
  id_ = GlobalModifiers::commonStats.AddModifier([](GlobalCommonStats stats) { return stats; }, 0);
}

TimeScaleOverride::~TimeScaleOverride() { GlobalModifiers::commonStats.RemoveModifier(id_); }

void TimeScaleOverride::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // enabled_ has to be set first because MakeModifier_ reads it. Updating in place keeps the
  // position, so switching off and on again does not change the precedence.
  GlobalModifiers::commonStats.UpdateModifier(id_, MakeModifier_(), 0);
}

void TimeScaleOverride::SetValue(float value) {
  value_ = value;
  // While disabled the value is only stored; the next SetEnabled(true) builds its modifier from
  // it.
  if (enabled_) GlobalModifiers::commonStats.UpdateModifier(id_, MakeModifier_(), 0);
}

ModifiableStats<GlobalCommonStats>::Function TimeScaleOverride::MakeModifier_() const {
  // Copied into the function, which therefore does not follow later changes of value_; each change
  // has to install a new one.
  const float scale = enabled_ ? value_ : 1.0f;
  return [scale](GlobalCommonStats stats) {
    // With overrides of 0.5 and 0.2 enabled in that order on a base of 1, the first sets 0.5 and
    // the second leaves it. Once the first ends, the recomputation starts from 1 again and gives
    // 0.2.
    if (stats.timeScale == 1.0f) stats.timeScale = scale;
    return stats;
  };
}

}  // namespace vantorq::statsystem
