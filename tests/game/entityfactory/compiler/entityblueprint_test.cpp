/*
 * Checks how parsed entity text becomes blueprints: components merged from parents, defaults and
 * value checks taken from the interfaces, and inheritance that loops or grows too large. Each test
 * sends its text through the fixture, which parses it, files the definitions under the single name
 * file.vscm and hands them to an EntityBlueprintBuilder together with the interfaces. Those
 * interfaces are parsed before each test body, and every build in that test shares them. Expected
 * failures come back as plain message text, so tables can compare strings.
 */
#include "game/entityfactory/compiler/entityblueprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "logcapture.h"

namespace vantorq {
namespace {

// x has no default and must be set, while y falls back to 7 and mode to Slow. The tests rely on
// this difference: a bare @B builds, a bare @A does not.
const char* const kInterfaces =
    "[@A]\n"
    "x = int\n"
    "[@B]\n"
    "y = int, 7\n"
    "[@C]\n"
    "mode = enum (Slow, Fast), Slow\n";

class Blueprints : public ::testing::Test {
 protected:
  // Replaces input_ on each call, so a table can build many texts that reuse the name E without
  // them clashing.
  BlueprintMap Build(const std::string& text) {
    std::vector<EntityDefinition> definitions;
    ParseEntities(text.begin(), text.end(), definitions);
    input_ = {{"file.vscm", definitions}};
    EntityBlueprintBuilder builder(input_, interfaces_);
    return builder.GetBlueprints();
  }
  // Catches RuntimeError only; an exception of another type fails the test instead of passing as a
  // message.
  std::string ErrorOf(const std::string& text) {
    try {
      Build(text);
    } catch (const RuntimeError& error) {
      return error.what();
    }
    return "<no error>";
  }

  void SetUp() override {
    const std::string text = kInterfaces;
    ParseComponentInterfaces(text.begin(), text.end(), interfaces_);
  }

