#pragma once
// Process-wide caches of GL objects (samplers, bitmap font pages, particle
// atlases) register how to release their objects; the window runs the
// releases before it drops the context, so nothing is deleted through a dead
// context and nothing is left for the process exit. A cache fills again on
// its next use under a new context.

#include <functional>

namespace vantorq::sgl {

// Main thread. Each release runs once per ReleaseContextResources, last
// registered first.
void AddContextRelease(std::function<void()> release);
void ReleaseContextResources();

}  // namespace vantorq::sgl
