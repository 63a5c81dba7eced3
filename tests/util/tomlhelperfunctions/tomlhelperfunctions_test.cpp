#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "common/platform/runtimeerror.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq {
namespace {

TEST(TomlHelperTest, ValuesAsText) {
  std::istringstream in(
      "f = 0.5\ni = 10\nb = true\ns = \"text\"\nbig = 1234567.0\na = [1, 2]\nd = "
      "1979-05-27\n[t]\nx = 1\n");
  auto table = cpptoml::parser(in).parse();
  EXPECT_EQ(toml::GetValueAsString(table->get("f")), "0.5");
  EXPECT_EQ(toml::GetValueAsString(table->get("i")), "10");
  EXPECT_EQ(toml::GetValueAsString(table->get("b")), "true");
  EXPECT_EQ(toml::GetValueAsString(table->get("s")), "text");
  EXPECT_EQ(toml::GetValueAsString(table->get("big")), "1.23457e+06");
  for (const char* key : {"a", "d", "t"}) {
    try {
      toml::GetValueAsString(table->get(key));
      ADD_FAILURE() << key;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.GetMessage(), "invalid property type");
    }
  }
  // Every entry of a table, whatever its kind, reads as text or is refused
  // with the one error; nothing else escapes.
  std::map<std::string, std::string> texts;
  for (const auto& [key, value] : *table) {
    try {
      texts[key] = toml::GetValueAsString(value);
    } catch (const RuntimeError& e) {
      texts[key] = "refused: " + e.GetMessage();
    }
  }
  const std::map<std::string, std::string> expected = {{"a", "refused: invalid property type"},
                                                       {"b", "true"},
                                                       {"big", "1.23457e+06"},
                                                       {"d", "refused: invalid property type"},
                                                       {"f", "0.5"},
                                                       {"i", "10"},
                                                       {"s", "text"},
                                                       {"t", "refused: invalid property type"}};
  EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace vantorq
