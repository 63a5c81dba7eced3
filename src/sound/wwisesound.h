#pragma once
// The game's side of the sound engine: language, bank folder, listener, the
// configured volumes and the bank loading, and the few operations game objects
// use to play and place their sounds.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "common/log/logthrottle.h"
#include "sound/engine/soundbackend.h"

namespace vantorq {

// The configuration values the sound reads once, at construction.
struct WWiseSoundSettings {
  bool eventsEnabled = true;  // "debug.sound.events.enabled"
  float masterVolume = 1.0f;  // "game.cvar.volume.master"
  float sfxVolume = 1.0f;     // "game.cvar.volume.sfx"
  float musicVolume = 1.0f;   // "game.cvar.volume.music"
  bool mute = false;          // "game.cvar.volume.mute"
};

class WWiseSound {
 public:
  // Ids of the sound project's volume parameters.
  static constexpr soundengine::UniqueId kMasterVolumeRtpc = 0xDF59D459u;
  static constexpr soundengine::UniqueId kSfxVolumeRtpc = 0xDAFAFC77u;
  static constexpr soundengine::UniqueId kMusicVolumeRtpc = 0xE7F119BBu;
  static constexpr const char* kLanguage = "English(US)";

  // Sets up the engine for the game and loads every bank.
  explicit WWiseSound(const WWiseSoundSettings& settings = {});
  WWiseSound(const WWiseSound&) = delete;
  WWiseSound& operator=(const WWiseSound&) = delete;

  // "Init.bnk" first, then every other bank under the bank folder.
  void LoadBanks();

  // The playing id, 0 when nothing plays (or when events are switched off).
  std::uint32_t PostEvent(std::uint32_t eventId, std::uint64_t gameObject);

  void SetMasterVolume(float volume);
  void SetSfxVolume(float volume);
  void SetMusicVolume(float volume);
  void SetMute(bool mute);

  // World position in pixels; the engine works in metres of 64 pixels.
  void SetPosition(std::uint64_t gameObject, float x, float y);

  // Metres per pixel.
  float GetPositionFactor() const { return positionFactor_; }
  const std::filesystem::path& GetBankFolder() const { return bankFolder_; }
  const std::map<std::uint32_t, std::string>& GetLoadedBanks() const { return loadedBanks_; }
  bool EventsEnabled() const { return eventsEnabled_; }
  // Off: no event is posted, no switch, state, trigger or game parameter is
  // passed on; objects are still registered and placed.
  void SetEventsEnabled(bool enabled) { eventsEnabled_ = enabled; }
  bool IsMuted() const { return muted_; }
  float GetMasterVolume() const { return masterVolume_; }

 private:
  void LoadBank(const std::string& name);
  void SetGlobalRtpc(soundengine::UniqueId parameter, float value);

  float positionFactor_;
  std::filesystem::path bankFolder_;
  std::map<std::uint32_t, std::string> loadedBanks_;
  bool eventsEnabled_ = true;
  bool muted_ = false;
  float masterVolume_ = 1.0f;
  // Anyone may ask for any id, the page too, as often as it likes.
  ThrottledLog unplayable_{logging::kWarn, "[WWISE] ", "sound events unable to play"};
};

}  // namespace vantorq
