#include "window/windowsettings.h"

#include <mutex>

namespace vantorq {

// The configuration store is not part of this build yet: the values live
// here, starting from the defaults, and only this file changes once the
// `window.*` and `opengl.*` keys come from the live configuration.
namespace {
std::mutex& StoreMutex() {
  static std::mutex mutex;
  return mutex;
}
WindowSettings& Store() {
  static WindowSettings settings;
  return settings;
}
}  // namespace

WindowSettings ReadWindowSettings() {
  std::lock_guard lock(StoreMutex());
  return Store();
}

void WriteWindowSettings(const WindowSettings& settings) {
  std::lock_guard lock(StoreMutex());
  WindowSettings& stored = Store();
  stored.position = settings.position;
  stored.size = settings.size;
  stored.state = settings.state;
  stored.mode = settings.mode;
  stored.monitor = settings.monitor;
}

}  // namespace vantorq
