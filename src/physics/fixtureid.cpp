/*
 * Translates role names from text into fixture roles through one shared table, so a lookup by text
 * and a caller that walks the table see the same names.
 */
#include "physics/fixtureid.h"

#include "common/log/log.h"

namespace vantorq {

const std::map<std::string, FixtureID>& FixtureIDNameMap() {
  // Built on the first call, which makes it usable from the constructors of other static objects;
  // C++ guards that first call against concurrent threads. A role added to the enum needs an entry
  // here too, or FixtureIDFromText turns its name into WALL.
  static const std::map<std::string, FixtureID> names{
      {"UNUSED", FixtureID::UNUSED},
      {"WALL", FixtureID::WALL},
      {"NPC_BOUNDARY", FixtureID::NPC_BOUNDARY},
      {"ACTOR", FixtureID::ACTOR},
      {"NPC", FixtureID::NPC},
      {"BULLET_SHELL", FixtureID::BULLET_SHELL},
      {"DESTROYABLE_OBJECT", FixtureID::DESTROYABLE_OBJECT},
      {"BULLET", FixtureID::BULLET},
      {"NPC_BULLET", FixtureID::NPC_BULLET},
      {"OBJECT", FixtureID::OBJECT},
      {"OBJECT_SENSOR", FixtureID::OBJECT_SENSOR},
      {"TRIGGER", FixtureID::TRIGGER},
      {"JUMPER", FixtureID::JUMPER},
      {"MONEY", FixtureID::MONEY},
      {"MONEY_SENSOR", FixtureID::MONEY_SENSOR},
      {"WEAPON", FixtureID::WEAPON},
      {"AMMO", FixtureID::AMMO},
      {"ITEM", FixtureID::ITEM},
      {"TRAP", FixtureID::TRAP},
      {"CHEST", FixtureID::CHEST},
      {"BOSS_SHOULDER", FixtureID::BOSS_SHOULDER},
      {"SENSOR_LEFT", FixtureID::SENSOR_LEFT},
      {"SENSOR_TOP", FixtureID::SENSOR_TOP},
      {"SENSOR_RIGHT", FixtureID::SENSOR_RIGHT},
      {"SENSOR_BOTTOM", FixtureID::SENSOR_BOTTOM},
      {"SENSOR_LEFT_BOTTOM", FixtureID::SENSOR_LEFT_BOTTOM},
      {"SENSOR_LEFT_MIDDLE", FixtureID::SENSOR_LEFT_MIDDLE},
      {"SENSOR_LEFT_TOP", FixtureID::SENSOR_LEFT_TOP},
      {"SENSOR_TOP_MIDDLE", FixtureID::SENSOR_TOP_MIDDLE},
      {"SENSOR_RIGHT_TOP", FixtureID::SENSOR_RIGHT_TOP},
      {"SENSOR_RIGHT_MIDDLE", FixtureID::SENSOR_RIGHT_MIDDLE},
      {"SENSOR_RIGHT_BOTTOM", FixtureID::SENSOR_RIGHT_BOTTOM},
      {"SENSOR_BOTTOM_MIDDLE", FixtureID::SENSOR_BOTTOM_MIDDLE},
  };
  return names;
}

FixtureID FixtureIDFromText(const std::string& text) {
  const auto& names = FixtureIDNameMap();
  const auto it = names.find(text);
  // The match is exact: "CHEST" gives 18, while "chest" or an empty text gives 0. "UNUSED" is a
  // listed name, so it gives -1 and not the fallback.
  return it != names.end() ? it->second : FixtureID::WALL;
}

}  // namespace vantorq
