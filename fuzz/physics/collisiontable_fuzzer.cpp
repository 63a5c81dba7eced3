// The collision table reader over any text: it either builds masks or throws
// RuntimeError, and its masks only name categories of the layer table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/platform/runtimeerror.h"
#include "physics/collisionlayers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    vantorq::CollisionFilters filters(text);
    std::uint32_t allLayers = 0;
    for (const auto& [name, layer] : vantorq::CollisionLayersNameMap()) {
      allLayers |= static_cast<std::uint32_t>(layer);
    }
    for (const auto& [category, mask] : filters.Masks()) {
      if ((mask & ~allLayers) != 0 || (category & ~allLayers) != 0) std::abort();
    }
  } catch (const vantorq::RuntimeError&) {
  }
  return 0;
}
