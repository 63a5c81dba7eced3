#pragma once
// GLFW key tokens ("GLFW_KEY_SPACE", ...) to GLFW key codes, as key bindings
// name them.

#include <string>
#include <unordered_map>

namespace vantorq {

const std::unordered_map<std::string, int>& KeyNameMap();

}  // namespace vantorq
