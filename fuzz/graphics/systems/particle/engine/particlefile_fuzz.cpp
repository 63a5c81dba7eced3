// Particle files ship with the game's assets and can be edited by players.
#include <cstdint>
#include <exception>
#include <string>

#include "graphics/systems/particle/engine/particlefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vantorq::particles::ParseParticleFile(std::string(reinterpret_cast<const char*>(data), size),
                                          "fuzz.ptc");
  } catch (const std::exception&) {
    // A broken file is reported by an exception; that is the expected outcome.
  }
  return 0;
}
