#include "sound/engine/recordingbackend.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/log/log.h"
#include "sound/engine/soundengine.h"

namespace vantorq::soundengine {

namespace {

std::size_t Index(Module module) { return static_cast<std::size_t>(module); }

std::string Hex(UniqueId id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

std::string Object(GameObjectId object) {
  return object == kGlobalGameObject ? std::string("global") : std::to_string(object);
}

std::string Number(float value) {
  std::ostringstream text;
  text << value;  // general notation, 6 significant digits
  return text.str();
}

std::string Vector(const Vector3& v) {
  // One stream rather than chained string sums: g++ 12 at -O3 warns falsely
  // (-Wrestrict) about the latter.
  std::ostringstream text;
  text << "(" << Number(v.x) << ", " << Number(v.y) << ", " << Number(v.z) << ")";
  return text.str();
}

std::string Transform(const SoundTransform& t) {
  return "position " + Vector(t.position) + ", front " + Vector(t.front) + ", top " + Vector(t.top);
}

const char* Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

RecordingBackend::RecordingBackend(bool record) : record_(record) {}

void RecordingBackend::FailStart(Module module, bool fail) { failStart_[Index(module)] = fail; }

void RecordingBackend::FailPostEvent(bool fail) { failPostEvent_ = fail; }

std::vector<std::string> RecordingBackend::CallTexts(std::string_view operation) const {
  std::vector<std::string> texts;
  for (const auto& call : calls_) {
    if (operation.empty() || call.operation == operation) texts.push_back(call.Text());
  }
  return texts;
}

std::optional<float> RecordingBackend::RTPCValue(UniqueId parameter, GameObjectId object) const {
  auto found = rtpcs_.find({parameter, object});
  if (found == rtpcs_.end()) return std::nullopt;
  return found->second;
}

std::optional<SoundTransform> RecordingBackend::Position(GameObjectId object) const {
  auto found = positions_.find(object);
  if (found == positions_.end()) return std::nullopt;
  return found->second;
}

std::optional<SoundTransform> RecordingBackend::ListenerPosition(int listener) const {
  auto found = listeners_.find(listener);
  if (found == listeners_.end()) return std::nullopt;
  return found->second;
}

std::optional<UniqueId> RecordingBackend::State(UniqueId group) const {
  auto found = states_.find(group);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

std::optional<UniqueId> RecordingBackend::Switch(UniqueId group, GameObjectId object) const {
  auto found = switches_.find({group, object});
  if (found == switches_.end()) return std::nullopt;
  return found->second;
}

bool RecordingBackend::Record(const char* operation, std::string arguments, bool succeeded) {
  if (record_) calls_.push_back({operation, std::move(arguments), succeeded});
  return succeeded;
}

void RecordingBackend::Monitor(const std::string& message) const {
  if (localOutput_ != 0) VANTORQ_LOG_DEBUG("[wwise] engine: " << message);
}

bool RecordingBackend::EngineRuns(const char* operation) {
  if (running_[Index(Module::kSoundEngine)]) return true;
  Monitor(std::string(operation) + ": the sound engine is not initialized");
  return false;
}

bool RecordingBackend::ObjectKnown(const char* operation, GameObjectId object) {
  if (objects_.count(object) != 0) return true;
  Monitor(std::string(operation) + ": game object " + Object(object) + " is not registered");
  return false;
}

bool RecordingBackend::Start(Module module) {
  std::string name = ModuleName(module);
  bool ok = true;
  if (running_[Index(module)]) {
    Monitor(name + " is already running");
    ok = false;
  } else if (failStart_[Index(module)]) {
    Monitor(name + " failed to start");
    ok = false;
  } else {
    for (Module needed : ModulePrerequisites(module)) {
      if (!running_[Index(needed)]) {
        Monitor(name + " needs the " + ModuleName(needed));
        ok = false;
        break;
      }
    }
  }
  if (ok) running_[Index(module)] = true;
  return Record("Start", name, ok);
}

void RecordingBackend::Stop(Module module) {
  bool wasRunning = running_[Index(module)];
  running_[Index(module)] = false;
  if (wasRunning) {
    switch (module) {
      case Module::kStreamManager:
        // The device lives inside the stream manager.
        running_[Index(Module::kStreamDevice)] = false;
        language_.clear();
        basePath_.clear();
        break;
      case Module::kStreamDevice:
        basePath_.clear();
        break;
      case Module::kSoundEngine:
        banks_.clear();
        objects_.clear();
        playing_.clear();
        rtpcs_.clear();
        positions_.clear();
        listeners_.clear();
        states_.clear();
        switches_.clear();
        spatializedListeners_.clear();
        break;
      default:
        break;
    }
  }
  Record("Stop", ModuleName(module), wasRunning);
}

bool RecordingBackend::IsRunning(Module module) const { return running_[Index(module)]; }

bool RecordingBackend::SetCurrentLanguage(const std::string& language) {
  bool ok = running_[Index(Module::kStreamManager)];
  if (ok) {
    language_ = language;
  } else {
    Monitor("SetCurrentLanguage: the stream manager is not running");
  }
  return Record("SetCurrentLanguage", language, ok);
}

bool RecordingBackend::SetBankBasePath(const std::filesystem::path& folder) {
  bool ok = running_[Index(Module::kStreamDevice)];
  if (ok) {
    basePath_ = folder;
  } else {
    Monitor("SetBankBasePath: the stream device is not running");
  }
  return Record("SetBankBasePath", folder.generic_string(), ok);
}

void RecordingBackend::SetLocalOutput(int errorLevel) {
  localOutput_ = errorLevel;
  Record("SetLocalOutput", std::to_string(errorLevel), true);
}

bool RecordingBackend::SetListenerSpatialization(int listener, bool spatialized) {
  bool ok = EngineRuns("SetListenerSpatialization");
  if (ok) {
    if (spatialized) {
      spatializedListeners_.insert(listener);
    } else {
      spatializedListeners_.erase(listener);
    }
  }
  return Record("SetListenerSpatialization", std::to_string(listener) + ", " + Bool(spatialized),
                ok);
}

BankLoadResult RecordingBackend::LoadBank(const std::string& name, MemoryPoolId pool) {
  BankLoadResult result;
  std::string arguments = name + ", " + std::to_string(pool);
  if (!EngineRuns("LoadBank")) {
    Record("LoadBank", arguments, false);
    return result;
  }
  if (!running_[Index(Module::kStreamDevice)]) {
    Monitor("LoadBank: no stream device to read '" + name + "'");
    Record("LoadBank", arguments, false);
    return result;
  }
  std::filesystem::path file = basePath_ / name;
  std::error_code error;
  bool regular = std::filesystem::is_regular_file(file, error);
  std::ifstream in(file, std::ios::binary);
  if (!regular || !in) {
    Monitor("LoadBank: unable to open bank file '" + file.generic_string() + "'");
    Record("LoadBank", arguments, false);
    return result;
  }
  // Banks carry no audio here; reading their start checks they are readable.
  char head[4096];
  in.read(head, sizeof head);
  if (in.bad()) {
    Monitor("LoadBank: unable to read bank file '" + file.generic_string() + "'");
    Record("LoadBank", arguments, false);
    return result;
  }
  UniqueId id = GetIDFromString(std::filesystem::path(name).stem().string());
  if (banks_.count(id) != 0) {
    Monitor("LoadBank: bank " + Hex(id) + " of '" + name + "' is already loaded from '" +
            banks_[id] + "'");
    Record("LoadBank", arguments, false);
    return result;
  }
  banks_[id] = name;
  result = {true, id};
  Record("LoadBank", arguments, true);
  return result;
}

bool RecordingBackend::RegisterGameObj(GameObjectId object, const std::string& name,
                                       std::uint32_t listenerMask) {
  bool ok = EngineRuns("RegisterGameObj");
  if (ok && object == kGlobalGameObject) {
    Monitor("RegisterGameObj: the global object cannot be registered");
    ok = false;
  }
  if (ok) objects_[object] = name;
  return Record("RegisterGameObj",
                Object(object) + ", " + name + ", " + std::to_string(listenerMask), ok);
}

bool RecordingBackend::UnregisterGameObj(GameObjectId object) {
  bool ok = EngineRuns("UnregisterGameObj") && ObjectKnown("UnregisterGameObj", object);
  if (ok) {
    objects_.erase(object);
    positions_.erase(object);
    std::erase_if(playing_, [&](const auto& entry) { return entry.second == object; });
    std::erase_if(rtpcs_, [&](const auto& entry) { return entry.first.second == object; });
    std::erase_if(switches_, [&](const auto& entry) { return entry.first.second == object; });
  }
  return Record("UnregisterGameObj", Object(object), ok);
}

PlayingId RecordingBackend::PostEvent(UniqueId event, GameObjectId object) {
  PlayingId playing = kInvalidPlayingId;
  bool ok = EngineRuns("PostEvent") && ObjectKnown("PostEvent", object);
  if (ok && failPostEvent_) {
    Monitor("PostEvent: event " + Hex(event) + " failed");
    ok = false;
  }
  if (ok) {
    playing = nextPlaying_++;
    if (nextPlaying_ == kInvalidPlayingId) nextPlaying_ = 1;
    playing_[playing] = object;
  }
  Record("PostEvent", Hex(event) + ", " + Object(object), ok);
  return playing;
}

bool RecordingBackend::PostTrigger(UniqueId trigger, GameObjectId object) {
  bool ok = EngineRuns("PostTrigger") && ObjectKnown("PostTrigger", object);
  return Record("PostTrigger", Hex(trigger) + ", " + Object(object), ok);
}

bool RecordingBackend::SetState(UniqueId group, UniqueId state) {
  bool ok = EngineRuns("SetState");
  if (ok) states_[group] = state;
  return Record("SetState", Hex(group) + ", " + Hex(state), ok);
}

bool RecordingBackend::SetSwitch(UniqueId group, UniqueId switchState, GameObjectId object) {
  bool ok = EngineRuns("SetSwitch") && ObjectKnown("SetSwitch", object);
  if (ok) switches_[{group, object}] = switchState;
  return Record("SetSwitch", Hex(group) + ", " + Hex(switchState) + ", " + Object(object), ok);
}

bool RecordingBackend::SetRTPCValue(UniqueId parameter, float value, GameObjectId object,
                                    int changeMilliseconds, int curve,
                                    bool bypassInternalInterpolation) {
  bool ok = EngineRuns("SetRTPCValue") &&
            (object == kGlobalGameObject || ObjectKnown("SetRTPCValue", object));
  if (ok) rtpcs_[{parameter, object}] = value;
  return Record("SetRTPCValue",
                Hex(parameter) + ", " + Number(value) + ", " + Object(object) + ", " +
                    std::to_string(changeMilliseconds) + ", " + std::to_string(curve) + ", " +
                    Bool(bypassInternalInterpolation),
                ok);
}

bool RecordingBackend::SetPosition(GameObjectId object, const SoundTransform& transform) {
  bool ok = EngineRuns("SetPosition") && ObjectKnown("SetPosition", object);
  if (ok) positions_[object] = transform;
  return Record("SetPosition", Object(object) + ", " + Transform(transform), ok);
}

bool RecordingBackend::SetListenerPosition(const SoundTransform& transform, int listener) {
  bool ok = EngineRuns("SetListenerPosition");
  if (ok) listeners_[listener] = transform;
  return Record("SetListenerPosition", Transform(transform) + ", " + std::to_string(listener), ok);
}

void RecordingBackend::StopAll(GameObjectId object) {
  bool ok = EngineRuns("StopAll");
  if (ok) {
    std::erase_if(playing_, [&](const auto& entry) {
      return object == kGlobalGameObject || entry.second == object;
    });
  }
  Record("StopAll", Object(object), ok);
}

void RecordingBackend::StopPlayingID(PlayingId playing) {
  bool ok = EngineRuns("StopPlayingID");
  if (ok) playing_.erase(playing);
  Record("StopPlayingID", std::to_string(playing), ok);
}

bool RecordingBackend::RenderAudio(bool allowSyncRender) {
  bool ok = EngineRuns("RenderAudio");
  if (ok) ++renders_;
  return Record("RenderAudio", Bool(allowSyncRender), ok);
}

}  // namespace vantorq::soundengine
