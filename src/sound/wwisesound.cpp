/*
 * Sets up the backend for the game, loads the sound banks and forwards events, volumes and
 * positions to it. The constructor sets the language and bank folder before loading banks, and
 * sends the configured volumes as global parameters. Mute has no parameter of its own: it sends a
 * master volume of 0 while masterVolume_ keeps the wanted level. Every call goes to the backend
 * that GetBackend returns at that moment.
 */
#include "sound/wwisesound.h"

#include <filesystem>

#include "common/filesystem/filewalker.h"
#include "common/log/log.h"
#include "sound/engine/soundengine.h"

namespace vantorq {

namespace {
namespace fs = std::filesystem;
using soundengine::GetBackend;

constexpr float kPixelsPerMetre = 64.0f;
constexpr const char* kInitBank = "Init.bnk";

}  // namespace

WWiseSound::WWiseSound(const WWiseSoundSettings& settings)
    : positionFactor_(1.0f / kPixelsPerMetre),
      bankFolder_(fs::path("assets") / "sounds" / "vantorq/GeneratedSoundBanks/Windows") {
  auto& engine = GetBackend();
  engine.SetCurrentLanguage(kLanguage);
  engine.SetBankBasePath(bankFolder_);
  engine.SetLocalOutput(soundengine::kMonitorAll);
  engine.SetListenerSpatialization(0, true);

  eventsEnabled_ = settings.eventsEnabled;
  muted_ = settings.mute;
  masterVolume_ = settings.masterVolume;

  SetGlobalRtpc(kSfxVolumeRtpc, settings.sfxVolume);
  SetGlobalRtpc(kMusicVolumeRtpc, settings.musicVolume);
  SetGlobalRtpc(kMasterVolumeRtpc, muted_ ? 0.0f : masterVolume_);

  VANTORQ_LOG_DEBUG("[wwise] loading soundbanks");
  LoadBanks();
}

void WWiseSound::LoadBank(const std::string& name) {
  auto result = GetBackend().LoadBank(name, soundengine::kDefaultPool);
  if (result.loaded) {
    // Keyed by the backend's id, so loading a bank again under the same id replaces its entry
    // instead of adding one. A bank that fails is only logged, and the remaining ones still load.
    loadedBanks_[result.bankId] = name;
  } else {
    VANTORQ_LOG_WARN("[WWISE] unable to load sound bank '" << name << "'");
  }
}

void WWiseSound::LoadBanks() {
  LoadBank(kInitBank);
  FileWalker walker(bankFolder_, true);
  walker.AddCallback(R"(\.bnk$)",
                     [&](const fs::path& file) {
                       // Forward slashes on every platform, so a bank's name does not depend on
                       // the path separator.
                       const std::string relative = file.generic_string();
                       if (relative != kInitBank) LoadBank(relative);
                     },
                     true);
  walker.IterateFiles(bankFolder_);
}

std::uint32_t WWiseSound::PostEvent(std::uint32_t eventId, std::uint64_t gameObject) {
  // Returns before the backend is asked, so switched-off events cause no warnings either.
  if (!eventsEnabled_) return soundengine::kInvalidPlayingId;
  auto playing = GetBackend().PostEvent(eventId, gameObject);
  if (playing == soundengine::kInvalidPlayingId) {
    VANTORQ_LOG_THROTTLED(unplayable_, "[WWISE] unable to play event id " << eventId);
  }
  return playing;
}

void WWiseSound::SetGlobalRtpc(soundengine::UniqueId parameter, float value) {
  GetBackend().SetRTPCValue(parameter, value, soundengine::kGlobalGameObject, 0,
                            soundengine::kCurveLinear, false);
}

void WWiseSound::SetMasterVolume(float volume) {
  masterVolume_ = volume;
  // While muted the level is only stored: after SetMasterVolume(0.5) the engine stays at 0 until
  // SetMute(false) sends 0.5.
  if (!muted_) SetGlobalRtpc(kMasterVolumeRtpc, volume);
}

void WWiseSound::SetSfxVolume(float volume) { SetGlobalRtpc(kSfxVolumeRtpc, volume); }

void WWiseSound::SetMusicVolume(float volume) { SetGlobalRtpc(kMusicVolumeRtpc, volume); }

void WWiseSound::SetMute(bool mute) {
  muted_ = mute;
  SetGlobalRtpc(kMasterVolumeRtpc, muted_ ? 0.0f : masterVolume_);
}

void WWiseSound::SetPosition(std::uint64_t gameObject, float x, float y) {
  soundengine::SoundTransform transform;
  // Pixels to metres: (160, 32) becomes (2.5, 0.5). Everything lies in the z = 0 plane, with front
  // and top at right angles.
  transform.position = {x * positionFactor_, y * positionFactor_, 0.0f};
  transform.front = {0.0f, 1.0f, 0.0f};
  transform.top = {0.0f, 0.0f, 1.0f};
  GetBackend().SetPosition(gameObject, transform);
}

}  // namespace vantorq
