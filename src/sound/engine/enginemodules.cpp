#include "sound/engine/enginemodules.h"

#include <cstdio>

#include "common/log/log.h"

namespace vantorq::soundengine {

bool EngineModules::AlreadyRunning(Module module) const {
  if (!IsRunning(module)) return false;
  Monitor(std::string(ModuleName(module)) + " is already running");
  return true;
}

bool EngineModules::PrerequisitesRun(Module module) const {
  for (Module needed : ModulePrerequisites(module)) {
    if (!IsRunning(needed)) {
      Monitor(std::string(ModuleName(module)) + " needs the " + ModuleName(needed));
      return false;
    }
  }
  return true;
}

bool EngineModules::Stop(Module module) {
  const bool wasRunning = IsRunning(module);
  running_[Index(module)] = false;
  if (!wasRunning) return false;
  switch (module) {
    case Module::kStreamManager:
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
  if (!IsRunning(Module::kStreamManager)) {
    Monitor("SetCurrentLanguage: the stream manager is not running");
    return false;
  }
  language_ = language;
  return true;
}

bool EngineModules::SetBankBasePath(const std::filesystem::path& folder) {
  if (!IsRunning(Module::kStreamDevice)) {
    Monitor("SetBankBasePath: the stream device is not running");
    return false;
  }
  basePath_ = folder;
  return true;
}

void EngineModules::Monitor(const std::string& message) const {
  if (localOutput_ != 0) VANTORQ_LOG_DEBUG("[wwise] engine: " << message);
}

bool EngineModules::EngineRuns(const char* operation) const {
  if (IsRunning(Module::kSoundEngine)) return true;
  Monitor(std::string(operation) + ": the sound engine is not initialized");
  return false;
}

std::string HexId(UniqueId id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

std::string GameObjectName(GameObjectId object) {
  return object == kGlobalGameObject ? std::string("global") : std::to_string(object);
}

}  // namespace vantorq::soundengine
