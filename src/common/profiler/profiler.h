#pragma once
// Profiling blocks name the main steps of a frame. No profiler backend is
// linked in: blocks compile to nothing and the listener does nothing, so no
// network port is ever opened.

#include <cstdint>

#define VANTORQ_PROFILE_BLOCK(name, argb) \
  do {                                    \
    (void)(name);                         \
    (void)(argb);                         \
  } while (false)

namespace vantorq::profiler {
void RegisterThread(const char* name);
void StartListen(std::uint16_t port);
void StopListen();
}  // namespace vantorq::profiler
