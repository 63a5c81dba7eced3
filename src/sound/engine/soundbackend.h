#pragma once
// The one interface between the game and whatever renders its sound. The
// wrapper above it (sound/wwiseplatform, sound/wwisesound) and the game code
// that places and plays sounds talk only to this; a real audio backend can
// replace the recording one without touching them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantorq::soundengine {

using UniqueId = std::uint32_t;      // events, banks, parameters, states, switches
using PlayingId = std::uint32_t;     // one playing instance of an event; 0 = none
using GameObjectId = std::uint64_t;  // chosen by the game
using MemoryPoolId = std::int32_t;

// The global game object: parameters set on it apply to every object.
inline constexpr GameObjectId kGlobalGameObject = ~GameObjectId{0};
inline constexpr MemoryPoolId kDefaultPool = -1;
inline constexpr PlayingId kInvalidPlayingId = 0;
// Interpolation curve of a parameter change.
inline constexpr int kCurveLinear = 4;
// Every message class of the engine's monitor: errors and notifications.
inline constexpr int kMonitorAll = 3;

// The engine's modules, in the order they start.
enum class Module : int {
  kMemoryManager = 0,
  kStreamManager,
  kStreamDevice,  // the file device with its blocking file reader
  kSoundEngine,
  kMusicEngine,
  kAuthoringLink,  // waits for the authoring tool; opens no network port here
};
inline constexpr int kModuleCount = 6;
const char* ModuleName(Module module);
// What a module needs running before it can start.
std::vector<Module> ModulePrerequisites(Module module);

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Vector3&, const Vector3&) = default;
};

struct SoundTransform {
  Vector3 position;
  Vector3 front{0.0f, 1.0f, 0.0f};
  Vector3 top{0.0f, 0.0f, 1.0f};
  friend bool operator==(const SoundTransform&, const SoundTransform&) = default;
};

struct BankLoadResult {
  bool loaded = false;
  UniqueId bankId = 0;
};

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;

  // Module life: Start answers whether the module runs now; Stop of a module
  // that does not run does nothing. Stopping the stream manager takes its
  // device with it; stopping the sound engine drops its banks and objects.
  virtual bool Start(Module module) = 0;
  virtual void Stop(Module module) = 0;
  virtual bool IsRunning(Module module) const = 0;

  // Set-up of streaming and diagnostics.
  virtual bool SetCurrentLanguage(const std::string& language) = 0;
  // Folder against which bank file names are resolved.
  virtual bool SetBankBasePath(const std::filesystem::path& folder) = 0;
  virtual void SetLocalOutput(int errorLevel) = 0;
  virtual bool SetListenerSpatialization(int listener, bool spatialized) = 0;

  virtual BankLoadResult LoadBank(const std::string& name, MemoryPoolId pool) = 0;

  virtual bool RegisterGameObj(GameObjectId object, const std::string& name,
                               std::uint32_t listenerMask) = 0;
  // What the object plays goes on to its end, placed where it was last.
  virtual bool UnregisterGameObj(GameObjectId object) = 0;
  // kInvalidPlayingId when nothing plays.
  virtual PlayingId PostEvent(UniqueId event, GameObjectId object) = 0;
  virtual bool PostTrigger(UniqueId trigger, GameObjectId object) = 0;
  virtual bool SetState(UniqueId group, UniqueId state) = 0;
  virtual bool SetSwitch(UniqueId group, UniqueId switchState, GameObjectId object) = 0;
  virtual bool SetRTPCValue(UniqueId parameter, float value, GameObjectId object,
                            int changeMilliseconds, int curve,
                            bool bypassInternalInterpolation) = 0;
  virtual bool SetPosition(GameObjectId object, const SoundTransform& transform) = 0;
  virtual bool SetListenerPosition(const SoundTransform& transform, int listener) = 0;
  virtual void StopAll(GameObjectId object) = 0;
  virtual void StopPlayingID(PlayingId playing) = 0;

  // Hands the engine everything queued since the last call; once per frame.
  virtual bool RenderAudio(bool allowSyncRender) = 0;
};

}  // namespace vantorq::soundengine
