#pragma once
// Configuration values copied out of the live store for fast use: the ambient
// light, the two currencies, three debug flags and the difficulty of the run.
// Changes in the store reach the copy at the next UpdateGlobalGamedata.

#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace vantorq::config {

// One quantity that scales with the difficulty.
struct DifficultyFactor {
  std::vector<glm::vec2> curve;  // progress -> weight, shared by all levels
  // x the minimum, y the maximum factor of the level; zero until the first
  // update, which the process runs before it builds anything.
  glm::vec2 levelRange{0.0f};
};

struct GlobalGamedata {
  glm::vec3 ambientLight{0.0f};
  int coins = 0;
  int circuits = 0;
  DifficultyFactor damage;
  DifficultyFactor health;
  DifficultyFactor amount;
  bool updateVisibleArea = false;
  bool drawAabb = false;
  bool keyIndicator = false;
};

extern GlobalGamedata globalGamedata;

// Fills every field from the live store, the difficulty included.
void UpdateGlobalGamedata(GlobalGamedata& data = globalGamedata);

namespace detail {
// Where the difficulty's own warnings go; LogWarning logs them at WARN. A
// level that the page chose warns through the page's throttle instead: the
// page can send it again and again.
using Warning = std::function<void(const std::string& text)>;
void LogWarning(const std::string& text);

// Fills the three difficulty factors for `game.cvar.difficulty.level.current`,
// clamped to the levels that exist; a level outside them is warned of.
void UpdateDifficulty(GlobalGamedata& data, const Warning& warn = LogWarning);
// The highest level number among the keys
// "game.cvar.difficulty.level.level.<n>.<quantity>"; 0 when there is none.
// A key of that prefix that has no such form is warned of and skipped.
int GetMaxDifficultyLevel(const Warning& warn = LogWarning);
}  // namespace detail

}  // namespace vantorq::config
