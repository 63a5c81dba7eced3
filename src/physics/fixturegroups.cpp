/*
 * Builds the role sets once as namespace-scope constants and lets a caller pick one by name,
 * handing out a reference to the shared set rather than a copy.
 */
#include "physics/fixturegroups.h"

#include <array>
#include <utility>

namespace vantorq::physics {

namespace fixturegroups {
// Built before main in this order; destroyed in reverse.
const FixtureGroup empty{};
const FixtureGroup takesDamage{FixtureID::ACTOR, FixtureID::NPC, FixtureID::DESTROYABLE_OBJECT,
                               FixtureID::NPC_BULLET};
const FixtureGroup takesDamageNotActor{FixtureID::NPC, FixtureID::DESTROYABLE_OBJECT,
                                       FixtureID::NPC_BULLET};
const FixtureGroup wall{FixtureID::WALL};
const FixtureGroup sensor{FixtureID::SENSOR_LEFT, FixtureID::SENSOR_TOP, FixtureID::SENSOR_RIGHT,
                          FixtureID::SENSOR_BOTTOM};
const FixtureGroup someObjectType{FixtureID::OBJECT, FixtureID::TRIGGER, FixtureID::JUMPER};
const FixtureGroup bullet{FixtureID::BULLET, FixtureID::NPC_BULLET};
const FixtureGroup actor{FixtureID::ACTOR};
const FixtureGroup knockbackAble{FixtureID::ACTOR, FixtureID::NPC};
const FixtureGroup npc{FixtureID::NPC};
}  // namespace fixturegroups

const FixtureGroup& GetFixtureGroup(const std::string& name) {
  using namespace fixturegroups;
  // The table stores addresses, so building it copies no set. Its size is written out: an eleventh
  // entry needs the 10 raised, and a size larger than the list would leave null names for the loop
  // below to compare.
  static const std::array<std::pair<const char*, const FixtureGroup*>, 10> groups{{
      {"empty", &empty},
      {"takesDamage", &takesDamage},
      {"takesDamageNotActor", &takesDamageNotActor},
      {"wall", &wall},
      {"sensor", &sensor},
      {"someObjectType", &someObjectType},
      {"bullet", &bullet},
      {"actor", &actor},
      {"knockbackAble", &knockbackAble},
      {"npc", &npc},
  }};
  for (const auto& [groupName, group] : groups) {
    if (name == groupName) return *group;
  }
  // A name such as "Actor" matches nothing and lands here; as an empty set accepts every role, it
  // widens a query.
  return empty;
}

}  // namespace vantorq::physics
