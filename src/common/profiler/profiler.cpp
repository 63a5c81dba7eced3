#include "common/profiler/profiler.h"

namespace vantorq::profiler {
// No profiler backend is linked in: nothing registers, nothing listens.
void RegisterThread(const char*) {}
void StartListen(std::uint16_t) {}
void StopListen() {}
}  // namespace vantorq::profiler
