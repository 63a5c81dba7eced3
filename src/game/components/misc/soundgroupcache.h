#pragma once
// The value last set per state or switch group, so that only changes reach
// the sound engine. A group never set reads as 0, which is no value.

#include <cstdint>
#include <unordered_map>

namespace vantorq {

class SoundGroupCache {
 public:
  // Whether this is a change, which the cache then holds: false for a group
  // or value id of 0 and for the value the group holds already.
  bool Set(std::uint32_t group, std::uint32_t value) {
    if (group == 0 || value == 0) return false;
    std::uint32_t& held = values_[group];
    if (held == value) return false;
    held = value;
    return true;
  }

 private:
  std::unordered_map<std::uint32_t, std::uint32_t> values_;
};

}  // namespace vantorq
