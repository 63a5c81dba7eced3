// Map objects to entities: the properties a map object carries for its
// entity, and the objects made from them through an entity factory of test
// components (this program has its own component table).

#include "scenebuilders/biotope/builder/tiledentitybuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <pcg_random.hpp>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "errorchain.h"
#include "fakecore.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/componentfactory.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "scenebuilders/biotope/helper/tiledobjectproperties.h"

namespace vantorq {

// Keeps what its object was made with.
class Probe : public GameComponent<Probe> {
 public:
  // Both properties are read once, while the object is being made, so later tests see the values
  // the factory had settled on by then. The shape is copied out through data.shape, which must
  // point at a shape here; the copy stays readable after the creation data is gone.
  explicit Probe(const ComponentCreationData& data)
      : GameComponent<Probe>(data),
        speed(PropertyGet::as<float>(data, "speed")),
        colour(PropertyGet::as<std::string>(data, "colour")),
        shape(*data.shape) {}
  float speed;
  std::string colour;
  ObjectShape shape;
};

namespace {

// The registry of this test program, handed to the factory before any test runs.
std::vector<ComponentRegistration> TestComponentTable() { return {BindComponent<Probe>("@Probe")}; }
// The comma expression calls SetTable for its effect and then yields true. The constant exists
// only so that this call runs during static initialization; nothing reads it.
[[maybe_unused]] const bool tableSet = (ComponentFactory::SetTable(&TestComponentTable), true);

using Points = std::vector<glm::vec2>;

// Position, size, rotation and shape stay at TMXObject's defaults, so a test sets just the
// geometry it is about.
TMXObject Object(const std::string& type, const std::string& name, TMXProperties properties = {}) {
  TMXObject object;
  object.type = type;
  object.name = name;
  object.properties = std::move(properties);
  return object;
}

// A key counts as an overwrite when it starts with '@' and holds a '#'. The first '#' splits it:
// "@Other#a#b" gives component "@Other" and property "a#b", and "@Probe#" gives a property with an
// empty name.
TEST(TiledObjectProperties, OverwritesAreAtComponentHashPropertyNames) {
  test::LogCapture log;
  const TMXObject object = Object("Crate", "c1",
                                  {{"@Probe#speed", "4"},
                                   {"@Probe#colour", "red"},
                                   {"@Probe#", "empty name"},
                                   {"@Other#a#b", "x"},
                                   {"@Lonely", "warned"},
                                   {"Probe#speed", "not one"},
                                   {"spawn_chance", "0.5"},
                                   {"", "nothing"}});
  const PropertyOverwrites overwrites = biotope::GetEntityPropertyDefaultOverwrites(object);
  const PropertyOverwrites expected = {
      {"@Probe", {{"speed", "4"}, {"colour", "red"}, {"", "empty name"}}},
      {"@Other", {{"a#b", "x"}}}};
  EXPECT_EQ(overwrites, expected);
  const auto warnings = log.AtLevel(logging::kWarn);
  // One warning in all also shows that keys without a leading '@' ("Probe#speed", "spawn_chance"
  // and the empty key) are passed over silently; "@Lonely" is reported because it has the '@' but
  // no '#'.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "invalid property overwrite '@Lonely' for object 'c1'");
}

// Leading blanks are skipped and text after the number is ignored, so "0.5abc" reads as 0.5.
// Values outside 0 to 1 come back unchanged (2 and -1 here); holding them to that range is left to
// the builder.
TEST(TiledObjectProperties, SpawnChanceReadsALeadingNumber) {
  struct Case {
    const char* text;  // null: no property
    float chance;
    bool warned;
  };
  const Case cases[] = {
      {nullptr, 1.0f, false},  {"0.25", 0.25f, false}, {"0.5abc", 0.5f, false},
      {" 0.75", 0.75f, false}, {"2", 2.0f, false},     {"-1", -1.0f, false},
      {"abc", 1.0f, true},     {"", 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    // A fresh capture for each case keeps a warning from an earlier text out of the check below.
    test::LogCapture log;
    TMXProperties properties;
    // A missing property and an empty one both give 1, but differ in the log: without the key
    // nothing is said, while an empty text is warned about as no number.
    if (c.text) properties["spawn_chance"] = c.text;
    EXPECT_FLOAT_EQ(biotope::GetSpawnChance(Object("Crate", "c1", properties)), c.chance);
    EXPECT_EQ(log.Contains("invalid object property 'spawn_chance' on 'c1'"), c.warned);
  }
}

TEST(TiledObjectProperties, ShapesHandOverCornersOrPoints) {
  TMXObject rect = Object("Crate", "r");
  rect.width = 32;
  rect.height = 16;
  // The corners are relative to the object, so its x and y do not appear in them. They run from
  // the origin up the left side, across and down again: (0, 0), (0, h), (w, h), (w, 0).
  EXPECT_EQ(biotope::GetObjectShape(rect).points, (Points{{0, 0}, {0, 16}, {32, 16}, {32, 0}}));
  EXPECT_EQ(biotope::GetObjectShape(rect).shapeType, TMXObjectShapeType::Rect);
  // An ellipse hands over the four corners of its bounding box; only shapeType tells a receiver
  // that it is not a rectangle.
  rect.shape = TMXObjectShapeType::Ellipse;
  EXPECT_EQ(biotope::GetObjectShape(rect).points.size(), 4u);
  EXPECT_EQ(biotope::GetObjectShape(rect).shapeType, TMXObjectShapeType::Ellipse);
  // One side of zero still gives four corners, collapsed onto a line. The list is empty only once
  // both sides are zero.
  rect.height = 0;
  EXPECT_EQ(biotope::GetObjectShape(rect).points, (Points{{0, 0}, {0, 0}, {32, 0}, {32, 0}}));
  rect.width = 0;
  EXPECT_TRUE(biotope::GetObjectShape(rect).points.empty());

  TMXObject line = Object("Path", "p");
  line.shape = TMXObjectShapeType::Polyline;
  line.points = {{0, 0}, {10, -5}, {20, 7}};
  EXPECT_EQ(biotope::GetObjectShape(line).points, (Points{{0, 0}, {10, -5}, {20, 7}}));
  EXPECT_EQ(biotope::GetObjectShape(line).shapeType, TMXObjectShapeType::Polyline);

  TMXObject point = Object("Spot", "s");
  point.shape = TMXObjectShapeType::Point;
  // A rectangle with one non-zero side would hand over four corners, as above, so the empty list
  // below comes from the Point shape and not from a missing size.
  point.width = 5;
  EXPECT_TRUE(biotope::GetObjectShape(point).points.empty());
  EXPECT_EQ(biotope::GetObjectShape(point).shapeType, TMXObjectShapeType::Point);
}

class EntityBuilding : public ::testing::Test {
 protected:
  EntityBuilding() {
    // The interface file gives each property its type and default (speed 1, colour grey). The
    // blueprints then build on it: Crate sets speed to 2 and carries a layer tag, Loose adds the
    // component with neither. Both files must be written before LoadDefinitions reads them.
    dir.WriteFile("interfaces.vscm", "[@Probe]\nspeed = float, 1\ncolour = string, \"grey\"\n");
    dir.WriteFile("main.vscm",
                  "[Crate] (layer=FrontObjects)\n@Probe\n    speed = 2\n"
                  "[Loose]\n@Probe\n");
    // This switch lives outside the fixture, so it is set again for every test, ahead of the
    // loading.
    config::commandLineSwitches[config::option::kEnablePcbGeneration] = false;
    core.GetEntityFactory().LoadDefinitions("main.vscm", "interfaces.vscm");
  }

  GameObject* Build(TiledEntityBuilder& builder, const TMXObject& object, bool force = false,
                    const std::string& type = "") {
    // The offset of 1000 and the Mobs layer are fixed so that tests can recognise them in the
    // result. An empty type leaves the object's own type in force.
    return builder.BuildEntityInternal("maps/a.tmx", "entities", object, {1000.0f, 0.0f},
                                       rendering::DrawLayer::Mobs, type, force);
  }

  // Members are built in this order and destroyed in reverse: the core goes first, while the log
  // capture and the work folder still exist.
  test::TempWorkdir dir;
  test::LogCapture log;
  test::FakeCore core;
};

TEST_F(EntityBuilding, AnObjectBecomesAnEntityPlacedAndOverwrittenAsTheMapSays) {
  TMXObject object = Object("Crate", "crate_1", {{"@Probe#colour", "red"}});
  object.x = 64;
  object.y = 32;
  object.width = 32;
  object.height = 16;
  object.rotation = 90.0f;
  TiledEntityBuilder builder(&core, 1);
  GameObject* crate = Build(builder, object);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetName(), "crate_1");
  EXPECT_EQ(crate->GetType(), "Crate");
  // The blueprint's layer tag comes first.
  EXPECT_EQ(crate->GetDrawLayer(), rendering::DrawLayer::FrontObjects);
  // The map offset is added to the object's position: 64 + 1000 = 1064 and 32 + 0 = 32.
  EXPECT_EQ(crate->GetTransform()->GetPosition(), glm::vec2(1064.0f, 32.0f));
  // The map gives degrees and the transform holds radians, with the sign kept: 90 degrees become
  // about 1.5708.
  EXPECT_FLOAT_EQ(crate->GetTransform()->GetAngle(), 90.0f * 0.017453292f);
  const Probe* probe = crate->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  // The value nearest to the object wins. The colour goes from the default grey to the map's red;
  // the speed goes from the default 1 to the blueprint's 2, which the map leaves alone.
  EXPECT_EQ(probe->colour, "red");
  EXPECT_FLOAT_EQ(probe->speed, 2.0f);
  EXPECT_EQ(probe->shape.points, (Points{{0, 0}, {0, 16}, {32, 16}, {32, 0}}));

  // Handed to the object list, which takes it in at its next change pass.
  EXPECT_EQ(core.GetGameObjectList().GetQueuedCount(), 1u);
  core.GetGameObjectList().HandleObjectChanges();
  ASSERT_EQ(core.GetGameObjectList().GetObjects().size(), 1u);
  // The list holds the owning pointer; what the builder returned is a plain pointer to that same
  // object.
  EXPECT_EQ(core.GetGameObjectList().GetObjects()[0].get(), crate);

  // Without a blueprint layer the caller's is used; without a name the type.
  GameObject* loose = Build(builder, Object("Loose", ""));
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->GetDrawLayer(), rendering::DrawLayer::Mobs);
  EXPECT_EQ(loose->GetName(), "Loose");
  // A replacing type wins over the object's.
  GameObject* replaced = Build(builder, Object("Loose", "l2"), false, "Crate");
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->GetType(), "Crate");
}

