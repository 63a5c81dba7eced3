/*
 * Holds the checks a TypeValidator hands out, one per property type, to three outcomes: true with
 * no warning, false with a logged warning about unparsed input, or a RuntimeError that points at a
 * column. The fixture puts one entity, Boss, in the definition store, so the game object check has
 * a name to find. A table drives the checks by type name, and a second test asks directly for
 * names the store lacks.
 */
#include "game/entityfactory/compiler/typevalidator.h"

#include <gtest/gtest.h>

#include <string>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "logcapture.h"

namespace vantorq {
namespace typevalidator_test {

enum class Result { Pass, Leftover, Fail };

struct Case {
  const char* type;
  const char* text;
  Result result;
  // Counted from 1: "(1 2)" fails at 4, where the 2 stands instead of a comma. It can lie one past
  // the end, as for "L".
  int column;  // of the report, for failures
};

class TypeChecks : public ::testing::Test {
 protected:
  TypeChecks() {
    EntityDefinition boss;
    boss.header.name = "Boss";
    store_["b.vscm"].push_back(boss);
  }
  // Declared before validator_, which is initialised from it. Boss is added afterwards, in the
  // constructor body, so "[Boss]" passes only if the validator sees later additions.
  DefinitionStore store_;
  TypeValidator validator_{store_};
};

TEST_F(TypeChecks, AcceptedAndRefusedTexts) {
  // "[Nobody] x" expects the leftover warning, not the not-found error, so trailing text is
  // noticed before the name is looked up.
  const Case cases[] = {
      {"string", "\"Hello\"", Result::Pass, 0},
      {"string", "Hello", Result::Fail, 1},
      {"enum", "Left", Result::Pass, 0},
      {"enum", "L", Result::Fail, 2},
      {"enum", "Le ft", Result::Pass, 0},
      {"int", "42", Result::Pass, 0},
      {"int", "-7", Result::Pass, 0},
      {"int", "0x1F", Result::Pass, 0},
      {"int", "0X1F", Result::Leftover, 0},
      {"int", "9223372036854775807", Result::Pass, 0},
      {"int", "9223372036854775808", Result::Fail, 1},
      {"float", "1", Result::Pass, 0},
      {"float", ".5", Result::Pass, 0},
      {"float", "-2e3", Result::Pass, 0},
      {"float", "nan", Result::Pass, 0},
      {"float", "-INF", Result::Pass, 0},
      {"float", "Infinity", Result::Pass, 0},
      {"float", "infinit", Result::Leftover, 0},
      {"float", "1,5", Result::Leftover, 0},
      {"float", "x", Result::Fail, 1},
      {"vec2", "(1, 2)", Result::Pass, 0},
      {"vec2", "(1 2)", Result::Fail, 4},
      {"vec3", "(1, 2)", Result::Fail, 6},
      {"vec4", "(255, 0, 0, 255)", Result::Pass, 0},
      {"bool", "true // yes", Result::Pass, 0},
      {"bool", "True", Result::Fail, 1},
      {"list", "<a, b, c>", Result::Pass, 0},
      {"map", "{{k, v}, {k2, {x, y}}}", Result::Pass, 0},
      {"gameObject", "[Boss]", Result::Pass, 0},
      {"gameObject", "[ Boss ]", Result::Pass, 0},
      {"gameObject", "[1Boss]", Result::Fail, 2},
      {"gameObject", "[]", Result::Fail, 2},
      {"gameObject", "[Nobody] x", Result::Leftover, 0},
  };
  const auto checks = validator_.Checks();
  // The table uses 11 distinct types, so this count means each check has at least one case.
  ASSERT_EQ(checks.size(), 11u);
  for (const auto& c : cases) {
    test::LogCapture log;
    const auto& check = checks.at(c.type);
    const std::string text = c.text;
    switch (c.result) {
      case Result::Pass:
        EXPECT_TRUE(check(text)) << c.type << " " << c.text;
        EXPECT_TRUE(log.AtLevel(logging::kWarn).empty()) << c.text;
        break;
      case Result::Leftover:
        EXPECT_FALSE(check(text)) << c.type << " " << c.text;
        EXPECT_TRUE(log.Contains("warning, part of input is unparsed: ")) << c.text;
        break;
      case Result::Fail:
        try {
          check(text);
          ADD_FAILURE() << "no error: " << c.type << " " << c.text;
        } catch (const RuntimeError& error) {
          const std::string expected = "unable to parse property, error at line 1 column " +
                                       std::to_string(c.column) + ":\n\"" + text + "\"\n" +
                                       std::string(c.column, '~') + "^- here";
          EXPECT_EQ(error.what(), expected) << c.type;
        }
        break;
    }
  }
}

TEST_F(TypeChecks, AGameObjectMustBeDefined) {
  try {
    validator_.IsGameObject("[Nobody]");
    ADD_FAILURE();
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(), "gameObject not found [name: 'Nobody']");
  }
  // Differs from the stored Boss only in case, so names must match exactly.
  EXPECT_THROW(validator_.IsGameObject("[boss]"), RuntimeError);
}

}  // namespace typevalidator_test
}  // namespace vantorq
