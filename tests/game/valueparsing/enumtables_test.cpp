/*
 * Pins the numbers that enum names convert to, whether they go through ValueConverter or through
 * LookupName on a name table. Names must match exactly, and a name that is not found gives the
 * value 0. The tests also fix the size of several tables and show how a list of fixture names is
 * converted. Changing an enumerator's number or a table's entries therefore means updating the
 * expectations here.
 */
#include "game/valueparsing/enumtables.h"

#include <gtest/gtest.h>

#include <set>

#include "input/keynames.h"

namespace vantorq {
namespace {

// Brings values of different enum types to int so that they fit in one case table. Key codes are
// compared without it.
template <class E>
int AsInt(E value) {
  return static_cast<int>(value);
}

// Covers case, leading spaces and partial names as well as good ones: "left", " Left" and "WAL"
// all give 0.
TEST(EnumTables, LookUpTheWholeTextExactly) {
  struct Case {
    const char* what;
    int value;
    int expected;
  };
  // A result of 0 does not by itself prove a failed lookup. "b2_staticBody" is a real name with
  // value 0, and the unknown "dynamic" gives 0 too, so it ends up as a static body. Names may also
  // share a number, as GLFW_KEY_LAST and GLFW_KEY_MENU do with 348.
  const Case cases[] = {
      {"Left", AsInt(ValueConverter<ObjectDirection>::Convert("Left")), -1},
      {"Right", AsInt(ValueConverter<ObjectDirection>::Convert("Right")), 1},
      {"left", AsInt(ValueConverter<ObjectDirection>::Convert("left")), 0},
      {"' Left'", AsInt(ValueConverter<ObjectDirection>::Convert(" Left")), 0},
      {"Use", AsInt(ValueConverter<TriggerExecuteOn>::Convert("Use")), 1},
      {"Custom", AsInt(ValueConverter<TriggerExecuteOn>::Convert("Custom")), 3},
      {"ExternalAir",
       AsInt(ValueConverter<EntitySpawnerLocationChooseType>::Convert("ExternalAir")), 2},
      {"ForwardBackwards", AsInt(ValueConverter<PathFollowMode>::Convert("ForwardBackwards")), 3},
      {"Infinite", AsInt(ValueConverter<MagicParticlesEmitterLoopMode>::Convert("Infinite")), 3},
      {"Local", AsInt(ValueConverter<MagicParticlesEmitterTransformMode>::Convert("Local")), 1},
      {"ScreenDirect", AsInt(ValueConverter<rendering::VerticeSpace>::Convert("ScreenDirect")), 2},
      {"b2_dynamicBody", AsInt(ValueConverter<b2BodyType>::Convert("b2_dynamicBody")), 2},
      {"b2_staticBody", AsInt(ValueConverter<b2BodyType>::Convert("b2_staticBody")), 0},
      {"b2_kinematicBody", AsInt(ValueConverter<b2BodyType>::Convert("b2_kinematicBody")), 1},
      {"dynamic", AsInt(ValueConverter<b2BodyType>::Convert("dynamic")), 0},
      {"none", AsInt(LookupName(TweenEquationNameMap(), "none")), 22},
      {"quadraticInOut", AsInt(LookupName(TweenEquationNameMap(), "quadraticInOut")), 3},
      {"circularInOut", AsInt(LookupName(TweenEquationNameMap(), "circularInOut")), 21},
      {"unknown tween", AsInt(LookupName(TweenEquationNameMap(), "bounce")), 0},
      {"Visible", AsInt(LookupName(TriggerScopeNameMap(), "Visible")), 2},
      {"System", AsInt(LookupName(TriggerScopeNameMap(), "System")), 5},
      {"ByObjectShape", AsInt(LookupName(PhysicsBodyCreatorTypeNameMap(), "ByObjectShape")), 6},
      {"Polyline", AsInt(LookupName(TMXObjectShapeTypeNameMap(), "Polyline")), 3},
      {"UNUSED", AsInt(LookupName(FixtureIDNameMap(), "UNUSED")), -1},
      {"SENSOR_LEFT", AsInt(LookupName(FixtureIDNameMap(), "SENSOR_LEFT")), 20},
      {"SENSOR_BOTTOM_MIDDLE", AsInt(LookupName(FixtureIDNameMap(), "SENSOR_BOTTOM_MIDDLE")), 31},
      {"WAL", AsInt(LookupName(FixtureIDNameMap(), "WAL")), 0},
      {"GLFW_KEY_LAST", LookupName(KeyNameMap(), "GLFW_KEY_LAST"), 348},
      {"GLFW_KEY_MENU", LookupName(KeyNameMap(), "GLFW_KEY_MENU"), 348},
      {"GLFW_KEY_KP_ENTER", LookupName(KeyNameMap(), "GLFW_KEY_KP_ENTER"), 335},
      {"GLFW_KEY_UNKNOWN", LookupName(KeyNameMap(), "GLFW_KEY_UNKNOWN"), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
}

// Exact sizes catch an entry that was dropped or added, which the sampled names above could miss.
TEST(EnumTables, HoldTheirFullLists) {
  EXPECT_EQ(TriggerScopeNameMap().size(), 6u);
  EXPECT_EQ(TweenEquationNameMap().size(), 23u);
  EXPECT_EQ(PhysicsBodyCreatorTypeNameMap().size(), 7u);
  EXPECT_EQ(TMXObjectShapeTypeNameMap().size(), 5u);
  EXPECT_EQ(FixtureIDNameMap().size(), 33u);
  EXPECT_EQ(KeyNameMap().size(), 122u);
  // Every tween value from 0 to 22 has exactly one name.
  std::set<int> values;
  // The set removes repeated values, so 23 values from 23 names mean that no two names share one.
  // The last element of the ordered set is the largest, here 22.
  for (const auto& [name, value] : TweenEquationNameMap()) values.insert(AsInt(value));
  EXPECT_EQ(values.size(), 23u);
  EXPECT_EQ(*values.rbegin(), 22);
}

// An unknown name keeps its place in the list instead of being skipped: NOPE becomes WALL, the
// fixture with value 0. Repeated names stay as well, so three items give three values in their
// written order.
TEST(FixtureListConverter, GivesOneValuePerItemWithZeroForUnknownNames) {
  EXPECT_EQ(ValueConverter<std::vector<FixtureID>>::Convert("<BULLET, NOPE, BULLET>"),
            (std::vector<FixtureID>{FixtureID::BULLET, FixtureID::WALL, FixtureID::BULLET}));
}

}  // namespace
}  // namespace vantorq
