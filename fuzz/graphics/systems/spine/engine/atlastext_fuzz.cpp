// Atlas texts ship with the game's assets and can be edited by players.
#include <cstdint>
#include <string>

#include "common/platform/runtimeerror.h"
#include "graphics/systems/spine/engine/skeletal.h"

using namespace vantorq::spine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int pages = 0;
  AtlasHooks hooks;
  hooks.createTexture = [&](AtlasPage&, const std::string&) { ++pages; };
  hooks.disposeTexture = [&](AtlasPage&) { --pages; };
  try {
    auto atlas = Atlas::Read(std::string(reinterpret_cast<const char*>(data), size), "f.atlas",
                             "dir", hooks);
    for (const AtlasRegion& region : atlas->Regions()) {
      // Every accepted region lies inside its page.
      if (region.u < 0 || region.v < 0 || region.u2 > 1 || region.v2 > 1) __builtin_trap();
    }
  } catch (const vantorq::RuntimeError&) {
    // The reader documents RuntimeError alone; anything else is a finding.
  }
  // Every texture made was released.
  if (pages != 0) __builtin_trap();
  return 0;
}