// Whether each of `count` objects of chance 0.5 is made, and the same by hand
// from pcg64's outputs.
std::vector<bool> HalfChances(const std::vector<bool>& made, std::uint64_t seed, int skip) {
  // Only the length of made is used, never its values, so passing one run's result does not feed
  // that result into the expectation.
  pcg64 engine(seed);
  std::vector<bool> expected;
  // Each skipped output stands for one draw taken by an object made earlier from the same builder.
  for (int i = 0; i < skip; ++i) engine();
  for (std::size_t i = 0; i < made.size(); ++i) {
    // Dividing by 2^64 maps an output onto 0 to 1, and the object is made when its chance is
    // greater than that. For chance 0.5, an output of 2^62 gives 0.25 and is made, while 2^63
    // gives exactly 0.5 and is not.
    expected.push_back(0.5 > static_cast<double>(engine()) / 18446744073709551616.0);
  }
  return expected;
}

TEST_F(EntityBuilding, EveryTypedObjectTakesOneDrawForcedOrNot) {
  const TMXObject half = Object("Crate", "half", {{"spawn_chance", "0.5"}});
  const TMXObject never = Object("Crate", "never", {{"spawn_chance", "0"}});
  const TMXObject untyped = Object("", "untyped");
  auto run = [&](bool withForced, bool withUntyped) {
    // Every run gets a new builder with the same seed, so its draws start over and the runs can be
    // compared one by one.
    TiledEntityBuilder builder(&core, 1234);
    // The extra objects come before the forty, since a draw taken afterwards would not shift the
    // results compared.
    if (withForced) {
      // Force makes the object although its chance is 0, but it cannot stand in for a missing type
      // below.
      EXPECT_NE(Build(builder, never, true), nullptr);
    }
    if (withUntyped) {
      EXPECT_EQ(Build(builder, untyped, true), nullptr);
    }
    std::vector<bool> made;
    for (int i = 0; i < 40; ++i) made.push_back(Build(builder, half) != nullptr);
    EXPECT_EQ(Build(builder, never), nullptr);
    return made;
  };
  const std::vector<bool> plain = run(false, false);
  EXPECT_EQ(plain, HalfChances(plain, 1234, 0));
  // Both outcomes must occur; a run of equal values would look the same when shifted by one, and
  // the comparison below would prove nothing.
  EXPECT_NE(std::count(plain.begin(), plain.end(), true), 0);
  EXPECT_NE(std::count(plain.begin(), plain.end(), false), 0);
  // The forced object took one draw: the rest see the sequence one further.
  EXPECT_EQ(run(true, false), HalfChances(plain, 1234, 1));
  // An object without a type takes none.
  EXPECT_EQ(run(false, true), plain);
  EXPECT_TRUE(
      log.Contains("invalid entity, missing 'type' property for object 'untyped' on "
                   "entities@maps/a.tmx"));
}

