/*
 * Checks PropertyGet::as<T>, which looks up a named string in a component's property map and
 * converts it to T. The tests pass literal properties through the fixture's Record, which stores
 * the map in the fixture and returns creation data pointing at it, then check the value or the
 * RuntimeError. A failed conversion reports twice, as a short thrown error and a detailed warning
 * in the log, so a test of the warning opens its LogCapture before the call. Text left over after
 * a readable value costs a warning but not the value.
 */
#include "game/entityfactory/propertyget.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>

#include "common/log/log.h"
#include "game/gameobject/gameobject.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// No core is set in the info. These tests need the object for its name, which appears in the error
// and warning texts.
std::unique_ptr<GameObject> MakeObject(const std::string& name) {
  GameObjectCreationInfo info;
  info.drawLayer = rendering::DrawLayer::Effects;
  info.objectId = 1;
  return std::make_unique<GameObject>(name, "Explosion", info, 0);
}

class PropertyGetTest : public ::testing::Test {
 protected:
  // The map is copied into the fixture because the returned data holds bare pointers; a braced
  // temporary would be gone after the call. A second call overwrites properties_, so data from an
  // earlier call then sees the newer map.
  ComponentCreationData Record(const PropertyMap& properties) {
    properties_ = properties;
    ComponentCreationData cd;
    cd.gameObject = object_.get();
    cd.componentName = &component_;
    cd.properties = &properties_;
    return cd;
  }

  std::unique_ptr<GameObject> object_ = MakeObject("explosion_1");
  std::string component_ = "@ScreenShakeComponent";
  PropertyMap properties_;
};

TEST_F(PropertyGetTest, AMissingPropertyNamesObjectComponentAndProperty) {
  test::LogCapture log;
  // The map holds another property, so the lookup fails on the name and not because the map is
  // empty.
  const auto cd = Record({{"duration", "1"}});
  try {
    PropertyGet::as<float>(cd, "strength");
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.GetMessage(),
              "missing property for component [gameObject: 'explosion_1', component: "
              "'@ScreenShakeComponent', property: 'strength']");
  }
  // A missing property is reported through the exception alone; the warning belongs to failed
  // conversions.
  EXPECT_TRUE(log.Records().empty());
}

TEST_F(PropertyGetTest, AnEmptyOrAbsentMapFailsForEveryType) {
  auto cd = Record({});
  EXPECT_THROW(PropertyGet::as<std::string>(cd, "x"), RuntimeError);
  EXPECT_THROW(PropertyGet::as<glm::vec4>(cd, "x"), RuntimeError);
  // Both pointers are null now, so the lookup has to test them before use. The message keeps its
  // shape: the object name becomes empty quotes while the component name is still printed.
  cd.properties = nullptr;
  cd.gameObject = nullptr;
  try {
    PropertyGet::as<bool>(cd, "x");
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.GetMessage(),
              "missing property for component [gameObject: '', component: "
              "'@ScreenShakeComponent', property: 'x']");
  }
}

TEST_F(PropertyGetTest, AnUnconvertibleValueWarnsWithItsCauseAndThrowsAShortError) {
  test::LogCapture log;
  const auto cd = Record({{"strength", "strong"}});
  try {
    PropertyGet::as<float>(cd, "strength");
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.GetMessage(),
              "invalid property convertion [property: 'strength', value: 'strong']");
    // An error thrown with std::throw_with_nested would also derive from std::nested_exception,
    // and this cast would find it. The cause is therefore carried by the warning and not by the
    // error.
    EXPECT_EQ(dynamic_cast<const std::nested_exception*>(&error), nullptr);
  }
  const auto warnings = log.AtLevel(logging::kWarn);
  ASSERT_EQ(warnings.size(), 1u);
  // The warning has a headline, the bracketed context, the cause indented by four spaces, and the
  // closing bracket on a line of its own.
  EXPECT_EQ(warnings[0].message,
            "cannot convert property to desired type\n"
            "[gameObject: 'explosion_1', component: '@ScreenShakeComponent', property: "
            "'strength', value: 'strong', dstType: 'float']\n"
            " => inner exception:\n"
            "    unable to convert string to number [str: 'strong', dstType: 'float']\n]");
}

