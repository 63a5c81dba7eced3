#pragma once
// The sound backend that plays: banks of our own text form (soundbank.h),
// sounds decoded by libsndfile, output through OpenAL Soft.
//
// The main thread keeps the engine's state (modules, banks, objects,
// positions, parameters, states, switches, playing ids) and turns each call
// into a command; RenderAudio hands the frame's commands to a voice thread,
// which alone drives the OpenAL sources, refills streamed music, runs fades
// and reports finished voices back. OpenAL mixes on its own thread. Without
// an audio device the engine runs silent: voices last as long as their sounds
// would and nothing is heard.

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sound/engine/enginemodules.h"
#include "sound/engine/soundbackend.h"

namespace vantorq::soundengine {

namespace detail {
struct Command;
struct PlayAction;
struct SoundAsset;
class VoiceThread;
}  // namespace detail

// A 2D side view: objects left or right of the listener pan that way, fully at
// kPanDistance metres; beyond kNearDistance they fade, to silence at
// kFarDistance.
inline constexpr float kPanDistance = 15.0f;
inline constexpr float kNearDistance = 4.0f;
inline constexpr float kFarDistance = 40.0f;

class OpenALBackend : public SoundBackend {
 public:
  OpenALBackend();
  ~OpenALBackend() override;
  OpenALBackend(const OpenALBackend&) = delete;
  OpenALBackend& operator=(const OpenALBackend&) = delete;

  // Whether the running engine has an audio device (false when silent or
  // stopped); the name of the device it opened.
  bool HasDevice() const;
  const std::string& DeviceName() const { return deviceName_; }
  bool IsPlaying(PlayingId playing) const { return playing_.count(playing) != 0; }
  std::size_t PlayingCount() const { return playing_.size(); }
  // Waits until the voice thread has carried out every command handed to it.
  void Flush();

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
  struct Bus {
    std::string name;
    UniqueId parent = 0;  // 0: none
    std::optional<UniqueId> volumeParameter;
  };
  struct Event {
    std::vector<std::shared_ptr<const detail::PlayAction>> plays;
    std::vector<UniqueId> stops;
  };
  // What the engine keeps of a registered object; its release drops it all
  // at once.
  struct Object {
    std::optional<Vector3> position;
    std::map<UniqueId, UniqueId> switches;  // group -> state
    std::map<UniqueId, float> rtpcs;
  };

  bool EngineRuns() const { return modules_.EngineRuns(); }
  bool ObjectKnown(GameObjectId object) const;
  void OpenDevice();
  void CloseEngine();
  void Send(detail::Command command);
  void SendBusGains(int changeMilliseconds = 0);
  void SendPlacement(GameObjectId object);
  void StopObject(GameObjectId object);
  float BusGain(UniqueId bus) const;

  EngineModules modules_;

  // The audio device; null when silent.
  struct Device;
  std::unique_ptr<Device> device_;
  std::string deviceName_;
  std::unique_ptr<detail::VoiceThread> voices_;
  std::vector<detail::Command> pending_;  // this frame's commands

  std::map<UniqueId, std::string> banks_;
  std::vector<std::shared_ptr<detail::SoundAsset>> sounds_;  // of every bank
  std::map<UniqueId, Bus> buses_;
  std::map<UniqueId, Event> events_;
  std::map<GameObjectId, Object> objects_;
  std::optional<Vector3> listener_;
  std::map<UniqueId, UniqueId> states_;
  std::map<UniqueId, float> globalRtpcs_;  // those of the global object
  // Playing id -> its object and event, until its voices end.
  std::map<PlayingId, std::pair<GameObjectId, UniqueId>> playing_;
  PlayingId nextPlaying_ = 1;
  std::mt19937 random_;
};

}  // namespace vantorq::soundengine
