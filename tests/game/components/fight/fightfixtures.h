#pragma once
// Property maps of the bodies, the router, the damage components and the
// entity stats for the combat tests.

#include <string>

#include <glm/vec2.hpp>

#include "game/gameobject/componentcreationdata.h"
#include "testcore.h"

namespace vantorq::test::fight {

inline PropertyMap RouterProperties(bool byPosition = false, float factor = 1.0f) {
  return {{"scaleByPosition", byPosition ? "true" : "false"},
          {"scaleFactor", std::to_string(factor)}};
}

// A weightless dynamic box of the role, lower left corner at the object's position.
inline PropertyMap Body(glm::vec2 size, const std::string& role, const std::string& layer) {
  PropertyMap body =
      fixtures::Body("PolygonBody", "b2_dynamicBody", fixtures::Box(size), role, layer);
  body["gravityScale"] = "0";
  return body;
}

// The base damage component's properties with a fixed draw, then `more`.
inline PropertyMap DamageProperties(float damage, const PropertyMap& more) {
  PropertyMap p = {{"minDamage", std::to_string(damage)},
                   {"maxDamage", std::to_string(damage)},
                   {"knockBack", "0"},
                   {"throwBack", "0"},
                   {"armorPenetration", "0"},
                   {"armorReduction", "0"},
                   {"piercing", "0"},
                   {"critChance", "0"},
                   {"critDamageMultiplier", "1"},
                   {"damageMultiplier", "1"}};
  for (const auto& [key, value] : more) p[key] = value;
  return p;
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
