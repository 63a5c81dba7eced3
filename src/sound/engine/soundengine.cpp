/*
 * Hashes sound names into ids, and gives each engine module a readable name and the modules it
 * directly needs. The functions keep no state, so they can be called in any order.
 */
#include "sound/engine/soundengine.h"

namespace vantorq::soundengine {

UniqueId GetIDFromString(std::string_view name) {
  constexpr std::uint32_t kOffsetBasis = 2166136261u;
  constexpr std::uint32_t kPrime = 16777619u;
  std::uint32_t hash = kOffsetBasis;
  for (char c : name) {
    // Unsigned, because a negative char would be sign-extended by the XOR and flip the hash's
    // upper 24 bits.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    // Multiplied before the XOR: "a" and "A" both give 0x050C5D7E, and an empty name returns the
    // offset basis.
    hash *= kPrime;
    hash ^= byte;
  }
  return hash;
}

const char* ModuleName(Module module) {
  switch (module) {
    case Module::kMemoryManager:
      return "memory manager";
    case Module::kStreamManager:
      return "stream manager";
    case Module::kStreamDevice:
      return "stream device";
    case Module::kSoundEngine:
      return "sound engine";
    case Module::kMusicEngine:
      return "music engine";
    case Module::kAuthoringLink:
      return "authoring link";
  }
  return "unknown module";
}

// Direct needs only: the music engine lists the sound engine, not the memory manager beneath it.
std::vector<Module> ModulePrerequisites(Module module) {
  switch (module) {
    case Module::kMemoryManager:
      return {};
    case Module::kStreamManager:
      return {Module::kMemoryManager};
    case Module::kStreamDevice:
      return {Module::kStreamManager};
    case Module::kSoundEngine:
      return {Module::kMemoryManager, Module::kStreamManager};
    case Module::kMusicEngine:
    case Module::kAuthoringLink:
      return {Module::kSoundEngine};
  }
  return {};
}

}  // namespace vantorq::soundengine