// GetSpawnChance hands 3 and -2 over as written; the builder takes them as 1 and 0, naming both
// the value found and the value used.
TEST_F(EntityBuilding, ChancesBeyondZeroToOneAreWarnedAboutAndHeldToThatRange) {
  TiledEntityBuilder builder(&core, 5);
  EXPECT_NE(Build(builder, Object("Crate", "sure", {{"spawn_chance", "3"}})), nullptr);
  EXPECT_EQ(Build(builder, Object("Crate", "gone", {{"spawn_chance", "-2"}})), nullptr);
  EXPECT_TRUE(
      log.Contains("invalid object property 'spawn_chance' on 'sure', 3 is not a "
                   "probability, taking 1"));
  EXPECT_TRUE(
      log.Contains("invalid object property 'spawn_chance' on 'gone', -2 is not a "
                   "probability, taking 0"));
}

// What the factory cannot make it names itself (a map made ahead of its
// blueprints, a broken blueprint); the builder gives null and the next object
// is made all the same.
TEST_F(EntityBuilding, WhatTheFactoryCannotMakeItNamesAndTheNextObjectIsMade) {
  const struct {
    const char* what;
    TMXObject object;
    int level;
    std::vector<std::string> messages;
  } cases[] = {
      {"an unknown type", Object("Ghost", "g"), logging::kWarn, {"unknown entity [type: 'Ghost']"}},
      {"a property of the wrong type",
       Object("Crate", "c", {{"@Probe#speed", "fast"}}),
       logging::kError,
       {"unable to create entity [name: 'c', type: 'Crate', error in: '@Probe']",
        "<because> invalid property convertion [property: 'speed', value: 'fast']"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TiledEntityBuilder builder(&core, 5);
    // The capture lasts for the whole test, so it is emptied to compare just the messages of this
    // object.
    log.Clear();
    EXPECT_EQ(Build(builder, c.object), nullptr);
    std::vector<std::string> messages = log.MessagesAtLevel(c.level);
    for (std::string& message : messages) {
      // The cause is written with the place it was thrown from: "file(line): ".
      const std::size_t place = message.find("): ");
      if (message.rfind("<because> ", 0) == 0 && place != std::string::npos) {
        // The prefix "<because> " is 10 characters long, so the erase starts there and ends after
        // "): ". In "<because> a.cpp(7): invalid" the mark is at 17, and 17 + 3 - 10 = 10
        // characters go, leaving "<because> invalid".
        message.erase(10, place + 3 - 10);
      }
    }
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(core.GetGameObjectList().GetQueuedCount(), 0u);
    EXPECT_NE(Build(builder, Object("Crate", "next")), nullptr);
    EXPECT_EQ(core.GetGameObjectList().GetQueuedCount(), 1u);
    // Taking the queued object in empties the queue, which the next case expects to find at 0
    // after its failure.
    core.GetGameObjectList().HandleObjectChanges();
  }
  // A spawn chance that is no number is warned about in its own words, and
  // the object is made.
  TiledEntityBuilder builder(&core, 5);
  log.Clear();
  EXPECT_NE(Build(builder, Object("Crate", "", {{"spawn_chance", "x"}})), nullptr);
  // The warning quotes the object's name as the map has it, here empty, and not the type that a
  // nameless entity is called by.
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"invalid object property 'spawn_chance' on ''"});
}

}  // namespace
}  // namespace vantorq