TEST_F(PropertyGetTest, AMultiLineCauseIsIndentedLineByLine) {
  test::LogCapture log;
  // The parser stops at the x, the fifth character, hence column 5. The marker line has five
  // tildes, one for the opening quote and four for "(1, ", which puts the caret right under the x.
  const auto cd = Record({{"color", "(1, x, 3)"}});
  EXPECT_THROW(PropertyGet::as<glm::vec3>(cd, "color"), RuntimeError);
  const auto warnings = log.AtLevel(logging::kWarn);
  ASSERT_EQ(warnings.size(), 1u);
  const auto& message = warnings[0].message;
  EXPECT_NE(message.find(" => inner exception:\n"
                         "    unable to parse string, error at line 1 column 5:\n"
                         "    \"(1, x, 3)\"\n"
                         "    ~~~~~^- here\n]"),
            std::string::npos)
      << message;
}

TEST_F(PropertyGetTest, ReadsEachPropertyTypeWithItsConverter) {
  const auto cd = Record({
      {"float", "2.5kg"},
      {"int", "42"},
      {"unsigned", "-1"},
      {"bool", " true "},
      {"string", "\"a \\\"b\\\"\""},
      {"vec2", "(1, 2)"},
      {"vec3", "(1, 2, 3)"},
      {"vec4", "(255, 0, 0, 255)"},
      {"path", "<(0, 0), (64, 0)>"},
      {"object", "[Crate]"},
      {"objects", "<[Crate], [Barrel]>"},
      {"names", "<a, b>"},
      {"floats", "<1, 2>"},
      {"fixture", "UNUSED"},
      {"typo", "WAL"},
      {"fixtures", "<BULLET, NOPE, BULLET>"},
      {"tween", "none"},
      {"scope", "Visible"},
      {"creator", "CircleBody"},
      {"shape", "Polygon"},
      {"layer", "FrontObjects"},
      {"badLayer", "frontObjects"},
      {"direction", "Left"},
      {"bodyType", "b2_kinematicBody"},
      {"space", "Screen"},
      {"loot", "<{0.5, coin}>"},
      {"lists", R"({{a, "<x>"}})"},
      {"map", "{{a, 1}}"},
  });
  // Reading stops at the first character that is not part of the number, so the unit "kg" does no
  // harm.
  EXPECT_FLOAT_EQ(PropertyGet::as<float>(cd, "float"), 2.5f);
  EXPECT_EQ(PropertyGet::as<int>(cd, "int"), 42);
  // A negative number wraps instead of failing: 4294967296 - 1 = 4294967295.
  EXPECT_EQ(PropertyGet::as<unsigned int>(cd, "unsigned"), 4294967295u);
  EXPECT_TRUE(PropertyGet::as<bool>(cd, "bool"));
  // The outer quotes are removed and each escaped quote inside becomes a plain one.
  EXPECT_EQ(PropertyGet::as<std::string>(cd, "string"), "a \"b\"");
  EXPECT_EQ(PropertyGet::as<glm::vec2>(cd, "vec2"), glm::vec2(1, 2));
  EXPECT_EQ(PropertyGet::as<glm::vec3>(cd, "vec3"), glm::vec3(1, 2, 3));
  EXPECT_EQ(PropertyGet::as<glm::vec4>(cd, "vec4"), glm::vec4(255, 0, 0, 255));
  EXPECT_EQ(PropertyGet::as<std::vector<glm::vec2>>(cd, "path"),
            (std::vector<glm::vec2>{{0, 0}, {64, 0}}));
  EXPECT_EQ(PropertyGet::as<GameObjectName>(cd, "object").name, "Crate");
  EXPECT_EQ(PropertyGet::as<std::vector<GameObjectName>>(cd, "objects"),
            (std::vector<GameObjectName>{{"Crate"}, {"Barrel"}}));
  EXPECT_EQ(PropertyGet::as<std::vector<std::string>>(cd, "names"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PropertyGet::as<std::vector<float>>(cd, "floats"), (std::vector<float>{1, 2}));
  EXPECT_EQ(PropertyGet::as<FixtureID>(cd, "fixture"), FixtureID::UNUSED);
  // An unknown fixture name does not throw but gives WALL, so a misspelt name still yields a
  // usable id.
  EXPECT_EQ(PropertyGet::as<FixtureID>(cd, "typo"), FixtureID::WALL);
  // The fallback works entry by entry: NOPE turns into WALL in its place, and the repeated BULLET
  // stays.
  EXPECT_EQ(PropertyGet::as<std::vector<FixtureID>>(cd, "fixtures"),
            (std::vector<FixtureID>{FixtureID::BULLET, FixtureID::WALL, FixtureID::BULLET}));
  EXPECT_EQ(PropertyGet::as<TweenEquation>(cd, "tween"), TweenEquation::none);
  EXPECT_EQ(PropertyGet::as<TriggerScope>(cd, "scope"), TriggerScope::Visible);
  EXPECT_EQ(PropertyGet::as<physics::PhysicsBodyCreatorType>(cd, "creator"),
            physics::PhysicsBodyCreatorType::CircleBody);
  EXPECT_EQ(PropertyGet::as<TMXObjectShapeType>(cd, "shape"), TMXObjectShapeType::Polygon);
  EXPECT_EQ(PropertyGet::as<rendering::DrawLayer>(cd, "layer"), rendering::DrawLayer::FrontObjects);
  // Layer names are case-sensitive, so "frontObjects" is unknown and falls back to Light.
  EXPECT_EQ(PropertyGet::as<rendering::DrawLayer>(cd, "badLayer"), rendering::DrawLayer::Light);
  EXPECT_EQ(PropertyGet::as<ObjectDirection>(cd, "direction"), ObjectDirection::Left);
  EXPECT_EQ(PropertyGet::as<b2BodyType>(cd, "bodyType"), b2_kinematicBody);
  EXPECT_EQ(PropertyGet::as<rendering::VerticeSpace>(cd, "space"), rendering::VerticeSpace::Screen);
  // The extra parentheses keep the macro from splitting the template arguments at their commas.
  EXPECT_EQ((PropertyGet::as<std::vector<std::pair<float, std::string>>>(cd, "loot")),
            (std::vector<std::pair<float, std::string>>{{0.5f, "coin"}}));
  // The list sits inside quotes in the map value, so its text is unquoted first and then read as a
  // list: "<x>" gives one element, x.
  EXPECT_EQ((PropertyGet::as<std::map<std::string, std::vector<std::string>>>(cd, "lists")),
            (std::map<std::string, std::vector<std::string>>{{"a", {"x"}}}));
  EXPECT_EQ((PropertyGet::as<std::unordered_map<std::string, std::string>>(cd, "map")),
            (std::unordered_map<std::string, std::string>{{"a", "1"}}));
}

TEST_F(PropertyGetTest, AValueWithLeftOverTextIsAcceptedAfterAWarning) {
  test::LogCapture log;
  const auto cd = Record({{"flag", "true // x"}, {"color", "(1, 2, 3, 4) x"}});
  EXPECT_TRUE(PropertyGet::as<bool>(cd, "flag"));
  EXPECT_EQ(PropertyGet::as<glm::vec4>(cd, "color"), glm::vec4(1, 2, 3, 4));
  // The warning quotes the rest without the blank before it: "// x" for the flag and "x" for the
  // color.
  EXPECT_EQ(log.Count("warning, part of input is unparsed: // x"), 1u);
  EXPECT_EQ(log.Count("warning, part of input is unparsed: x"), 1u);
}

}  // namespace
}  // namespace vantorq
