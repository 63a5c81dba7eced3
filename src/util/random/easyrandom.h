#pragma once
// Random draws for gameplay. Every engine is seeded from the operating system's
// non-deterministic source; draws are not reproducible between runs. Each thread
// has its own engine; never hand one to another thread.
//
// A precondition that fails (bad data) is reported and the draw still returns a
// defined value: Chance clamps, RandomIndex of an empty sequence gives 0, an
// integer Range with min > max gives min (its span would wrap around) and a float
// Range or RandomInRange2D with min > max draws between the two bounds all the same.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>

#include <glm/vec2.hpp>

#include "common/platform/assert.h"

namespace vantorq::random {

using Engine = std::mt19937;

// The calling thread's engine, seeded on first use.
Engine& GetThreadEngine();
// A new engine seeded from 624 words of the system's random source.
Engine CreateSeededEngine();

bool Chance(float probability, Engine& engine);

// u in [0, 1] from one 32-bit output (the float division can round up to 1).
inline float UnitDraw(Engine& engine) { return static_cast<float>(engine()) / 4294967296.0f; }

// min + u * (max - min): between the two bounds whichever is the larger.
template <typename T>
T DrawBetween(T min, T max, Engine& engine) {
  return static_cast<T>(min + UnitDraw(engine) * (max - min));
}

template <typename Sequence>
std::size_t RandomIndex(const Sequence& sequ, Engine& engine) {
  VANTORQ_ASSERT(!sequ.empty(), "empty sequence is invalid");
  if (sequ.empty()) return 0;
  std::uniform_int_distribution<std::size_t> distribution(0, sequ.size() - 1);
  return distribution(engine);
}

// Uniform draws over [min, max]: both bounds included for integers; for floats
// min + u * (max - min) with u in [0, 1] from one 32-bit output.
template <typename T>
class Range {
  static_assert(std::is_arithmetic_v<T>);

 public:
  Range(T min, T max) : min(min), max(max) {
    VANTORQ_ASSERT(min <= max, "invalid random, min > max");
  }

  T operator()(Engine& engine) const {
    if constexpr (std::is_floating_point_v<T>) {
      return DrawBetween(min, max, engine);
    } else {
      if (!(min <= max)) return min;
      using Wide = std::conditional_t<(sizeof(T) > 4), std::uint64_t, std::uint32_t>;
      const Wide span = static_cast<Wide>(static_cast<Wide>(max) - static_cast<Wide>(min));
      Wide offset;
      if (span == std::numeric_limits<std::uint32_t>::max()) {
        offset = static_cast<Wide>(engine());
      } else {
        std::uniform_int_distribution<Wide> distribution(0, span);
        offset = distribution(engine);
      }
      return static_cast<T>(static_cast<Wide>(min) + offset);
    }
  }

  T min;
  T max;
};

// A point uniform in the box from min to max: y is drawn before x, each from one
// 32-bit output as a float Range. Equal bounds give that bound.
glm::vec2 RandomInRange2D(glm::vec2 min, glm::vec2 max, Engine& engine);

}  // namespace vantorq::random
