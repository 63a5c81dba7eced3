#pragma once
// Overrides that travel with a request to add an effect; the stack count
// always applies.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantorq {

struct EffectOverwriteData {
  std::optional<std::uint32_t> flags;
  std::optional<std::unordered_map<std::string, std::string>> properties;
  std::optional<std::vector<std::int32_t>> valueList;
  std::int32_t stacks = 1;
};

}  // namespace vantorq
