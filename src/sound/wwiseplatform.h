#pragma once
// Start and stop of the sound engine's modules.

namespace vantorq {

class WWisePlatform {
 public:
  // Starts, in order: memory manager, stream manager, stream device, sound
  // engine, music engine, authoring-tool link. When one does not start, the
  // ones this call started are stopped again (newest first) and a RuntimeError
  // names the module that failed.
  static void Init();
  // Stops the running modules: authoring-tool link, music engine, sound
  // engine, stream manager (with its device), memory manager. Safe to repeat.
  static void Term();
};

}  // namespace vantorq
