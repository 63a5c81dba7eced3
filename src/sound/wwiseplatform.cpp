/*
 * Starts the sound engine's modules through the shared backend in one table's order and stops them
 * in another's. Init is all or nothing: a failed step undoes the earlier ones and then throws that
 * step's message. Term works from what the backend reports as running, not from a record kept by
 * Init.
 */
#include "sound/wwiseplatform.h"

#include <vector>

#include "common/platform/runtimeerror.h"
#include "sound/engine/soundengine.h"

namespace vantorq {

namespace {
using soundengine::Module;

struct ModuleStep {
  Module module;
  const char* failure;
};

// Each module must come after the ones it needs, such as the stream device after the stream
// manager.
constexpr ModuleStep kStartOrder[] = {
    {Module::kMemoryManager, "Could not create the memory manager."},
    {Module::kStreamManager, "Could not create the Streaming Manager"},
    {Module::kStreamDevice, "Could not create the streaming device and Low-Level I/O system"},
    {Module::kSoundEngine, "Could not initialize the Sound Engine."},
    {Module::kMusicEngine, "Could not initialize the Music Engine."},
    {Module::kAuthoringLink, "Could not initialize communication."},
};

// The device goes down with its stream manager.
constexpr Module kStopOrder[] = {Module::kAuthoringLink, Module::kMusicEngine, Module::kSoundEngine,
                                 Module::kStreamManager, Module::kMemoryManager};
}  // namespace

void WWisePlatform::Init() {
  auto& backend = soundengine::GetBackend();
  std::vector<Module> started;
  for (const auto& step : kStartOrder) {
    if (backend.Start(step.module)) {
      started.push_back(step.module);
      continue;
    }
    // Leave nothing of this attempt running: engine threads and file handles
    // would otherwise outlive the failed start-up.
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      // If the sound engine fails, this stops the stream manager, then the memory manager.
      if (*it != Module::kStreamDevice) backend.Stop(*it);
    }
    VANTORQ_THROW(step.failure);
  }
}

void WWisePlatform::Term() {
  auto& backend = soundengine::GetBackend();
  for (Module module : kStopOrder) {
    // The check lets Term follow a partial start or an earlier Term.
    if (backend.IsRunning(module)) backend.Stop(module);
  }
}

}  // namespace vantorq
