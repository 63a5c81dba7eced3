#pragma once
// The state and switch rule of the game's sound objects: the value last set
// per group is kept, and the engine hears of a group's value only when it
// changes. A group never set reads as 0, which is no value. Values are kept
// also while sound events are off, so that the engine is not told them later.

#include <cstdint>
#include <unordered_map>

namespace vantorq {

class WWiseSound;

class SoundGroupCache {
 public:
  // States are global; a switch belongs to the game object.
  void SetState(const WWiseSound& sound, std::uint32_t group, std::uint32_t state);
  void SetSwitch(const WWiseSound& sound, std::uint32_t group, std::uint32_t value,
                 std::uint64_t object);

 private:
  // Whether the engine is to hear of it: a change of a group and value that
  // are not 0, with events on.
  bool Set(const WWiseSound& sound, std::uint32_t group, std::uint32_t value);

  std::unordered_map<std::uint32_t, std::uint32_t> values_;  // switch and state groups alike
};

}  // namespace vantorq
