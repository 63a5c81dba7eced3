#pragma once
// Named, fixed sets of fixture roles that tell a physics query which fixtures
// count. An empty set counts every fixture.

#include <string>
#include <unordered_set>

#include "physics/fixtureid.h"

namespace vantorq::physics {

using FixtureGroup = std::unordered_set<FixtureID>;

namespace fixturegroups {
extern const FixtureGroup empty;
extern const FixtureGroup takesDamage;
extern const FixtureGroup takesDamageNotActor;
extern const FixtureGroup wall;
extern const FixtureGroup sensor;
extern const FixtureGroup someObjectType;
extern const FixtureGroup bullet;
extern const FixtureGroup actor;
extern const FixtureGroup knockbackAble;
extern const FixtureGroup npc;
}  // namespace fixturegroups

// The group of that exact name; "empty" for any other name.
const FixtureGroup& GetFixtureGroup(const std::string& name);

// Whether a query filtered by `group` reports a fixture of role `id`.
inline bool GroupAccepts(const FixtureGroup& group, FixtureID id) {
  return group.empty() || group.count(id) > 0;
}

}  // namespace vantorq::physics
