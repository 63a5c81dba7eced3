#include "sound/wwisesound.h"

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <system_error>
#include <vector>

#include "common/log/log.h"
#include "sound/engine/soundengine.h"

namespace vantorq {

namespace {
namespace fs = std::filesystem;
using soundengine::GetBackend;

constexpr float kPixelsPerMetre = 64.0f;
constexpr const char* kInitBank = "Init.bnk";

// Hands every regular file below root whose path text contains a match of
// pattern to found, as a path relative to root written with "/". A missing
// root yields nothing. Entries are visited in name order so that banks load
// in the same order on every machine; a directory reached twice through links
// is walked once.
void WalkFiles(const fs::path& root, const std::regex& pattern,
               const std::function<void(const std::string&)>& found) {
  std::set<fs::path> visited;
  std::function<void(const fs::path&)> walk = [&](const fs::path& folder) {
    std::error_code error;
    fs::path canonical = fs::canonical(folder, error);
    if (error || !visited.insert(canonical).second) return;
    std::vector<fs::path> entries;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      entries.push_back(it->path());
    }
    if (error) {
      VANTORQ_LOG_WARN("[wwise] unable to read folder [path: '"
                       << folder.generic_string() << "', error: '" << error.message() << "']");
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
      std::error_code statusError;
      auto status = fs::status(entry, statusError);  // follows links
      if (fs::is_regular_file(status)) {
        if (std::regex_search(entry.string(), pattern)) {
          found(entry.lexically_relative(root).generic_string());
        }
      } else if (fs::is_directory(status)) {
        walk(entry);
      } else {
        VANTORQ_LOG_WARN("unknown filesystem entry [path: " << entry.string() << "]");
      }
    }
  };
  std::error_code error;
  if (!fs::exists(root, error)) return;
  walk(root);
}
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
    loadedBanks_[result.bankId] = name;
  } else {
    VANTORQ_LOG_WARN("[WWISE] unable to load sound bank '" << name << "'");
  }
}

void WWiseSound::LoadBanks() {
  LoadBank(kInitBank);
  static const std::regex kBankPattern(R"(.*\.bnk$)");
  WalkFiles(bankFolder_, kBankPattern, [this](const std::string& relative) {
    if (relative != kInitBank) LoadBank(relative);
  });
}

std::uint32_t WWiseSound::PostEvent(std::uint32_t eventId, std::uint64_t gameObject) {
  if (!eventsEnabled_) return soundengine::kInvalidPlayingId;
  auto playing = GetBackend().PostEvent(eventId, gameObject);
  if (playing == soundengine::kInvalidPlayingId) {
    VANTORQ_LOG_WARN("[WWISE] unable to play event id " << eventId);
  }
  return playing;
}

void WWiseSound::SetGlobalRtpc(soundengine::UniqueId parameter, float value) {
  GetBackend().SetRTPCValue(parameter, value, soundengine::kGlobalGameObject, 0,
                            soundengine::kCurveLinear, false);
}

void WWiseSound::SetMasterVolume(float volume) {
  masterVolume_ = volume;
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
  transform.position = {x * positionFactor_, y * positionFactor_, 0.0f};
  transform.front = {0.0f, 1.0f, 0.0f};
  transform.top = {0.0f, 0.0f, 1.0f};
  GetBackend().SetPosition(gameObject, transform);
}

}  // namespace vantorq
