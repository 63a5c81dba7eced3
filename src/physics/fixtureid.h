#pragma once
// Roles of physics fixtures, named in data files.

#include <cstdint>
#include <map>
#include <string>

namespace vantorq {

enum class FixtureID : std::int32_t {
  UNUSED = -1,
  WALL = 0,
  NPC_BOUNDARY = 1,
  ACTOR = 2,
  NPC = 3,
  BULLET_SHELL = 4,
  DESTROYABLE_OBJECT = 5,
  BULLET = 6,
  NPC_BULLET = 7,
  OBJECT = 8,
  OBJECT_SENSOR = 9,
  TRIGGER = 10,
  JUMPER = 11,
  MONEY = 12,
  MONEY_SENSOR = 13,
  WEAPON = 14,
  AMMO = 15,
  ITEM = 16,
  TRAP = 17,
  CHEST = 18,
  BOSS_SHOULDER = 19,
  SENSOR_LEFT = 20,
  SENSOR_TOP = 21,
  SENSOR_RIGHT = 22,
  SENSOR_BOTTOM = 23,
  SENSOR_LEFT_BOTTOM = 24,
  SENSOR_LEFT_MIDDLE = 25,
  SENSOR_LEFT_TOP = 26,
  SENSOR_TOP_MIDDLE = 27,
  SENSOR_RIGHT_TOP = 28,
  SENSOR_RIGHT_MIDDLE = 29,
  SENSOR_RIGHT_BOTTOM = 30,
  SENSOR_BOTTOM_MIDDLE = 31,
};

// Name to fixture role.
const std::map<std::string, FixtureID>& FixtureIDNameMap();

// The role named by the text; a text that names none gives WALL (0) without
// a word, as data files expect.
FixtureID FixtureIDFromText(const std::string& text);

}  // namespace vantorq
