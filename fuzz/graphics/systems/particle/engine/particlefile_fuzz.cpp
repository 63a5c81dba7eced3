// Particle files ship with the game's assets and can be edited by players.
#include <cstdint>
#include <string>

#include "common/platform/runtimeerror.h"
#include "graphics/systems/particle/engine/particlefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vantorq::particles::ParseParticleFile(std::string(reinterpret_cast<const char*>(data), size),
                                          "fuzz.ptc");
  } catch (const vantorq::RuntimeError&) {
    // The reader documents RuntimeError alone; anything else is a finding.
  }
  return 0;
}
