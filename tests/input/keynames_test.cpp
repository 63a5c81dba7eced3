/*
 * Checks the map from GLFW key tokens to their codes by its exact size and by samples, among them
 * two tokens, MENU and LAST, that share 348.
 */
#include "input/keynames.h"

#include <gtest/gtest.h>

namespace vantorq {
namespace {

TEST(KeyNameMap, MapsTheGlfwKeyTokensToTheirCodes) {
  const auto& names = KeyNameMap();
  EXPECT_EQ(names.size(), 122u);
  const std::pair<const char*, int> table[] = {
      {"GLFW_KEY_UNKNOWN", -1}, {"GLFW_KEY_SPACE", 32}, {"GLFW_KEY_A", 65},
      {"GLFW_KEY_ESCAPE", 256}, {"GLFW_KEY_F25", 314},  {"GLFW_KEY_KP_EQUAL", 336},
      {"GLFW_KEY_MENU", 348},   {"GLFW_KEY_LAST", 348},
  };
  for (const auto& [name, code] : table) EXPECT_EQ(names.at(name), code) << name;
  // Lookup is exact, so other spellings and mouse tokens are absent.
  for (const char* other : {"GLFW_KEY_a", "SPACE", "", "GLFW_MOUSE_BUTTON_1"}) {
    EXPECT_EQ(names.count(other), 0u) << other;
  }
}

}  // namespace
}  // namespace vantorq
