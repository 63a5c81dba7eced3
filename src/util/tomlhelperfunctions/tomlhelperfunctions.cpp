#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

#include "common/platform/runtimeerror.h"
#include "util/text/conversion.h"

namespace vantorq::toml {

std::string GetValueAsString(const std::shared_ptr<cpptoml::base>& value) {
  if (value) {
    if (auto integer = value->as<std::int64_t>()) return ToString<std::int64_t>(integer->get());
    if (auto number = value->as<double>()) return ToString<double>(number->get());
    if (auto boolean = value->as<bool>()) return ToString<bool>(boolean->get());
    if (auto text = value->as<std::string>()) return text->get();
  }
  VANTORQ_THROW("invalid property type");
}

}  // namespace vantorq::toml
