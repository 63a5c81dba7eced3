/*
 * Checks how component interface text becomes definitions, where malformed text is reported, and
 * how defaults are held against the allowed values. Most tests pass text through Parse and compare
 * the resulting records, whose values stay source text and are not converted to numbers. Errors
 * take two routes: once a definition's bracket has opened, bad syntax throws a positioned
 * ExpectationFailure, while text that does not begin with a definition makes the parser return
 * false. Validation is a separate pass over parsed definitions, so a default outside its list
 * parses and is refused only there.
 */
#include "game/entityfactory/compiler/componentinterface.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "errorchain.h"
#include "game/valueparsing/lexer.h"
#include "logcapture.h"

namespace vantorq {
namespace componentinterface_test {

// The expectation is non-fatal: after a false result the caller still gets the vector, perhaps
// empty, so tests should assert its size before indexing. A syntax error is not caught here and
// ends the calling test.
std::vector<ComponentInterfaceDefinition> Parse(const std::string& text) {
  std::vector<ComponentInterfaceDefinition> definitions;
  EXPECT_TRUE(ParseComponentInterfaces(text.begin(), text.end(), definitions)) << text;
  return definitions;
}

TEST(ParseComponentInterfaces, TheWorkedExample) {
  const auto definitions = Parse(
      "[@ExampleComponent -> @OtherComponent]\n"
      "speed = float (1.0, 2.0), 2.0\n"
      "mode = enum (Slow, Fast)\n");
  ASSERT_EQ(definitions.size(), 1u);
  const auto& example = definitions[0];
  EXPECT_EQ(example.name, "@ExampleComponent");
  EXPECT_EQ(example.linkedComponents, std::vector<std::string>{"@OtherComponent"});
  ASSERT_EQ(example.properties.size(), 2u);
  EXPECT_EQ(example.properties.at("speed"),
            (ComponentInterfaceAccess{"float", {"1.0", "2.0"}, "2.0"}));
  EXPECT_EQ(example.properties.at("mode"),
            (ComponentInterfaceAccess{"enum", {"Slow", "Fast"}, std::nullopt}));
}

// One property line without its component header, and the access it must give: type, allowed
// values, then default, with nullopt when no default is written.
struct Property {
  const char* line;
  ComponentInterfaceAccess expected;
};

TEST(ParseComponentInterfaces, TypeForms) {
  // Values keep their spelling, so 0x1F stays "0x1F" and is not turned into 31. Blanks depend on
  // the form: "( 1 ,2 )" loses those inside the parentheses but keeps the one before the comma,
  // "<a, b>" becomes "<a,b>", and the map text stays as written. The number in a vec name does not
  // fix the component count: vec2 takes three values here and vec3 takes two.
  const Property cases[] = {
      {"x = int", {"int", {}, std::nullopt}},
      {"x = int, 0x1F", {"int", {}, "0x1F"}},
      {"x = int (1, -2, 0x10), -2", {"int", {"1", "-2", "0x10"}, "-2"}},
      {"x = float, .5", {"float", {}, ".5"}},
      {"x = float (1e3, 2.), 2.", {"float", {"1e3", "2."}, "2."}},
      {"x = float, -3.4e+38", {"float", {}, "-3.4e+38"}},
      {"x = float (1, inf, NaN), -Infinity", {"float", {"1", "inf", "NaN"}, "-Infinity"}},
      {"x = vec2, (1, nan)", {"vec2", {}, "(1, nan)"}},
      {"x = bool (true, false), false", {"bool", {"true", "false"}, "false"}},
      {"x = string (\"a\", \"b\"), \"a\"", {"string", {"\"a\"", "\"b\""}, "\"a\""}},
      {"x = enum (Slow, Fast), Fast", {"enum", {"Slow", "Fast"}, "Fast"}},
      {"x = vec2, (1, 2, 3)", {"vec2", {}, "(1, 2, 3)"}},
      {"x = vec3, ( 1 ,2 )", {"vec3", {}, "(1 ,2)"}},
      {"x = vec4 ((0,0), (1,1)), (1,1)", {"vec4", {"(0,0)", "(1,1)"}, "(1,1)"}},
      {"x = list, <a, b>", {"list", {}, "<a,b>"}},
      {"x = map, {{k, v}, {k2, v2}}", {"map", {}, "{{k, v}, {k2, v2}}"}},
      {"x = gameObject, [Boss]", {"gameObject", {}, "[Boss]"}},
      {"x = string", {"string", {}, std::nullopt}},
  };
  for (const auto& c : cases) {
    const auto definitions = Parse(std::string("[@A]\n") + c.line);
    ASSERT_EQ(definitions.size(), 1u) << c.line;
    EXPECT_EQ(definitions[0].properties.at("x"), c.expected) << c.line;
  }
}

TEST(ParseComponentInterfaces, LayoutOfDefinitionsAndProperties) {
  const auto two = Parse("\n// comment\n[@A]\n\n[@B]\n\n");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(two[0].properties.empty());
  EXPECT_EQ(two[1].name, "@B");

  // A property may follow the header on the same line; no line break is needed between them.
  const auto oneLine = Parse("[@A] x = int");
  ASSERT_EQ(oneLine.size(), 1u);
  EXPECT_EQ(oneLine[0].properties.at("x").type, "int");

  // The first of two equal property names stays; a name may have blanks.
  const auto twice = Parse("[@A]\nx = float\n/* c */ x = int\nmove Speed = float, 1\n");
  EXPECT_EQ(twice[0].properties.at("x").type, "float");
  // The blank inside the name is dropped, so "move Speed" is stored under the key "moveSpeed".
  EXPECT_EQ(twice[0].properties.at("moveSpeed").defaultValue, "1");

  // Unlike property names, repeated component names are not merged by the parser: both definitions
  // are kept.
  const auto duplicate = Parse("[@A]\n[@A]\nx = int");
  EXPECT_EQ(duplicate.size(), 2u);
}

// The position is counted from 1 in both line and column, and marks where parsing could not go on,
// which may lie inside a token.
struct Failure {
  const char* text;
  int line;
  int column;
};

TEST(ParseComponentInterfaces, SyntaxErrorsCarryLineAndColumn) {
  // In "x = int, 0xZZ" the digits 0x stand at columns 10 and 11, so the error is at the first Z,
  // column 12. "x int" fails at column 6, just past its end, because a name may hold blanks and
  // the missing equals sign shows only there. Five vector values fail at the comma after the
  // fourth, column 22.
  const Failure cases[] = {
      {"[@A\n]", 1, 4},
      {"[@A]\nx = int, 0xZZ", 2, 12},
      {"[@A]\nx = floats", 2, 10},
      {"[@A]\nx = number", 2, 5},
      {"[@A]\nx int", 2, 6},
      {"[@A]\nx = vec2, (1)", 2, 13},
      {"[@A]\nx = vec2, (1, 2, 3, 4, 5)", 2, 22},
      {"[@A]\nx = enum (Slow, ), Slow", 2, 17},
      {"[@A]\n/* open", 2, 8},
      {"[A]", 1, 2},
      // A trailing comma in the linked list is reported at the comma.
      {"[@A -> @B, ]", 1, 10},
      {"[@A -> @B , @C,]", 1, 15},
      // A number in digits too large for a float.
      {"[@A]\nx = float, 1e99", 2, 12},
      {"[@A]\nx = float (1, 1e39)", 2, 15},
  };
  for (const auto& c : cases) {
    std::vector<ComponentInterfaceDefinition> definitions;
    const std::string text = c.text;
    try {
      ParseComponentInterfaces(text.begin(), text.end(), definitions);
      ADD_FAILURE() << "no error: " << c.text;
    } catch (const valueparsing::ExpectationFailure& failure) {
      EXPECT_EQ(failure.Where().line, c.line) << c.text;
      EXPECT_EQ(failure.Where().column, c.column) << c.text;
    }
  }
}

TEST(ParseComponentInterfaces, TextNotStartingWithADefinitionIsLoggedAndFalse) {
  test::LogCapture log;
  std::vector<ComponentInterfaceDefinition> definitions;
  // The valid definition on the second line is not searched for: parsing stops at the start, and
  // the warning quotes the whole input.
  const std::string junk = "x = int\n[@A]";
  EXPECT_FALSE(ParseComponentInterfaces(junk.begin(), junk.end(), definitions));
  EXPECT_TRUE(definitions.empty());
  EXPECT_TRUE(log.Contains("warning, part of input is unparsed: \nx = int\n[@A]"));

  // The first warning must be cleared, or the check below would find it. Empty input also returns
  // false, but without a warning.
  log.Clear();
  const std::string empty;
  EXPECT_FALSE(ParseComponentInterfaces(empty.begin(), empty.end(), definitions));
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
}

struct Check {
  const char* line;
  bool valid;
};

TEST(ComponentDefinitionValidator, DefaultsMustBeAllowedValuesAsText) {
  // The comparison is by text: "1.0" is refused against the list 1, 2 although the numbers are
  // equal, and "fast" does not match "Fast". Without a list, as in "f = float, 3", any default
  // passes.
  const Check cases[] = {
      {"e = enum (Slow, Fast), Fast", true},      {"e = enum (Slow, Fast), fast", false},
      {"f = float (1, 2), 1.0", false},           {"s = string (\"a\", \"b\"), \"c\"", false},
      {"s = string (\"a\", \"b\"), \"b\"", true}, {"f = float, 3", true},
  };
  for (const auto& c : cases) {
    // Parsing stays outside the throw checks, so a syntax error cannot pass for a validation
    // error.
    const auto definitions = Parse(std::string("[@A]\n") + c.line);
    if (c.valid) {
      EXPECT_NO_THROW(ComponentDefinitionValidator::Validate(definitions)) << c.line;
    } else {
      EXPECT_THROW(ComponentDefinitionValidator::Validate(definitions), RuntimeError) << c.line;
    }
  }
  EXPECT_EQ(test::ErrorChainOf([] {
              ComponentDefinitionValidator::Validate(Parse("[@A]\ne = enum (Slow, Fast), fast"));
            }),
            std::vector<std::string>{
                "default value is not in list of valid values [component: '@A', property: 'e', "
                "value: 'fast', valid values: '[Slow,Fast]']"});
}

// The third argument supplies the opening and closing characters, which appear even for an empty
// list. The separator is used exactly as given, and a deque works like a vector.
TEST(ListToString, BracketsAndSeparators) {
  EXPECT_EQ(ListToString(std::vector<std::string>{}, ", ", "[]"), "[]");
  EXPECT_EQ(ListToString(std::vector<std::string>{"a", "b"}, ", ", "[]"), "[a, b]");
  EXPECT_EQ(ListToString(std::deque<std::string>{"a", "b"}, ",", "[]"), "[a,b]");
}

}  // namespace componentinterface_test
}  // namespace vantorq
