#pragma once
// Progress upgrades bought level by level: their tiers from "progress.toml",
// and the value that the owned level (a configuration key named after the
// upgrade) gives each of them.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/platform/loadedonce.h"
#include "eventsystem/eventqueue.h"

namespace vantorq {

// Announced on the global event queue when the player buys an upgrade tier.
struct NotifyProgressUpdate : eventsystem::Event<NotifyProgressUpdate> {
  std::string upgradeId;  // empty when not a single upgrade changed
  int value = 0;
};

struct ProgressTier {
  float value = 0.0f;  // added by every level this tier covers
  int price = 0;       // of every level this tier covers
  int fromLevel = 0;   // the highest level index the tier covers
};

struct ProgressUpgrade {
  std::string id;  // a configuration key holding the owned level
  int maxLevel = 0;
  bool hidden = false;
  std::vector<ProgressTier> tiers;  // at least one, by fromLevel ascending

  // The tier in force for the level index (0 = the first level bought): the
  // first tier whose fromLevel is at least the index, else the last one.
  const ProgressTier& GetTier(int index) const;
  // The summed values of levels 0 .. n - 1; 0 for n <= 0. Not clamped.
  float GetValueAtLevel(int n) const;
};

using ProgressDefinitions = std::unordered_map<std::string, ProgressUpgrade>;

struct ProgressLoader {
  // Adds the upgrades of the whole file text. Throws RuntimeError for the
  // first malformed entry; the target is left unchanged then.
  static void Load(ProgressDefinitions& target, std::string_view text);
};

// The upgrades of "progress.toml" in the configuration folder, loaded on the
// first call. A failed load throws RuntimeError naming the file and is tried
// again at the next call.
class GlobalProgress {
 public:
  static const ProgressDefinitions& Instance() { return Holder_().Get(); }
  static void ResetForTests() { Holder_().ResetForTests(); }

 private:
  static LoadedOnce<ProgressDefinitions>& Holder_();
};

}  // namespace vantorq

namespace vantorq::progress {

// The value of the owned level of the upgrade, the level raised to 0 and then
// lowered to maxLevel. An unknown id is logged and gives 0; a progress file
// that does not load throws (GlobalProgress).
float GetValue(const std::string& id);

}  // namespace vantorq::progress
