#include <gtest/gtest.h>

#include <sstream>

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
  // Sorted tables: keys come out in a stable order.
  std::string order;
  for (const auto& [key, value] : *table) order += key + " ";
  EXPECT_EQ(order, "a b big d f i s t ");
}

}  // namespace
}  // namespace vantorq
