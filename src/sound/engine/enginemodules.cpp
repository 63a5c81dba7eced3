/*
 * Tracks which modules run and ties the language and the bank folder to their stream modules: each
 * can be set only while its module runs and is cleared when that stops.
 */
#include "sound/engine/enginemodules.h"

#include <cstdio>

namespace vantorq::soundengine {

bool EngineModules::PrerequisitesRun(Module module) const {
  for (Module needed : ModulePrerequisites(module)) {
    if (!IsRunning(needed)) return false;
  }
  return true;
}

bool EngineModules::Stop(Module module) {
  const bool wasRunning = IsRunning(module);
  running_[Index(module)] = false;
  if (!wasRunning) return false;
  switch (module) {
    case Module::kStreamManager:
      // The flag is cleared directly, not through a nested Stop, so this branch has to clear the
      // bank folder too.
      running_[Index(Module::kStreamDevice)] = false;
      language_.clear();
      basePath_.clear();
      break;
    case Module::kStreamDevice:
      basePath_.clear();
      break;
    default:
      break;
  }
  return true;
}

bool EngineModules::SetLanguage(const std::string& language) {
  if (!IsRunning(Module::kStreamManager)) return false;
  language_ = language;
  return true;
}

bool EngineModules::SetBankBasePath(const std::filesystem::path& folder) {
  if (!IsRunning(Module::kStreamDevice)) return false;
  basePath_ = folder;
  return true;
}

std::string HexId(UniqueId id) {
  // "0x", eight digits and the terminating zero take 11 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

std::string GameObjectName(GameObjectId object) {
  return object == kGlobalGameObject ? std::string("global") : std::to_string(object);
}

}  // namespace vantorq::soundengine
