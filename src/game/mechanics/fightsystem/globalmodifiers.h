#pragma once
// The three process-wide stat holders. They exist before main and announce
// every change of their record as one StatsChangedEvent.

#include <functional>

#include "game/events/statrecords.h"
#include "game/mechanics/fightsystem/modifiablestats.h"
#include "game/mechanics/progress/progress.h"

namespace vantorq::statsystem {

struct GlobalModifiers {
  static ModifiableStats<GlobalEnemyScalingStats> enemyScalingStats;
  static ModifiableStats<GlobalCommonStats> commonStats;
  static ModifiableStats<GlobalProgressUpgradeStats> progressUpgradeStats;

  // Sets the progress-upgrade base record from the bought upgrade tiers.
  static void UpdateProgressUpgradeStats();

  // Re-reads the upgrade tiers on every progress change once connected to the
  // global event queue (the core does so when it starts the game).
  struct ProgressUpdateReceiver {
    void OnNotifyProgressUpdate(const NotifyProgressUpdate& event);
  };
  static ProgressUpdateReceiver ProgressHandler;
};

// Where the holders' change listeners hand their events: the global event
// queue, delivered at the next dispatch on the main thread.
void QueueStatsChangedEvent(const StatsChangedEvent& event);

// While enabled, sets the common record's time scale to `value` when it is
// still exactly 1.0, so the earliest registered enabled override wins.
// Registers its modifier, disabled, for its whole life. Since the record is
// recomputed from its base on every change, ending overlapping overrides in
// any order leaves the time scale the remaining ones make.
class TimeScaleOverride {
 public:
  explicit TimeScaleOverride(float value);
  ~TimeScaleOverride();
  TimeScaleOverride(const TimeScaleOverride&) = delete;
  TimeScaleOverride& operator=(const TimeScaleOverride&) = delete;

  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }
  // The scale set while enabled; takes effect at once when enabled.
  void SetValue(float value);
  float GetValue() const { return value_; }

 private:
  ModifiableStats<GlobalCommonStats>::Function MakeModifier_() const;

  float value_;
  bool enabled_ = false;
  ModifiableStats<GlobalCommonStats>::ModifierId id_;
};

}  // namespace vantorq::statsystem
