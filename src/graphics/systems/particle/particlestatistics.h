#pragma once
// What the particle nodes drew since the last reset: the frame's "Particles"
// and "PixelsFilled" (a rough count of pixels). The core resets them at the
// end of every frame; header-only so that the core needs no particle library.

#include <atomic>
#include <cstdint>

namespace vantorq::rendering {

struct ParticleRenderStatistics {
  static inline std::atomic<std::uint64_t> particles{0};
  static inline std::atomic<std::uint64_t> pixelsFilled{0};
  static void Reset() {
    particles = 0;
    pixelsFilled = 0;
  }
};

}  // namespace vantorq::rendering
