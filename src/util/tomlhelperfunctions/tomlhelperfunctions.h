#pragma once
// Turns TOML values into the property texts that data tables hand on.

#include <memory>
#include <string>

#include <cpptoml.h>

namespace vantorq::toml {

// Integers in decimal, floats with 6 significant digits, booleans as true or
// false, strings as they are. Throws RuntimeError "invalid property type"
// for anything else (dates, arrays, tables).
std::string GetValueAsString(const std::shared_ptr<cpptoml::base>& value);

}  // namespace vantorq::toml
