/*
 * Creates seeded engines and draws from whichever engine the caller passes in.
 */
#include "util/random/easyrandom.h"

#include <array>
#include <cmath>

namespace vantorq::random {

Engine CreateSeededEngine() {
  std::random_device device;
  // One seed word for each word of the engine's state.
  std::array<std::uint32_t, Engine::state_size> words;
  for (auto& word : words) word = device();
  std::seed_seq sequence(words.begin(), words.end());
  return Engine(sequence);
}

Engine& GetThreadEngine() {
  // Built on a thread's first call and destroyed when that thread ends, so the reference must not
  // outlive it.
  thread_local Engine engine = CreateSeededEngine();
  return engine;
}

bool Chance(float probability, Engine& engine) {
  VANTORQ_ASSERT(probability >= 0 && probability <= 1, "invalid probability value");
  // 53-bit canonical draw from two 32-bit outputs.
  const double x0 = static_cast<double>(engine());
  const double x1 = static_cast<double>(engine());
  // The first output supplies the low half, the second the high half.
  double u = (x0 + x1 * 4294967296.0) / 18446744073709551616.0;
  // The sum can round up to 2^64; keep u below 1 so that 1 always wins.
  if (u >= 1.0) u = std::nextafter(1.0, 0.0);
  // Strictly less, so probability 0 never wins.
  return u < probability;
}

glm::vec2 RandomInRange2D(glm::vec2 min, glm::vec2 max, Engine& engine) {
  VANTORQ_ASSERT(min.y <= max.y, "invalid random, min.y >= max.y");
  // y comes first; swapping the draws would change the points a given engine state yields.
  const float y = DrawBetween(min.y, max.y, engine);
  VANTORQ_ASSERT(min.x <= max.x, "invalid random, min.x >= max.x");
  const float x = DrawBetween(min.x, max.x, engine);
  return {x, y};
}

}  // namespace vantorq::random
