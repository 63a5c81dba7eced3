#pragma once
// What every sound backend keeps the same way: which engine modules run, the
// language and bank folder the stream modules hold, and the monitor's level.
// One place, so the recording and the audible backend agree. The engine's
// monitor messages would go to a debugger's output, which this platform lacks:
// none are written, the game's log has the wrapper's own lines.

#include <array>
#include <filesystem>
#include <string>

#include "sound/engine/soundbackend.h"

namespace vantorq::soundengine {

class EngineModules {
 public:
  bool IsRunning(Module module) const { return running_[Index(module)]; }
  // False unless every module this one needs is running.
  bool PrerequisitesRun(Module module) const;
  void MarkRunning(Module module) { running_[Index(module)] = true; }
  // Stopping the stream manager stops the device inside it; the language and
  // the bank folder go with the modules that hold them. Returns whether the
  // module was running.
  bool Stop(Module module);

  // Each needs its stream module running; false otherwise.
  bool SetLanguage(const std::string& language);
  bool SetBankBasePath(const std::filesystem::path& folder);
  const std::string& Language() const { return language_; }
  const std::filesystem::path& BankBasePath() const { return basePath_; }

  void SetLocalOutput(int errorLevel) { localOutput_ = errorLevel; }
  int LocalOutput() const { return localOutput_; }
  bool EngineRuns() const { return IsRunning(Module::kSoundEngine); }

 private:
  static std::size_t Index(Module module) { return static_cast<std::size_t>(module); }

  std::array<bool, kModuleCount> running_{};
  int localOutput_ = 0;
  std::string language_;
  std::filesystem::path basePath_;
};

// "0x0000ABCD", as the engine's messages show ids.
std::string HexId(UniqueId id);
// "global" for the global object, else its number.
std::string GameObjectName(GameObjectId object);

}  // namespace vantorq::soundengine
