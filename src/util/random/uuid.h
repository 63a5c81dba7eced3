#pragma once
#include <string>

namespace vantorq {
// A new random (version 4) UUID as 36 lower-case characters.
std::string GenerateUuid();
}  // namespace vantorq
