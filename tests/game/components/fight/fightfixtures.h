#pragma once
// Property maps of the router and the entity stats for the combat tests.

#include <string>

#include "game/gameobject/componentcreationdata.h"

namespace vantorq::test::fight {

inline PropertyMap RouterProperties(bool byPosition = false, float factor = 1.0f) {
  return {{"scaleByPosition", byPosition ? "true" : "false"},
          {"scaleFactor", std::to_string(factor)}};
}

// No armour, no reductions, the defender's factor 1.
inline PropertyMap StatsProperties(const std::string& hp, const std::string& maxHp, bool isActor,
                                   bool allowKill) {
  return {{"hp", hp},
          {"maxHp", maxHp},
          {"isActor", isActor ? "true" : "false"},
          {"fakeDeath", "false"},
          {"allowKillEvent", allowKill ? "true" : "false"},
          {"scaleByPosition", "false"},
          {"scaleFactor", "1"},
          {"armor", "0"},
          {"piercingReduction", "0"},
          {"critChanceReduction", "0"},
          {"critDamageReduction", "0"},
          {"damageMultiplier", "1"}};
}

}  // namespace vantorq::test::fight
