/*
 * Copies settings out of the config store into a plain struct, one typed read per key.
 * UpdateGlobalGamedata takes the simple values itself, then hands the struct to UpdateDifficulty,
 * which reads three curves and the ranges of one level. That level is first held to the highest
 * number GetMaxDifficultyLevel finds among the keys.
 */
#include "config/gamedata.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"

namespace vantorq::config {

// The copy that is filled when a caller of UpdateGlobalGamedata names no other.
GlobalGamedata globalGamedata;

namespace {
// Ends without a dot, so a longer word such as "levels" can match too; GetMaxDifficultyLevel sorts
// those keys out.
constexpr std::string_view kLevelPrefix = "game.cvar.difficulty.level.level";
}

void UpdateGlobalGamedata(GlobalGamedata& data) {
  data.ambientLight = GetValue("game.cvar.light.ambient").as<glm::vec3>();
  data.coins = GetValue("game.cvar.money.coins").as<int>();
  data.circuits = GetValue("game.cvar.money.circuits").as<int>();
  data.updateVisibleArea = GetValue("debug.update.visible_area").as<bool>();
  data.drawAabb = GetValue("debug.rendering.aabb").as<bool>();
  data.keyIndicator = GetValue("debug.input.keyindikator").as<bool>();
  detail::UpdateDifficulty(data);
}

namespace detail {

void LogWarning(const std::string& text) { VANTORQ_LOG_WARN(text); }

void UpdateDifficulty(GlobalGamedata& data, const Warning& warn) {
  data.damage.curve = GetValue("game.cvar.difficulty.curve.damage").as<std::vector<glm::vec2>>();
  data.health.curve = GetValue("game.cvar.difficulty.curve.health").as<std::vector<glm::vec2>>();
  data.amount.curve = GetValue("game.cvar.difficulty.curve.amount").as<std::vector<glm::vec2>>();

  const int current = GetValue("game.cvar.difficulty.level.current").as<int>();
  const int max = GetMaxDifficultyLevel(warn);
  // The maximum is at least 0, so the range is never empty. With levels up to 3, a setting of 7
  // becomes 3 and -2 becomes 0.
  const int level = std::min(std::max(current, 0), max);
  if (level != current) {
    warn("invalid difficulty level " + std::to_string(current) + ", clampint to [0, " +
         std::to_string(max) + "]");
  }

  const std::string prefix = std::string(kLevelPrefix) + "." + std::to_string(level);
  data.amount.levelRange = GetValue(prefix + ".amount").as<glm::vec2>();
  data.damage.levelRange = GetValue(prefix + ".damage").as<glm::vec2>();
  data.health.levelRange = GetValue(prefix + ".health").as<glm::vec2>();
}

int GetMaxDifficultyLevel(const Warning& warn) {
  // Levels are compared by number: in text order level 10 would sort
  // before level 9 and never be chosen.
  int max = 0;
  auto [first, last] = GetValuesWithPrefix(kLevelPrefix);
  for (auto it = first; it != last; ++it) {
    std::string_view rest = std::string_view(it->first).substr(kLevelPrefix.size());
    int level = -1;
    if (rest.size() > 1 && rest.front() == '.') {
      rest.remove_prefix(1);
      auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), level);
      std::size_t digits = static_cast<std::size_t>(ptr - rest.data());
      // For "10.amount" two digits are read, rest[2] is the dot and a quantity follows. The minus
      // needs its own test, since "-0" would otherwise pass as level 0. The length is tested
      // before rest[digits] is read.
      bool wellFormed = ec == std::errc() && digits > 0 && rest[0] != '-' &&
                        digits + 1 < rest.size() && rest[digits] == '.';
      if (!wellFormed) level = -1;
    }
    if (level < 0) {
      // A player's file may hold anything: the key is skipped, the game starts.
      warn("invalid difficulty level key, expected '" + std::string(kLevelPrefix) +
           ".<level>.<quantity>', skipped [key: '" + it->first + "']");
      continue;
    }
    max = std::max(max, level);
  }
  return max;
}

}  // namespace detail
}  // namespace vantorq::config