  std::vector<ComponentInterfaceDefinition> interfaces_;
  DefinitionsByFile input_;
};

// Components are ordered by first appearance: @B from P1, @A from P2, then the child's own @C. !A
// leaves @A in its inherited place under its @ name and only turns x from 1 into 2.
TEST_F(Blueprints, ChildrenOverwriteInheritedValuesAndKeepTheOrder) {
  const auto blueprints = Build(
      "[P1] (i)\n@B\n y = 1\n"
      "[P2] (intermediate, layer=GUI)\n@A\n x = 1\n"
      "[Child : P1, P2] (t)\n!A\n x = 2\n@C\n");
  const auto& child = blueprints.at("Child");
  EXPECT_EQ(child.componentOrder, (std::vector<std::string>{"@B", "@A", "@C"}));
  EXPECT_EQ(child.components.at("@A").at("x"), "2");
  EXPECT_EQ(child.components.at("@B").at("y"), "1");
  // Defaults fill what nobody set.
  EXPECT_EQ(child.components.at("@C").at("mode"), "Slow");
  // Tags are the definition's own.
  EXPECT_EQ(child.tags, (std::unordered_set<std::string>{"t"}));
  EXPECT_FALSE(IsIntermediate(child.tags));
  EXPECT_TRUE(IsIntermediate(blueprints.at("P1").tags));
}

TEST_F(Blueprints, AComponentDefinedAlongTwoLevelsNamesBothPlaces) {
  // Parents are applied before the entity's own components, so P is seen first and C second. The
  // path '[C, P]' runs from the entity being built to the ancestor that supplied the component.
  EXPECT_EQ(ErrorOf("[P]\n@A\n x = 1\n[C : P]\n@A\n x = 2\n"),
            "component defined twice, if you want to overwrite properties use !<name> notation [\n"
            "\t[entity: 'C', component: '@A', file: 'file.vscm']\n"
            "\t[first seen: 'P'\n"
            "\t\tinherited from: '[C, P]']\n"
            "\t[now: 'C'\n"
            "\t\tinherited from: '[C]']\n"
            "]");
  // Raised while the second parent is applied.
  EXPECT_NE(ErrorOf("[P1]\n@A\n x = 1\n[P2]\n@A\n x = 1\n[C : P1, P2]\n")
                .find("[now: 'P2'\n\t\tinherited from: '[C, P2]']"),
            std::string::npos);
}

struct Case {
  const char* text;
  const char* error;  // a part of the message, or null for success
};

// An intermediate entity may leave x unset, but an undeclared component such as @D is an error
// even there. Allowed values are compared with case, so fast does not match Fast.
TEST_F(Blueprints, ErrorsOfDefinitionsAndInterfaces) {
  const Case cases[] = {
      {"[E]\n@A\n x = 1\n!A\n", "invalid entity definition. An entity can have either one"},
      {"[E]\n@A\n x = 1\n@A\n", "[entity: 'E', component: '@A', propertyOverwrite: '!A'"},
      {"[E]\n@B\n", nullptr},
      {"[E]\n@A\n",
       "component interface incomplete, property missing [entity: 'E', component: "
       "'@A' property: 'x', file: 'file.vscm']"},
      {"[E] (i)\n@A\n", nullptr},
      {"[E]\n@C\n mode = fast\n",
       "value not in the list of allowed values [entity: 'E', "
       "component: '@C' property: 'mode', value: 'fast', allowed "
       "values: '[Slow, Fast]',  file: 'file.vscm']"},
      {"[E] (I)\n@C\n mode = fast\n", "value not in the list of allowed values"},
      {"[E] (i)\n@D\n", "no interface definition for component [component: '@D', entity: 'E'"},
      // A missing parent stops that definition without a message here.
      {"[E : Nobody]\n@A\n", nullptr},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.text);
    if (c.error == nullptr) {
      EXPECT_EQ(error, "<no error>") << c.text;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n" << error;
    }
  }
}

TEST_F(Blueprints, AnOverwriteWithoutDefinitionIsLoggedAndDefines) {
  // The capture must exist before Build, because the message is logged during the build.
  test::LogCapture log;
  const auto blueprints = Build("[E]\n!B\n y = 3\n");
  // The overwrite is stored under @B, and its 3 stands instead of the default 7.
  EXPECT_EQ(blueprints.at("E").components.at("@B").at("y"), "3");
  EXPECT_TRUE(
      log.Contains("property overwrite without component definition. A component must "
                   "be defined to overwrite its properties.[entity: 'E', property "
                   "overwrite: '!B', file: 'file.vscm']"));
  EXPECT_EQ(log.AtLevel(logging::kError).size(), 1u);
}

// All three entities of the longer loop are on it, but the report starts at A and ends where A
// repeats.
TEST_F(Blueprints, CyclicInheritanceIsAnErrorNamingTheChain) {
  const Case cases[] = {
      {"[A : A]\n",
       "cyclic inheritance, an entity is among its own ancestors [entity: 'A', "
       "file: 'file.vscm', chain: '[A -> A]']"},
      {"[A : B]\n[B : C]\n[C : A]\n",
       "[entity: 'A', file: 'file.vscm', chain: '[A -> B -> C -> A]']"},
  };
  // These entries go to find() without a null check, so a success case cannot be added here as it
  // stands.
  for (const auto& c : cases) {
    EXPECT_NE(ErrorOf(c.text).find(c.error), std::string::npos) << c.text << ErrorOf(c.text);
  }
}

TEST_F(Blueprints, RepeatedDiamondsAreBoundedNotExponential) {
  // 40 levels of diamonds would take 2^40 steps if every route were walked.
  std::string text = "[L0]\n";
  // Each level adds two entities on top of the level below and one that joins them, so routes to
  // L0 double: 2 from L1, 4 from L2. The text still holds only 121 entities.
  for (int i = 1; i <= 40; ++i) {
    const std::string below = "L" + std::to_string(i - 1);
    text += "[L" + std::to_string(i) + "a : " + below + "]\n";
    text += "[L" + std::to_string(i) + "b : " + below + "]\n";
    text +=
        "[L" + std::to_string(i) + " : L" + std::to_string(i) + "a, L" + std::to_string(i) + "b]\n";
  }
  // No entity here has a component, so the error can only come from the shape of the inheritance.
  EXPECT_NE(ErrorOf(text).find("inheritance too deep or too branched"), std::string::npos);
}

}  // namespace
}  // namespace vantorq
