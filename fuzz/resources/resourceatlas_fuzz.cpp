// Texture atlas files are assets that a packer tool writes and players can
// edit. The target calls the one parsing function alone, so that it follows
// the parser when the loader changes.
#include <cstdint>
#include <string>

#include "common/platform/runtimeerror.h"
#include "resources/resourcetypes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vantorq::ParseTextureAtlas(std::string(reinterpret_cast<const char*>(data), size),
                               "fuzz.atlas");
  } catch (const vantorq::RuntimeError&) {
    // The reader documents RuntimeError alone; anything else is a finding.
  }
  return 0;
}
