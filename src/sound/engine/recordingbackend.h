#pragma once
// A backend that renders no audio but keeps the engine's state (modules,
// banks, objects, parameters, positions) and, when asked, a record of every
// call. The game runs on it until a real audio backend exists; tests read its
// record and make modules fail on request.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sound/engine/enginemodules.h"
#include "sound/engine/soundbackend.h"

namespace vantorq::soundengine {

struct RecordedCall {
  std::string operation;  // e.g. "SetRTPCValue"
  std::string arguments;  // ids in hex, "global" for the global object
  bool succeeded = false;

  std::string Text() const { return operation + "(" + arguments + ")"; }
};

class RecordingBackend : public SoundBackend {
 public:
  explicit RecordingBackend(bool record = true);

  // Failures on request.
  void FailStart(Module module, bool fail = true);
  void FailPostEvent(bool fail = true);

  const std::vector<RecordedCall>& Calls() const { return calls_; }
  // Texts of the calls, only those of one operation when it is given.
  std::vector<std::string> CallTexts(std::string_view operation = {}) const;
  void ClearCalls() { calls_.clear(); }

  const std::string& Language() const { return modules_.Language(); }
  const std::filesystem::path& BankBasePath() const { return modules_.BankBasePath(); }
  int LocalOutputLevel() const { return modules_.LocalOutput(); }
  const std::map<UniqueId, std::string>& LoadedBanks() const { return banks_; }
  std::optional<float> RTPCValue(UniqueId parameter, GameObjectId object = kGlobalGameObject) const;
  std::optional<SoundTransform> Position(GameObjectId object) const;
  std::optional<SoundTransform> ListenerPosition(int listener) const;
  std::optional<UniqueId> State(UniqueId group) const;
  std::optional<UniqueId> Switch(UniqueId group, GameObjectId object) const;
  bool IsRegistered(GameObjectId object) const { return objects_.count(object) != 0; }
  bool IsPlaying(PlayingId playing) const { return playing_.count(playing) != 0; }
  std::uint64_t RenderCount() const { return renders_; }

  bool Start(Module module) override;
  void Stop(Module module) override;
  bool IsRunning(Module module) const override;
  bool SetCurrentLanguage(const std::string& language) override;
  bool SetBankBasePath(const std::filesystem::path& folder) override;
  void SetLocalOutput(int errorLevel) override;
  bool SetListenerSpatialization(int listener, bool spatialized) override;
  BankLoadResult LoadBank(const std::string& name, MemoryPoolId pool) override;
  bool RegisterGameObj(GameObjectId object, const std::string& name,
                       std::uint32_t listenerMask) override;
  bool UnregisterGameObj(GameObjectId object) override;
  PlayingId PostEvent(UniqueId event, GameObjectId object) override;
  bool PostTrigger(UniqueId trigger, GameObjectId object) override;
  bool SetState(UniqueId group, UniqueId state) override;
  bool SetSwitch(UniqueId group, UniqueId switchState, GameObjectId object) override;
  bool SetRTPCValue(UniqueId parameter, float value, GameObjectId object, int changeMilliseconds,
                    int curve, bool bypassInternalInterpolation) override;
  bool SetPosition(GameObjectId object, const SoundTransform& transform) override;
  bool SetListenerPosition(const SoundTransform& transform, int listener) override;
  void StopAll(GameObjectId object) override;
  void StopPlayingID(PlayingId playing) override;
  bool RenderAudio(bool allowSyncRender) override;

 private:
  bool Record(const char* operation, std::string arguments, bool succeeded);
  bool EngineRuns() const { return modules_.EngineRuns(); }
  bool ObjectKnown(GameObjectId object) const { return objects_.count(object) != 0; }

  bool record_;
  EngineModules modules_;
  std::array<bool, kModuleCount> failStart_{};
  bool failPostEvent_ = false;

  std::set<int> spatializedListeners_;
  std::map<UniqueId, std::string> banks_;
  std::map<GameObjectId, std::string> objects_;
  std::map<PlayingId, GameObjectId> playing_;
  PlayingId nextPlaying_ = 1;
  // Values an object holds are keyed object first: its release finds its own
  // entries together and touches no other.
  std::map<std::pair<GameObjectId, UniqueId>, float> rtpcs_;
  std::map<GameObjectId, SoundTransform> positions_;
  std::map<int, SoundTransform> listeners_;
  std::map<UniqueId, UniqueId> states_;
  std::map<std::pair<GameObjectId, UniqueId>, UniqueId> switches_;
  std::uint64_t renders_ = 0;
  std::vector<RecordedCall> calls_;
};

}  // namespace vantorq::soundengine
