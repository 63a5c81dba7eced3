/*
 * Filters state and switch changes before they reach the sound engine: both setters ask Set, which
 * compares the value with the one held for the group.
 */
#include "game/components/misc/soundgroupcache.h"

#include "sound/engine/soundengine.h"
#include "sound/wwisesound.h"

namespace vantorq {

bool SoundGroupCache::Set(const WWiseSound& sound, std::uint32_t group, std::uint32_t value) {
  if (group == 0 || value == 0) return false;
  // A new group is inserted with 0, so its first non-zero value counts as a change.
  std::uint32_t& held = values_[group];
  if (held == value) return false;
  held = value;
  return sound.EventsEnabled();
}

void SoundGroupCache::SetState(const WWiseSound& sound, std::uint32_t group, std::uint32_t state) {
  if (Set(sound, group, state)) soundengine::GetBackend().SetState(group, state);
}

void SoundGroupCache::SetSwitch(const WWiseSound& sound, std::uint32_t group, std::uint32_t value,
                                std::uint64_t object) {
  if (Set(sound, group, value)) soundengine::GetBackend().SetSwitch(group, value, object);
}

}  // namespace vantorq
