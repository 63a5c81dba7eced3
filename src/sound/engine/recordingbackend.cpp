/*
 * Keeps the state of a sound backend in ordered maps and renders nothing. A call that changes
 * state first works out whether it may go ahead, from the running modules, the registered objects
 * and the requested failures. It touches the maps only if so, then hands its name, its arguments
 * as text and the outcome to Record, so refused calls are recorded too. Objects have to be
 * registered before events, switches or positions are accepted for them. The lookup methods read
 * the maps and leave no record.
 */
#include "sound/engine/recordingbackend.h"

#include <sstream>
#include <system_error>

#include "common/filesystem/file.h"
#include "common/platform/runtimeerror.h"
#include "sound/engine/soundengine.h"

namespace vantorq::soundengine {

namespace {

std::size_t Index(Module module) { return static_cast<std::size_t>(module); }

// Only for the recorded text: 0.1f gives "0.1" but 1234567 gives "1.23457e+06", so two close
// values can read the same. RTPCValue returns the stored float itself.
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

// Keys sort by object first, so one object's entries form a single range: for object 7 it runs
// from {7, 0} up to, but not including, {8, 0}. The global object is the largest id, and adding 1
// to it would wrap to 0 and put the end of the range before its start; the map's end is used
// instead.
template <typename Value>
void EraseObjectEntries(std::map<std::pair<GameObjectId, UniqueId>, Value>& entries,
                        GameObjectId object) {
  entries.erase(
      entries.lower_bound({object, UniqueId{0}}),
      object == kGlobalGameObject ? entries.end() : entries.lower_bound({object + 1, UniqueId{0}}));
}

}  // namespace

RecordingBackend::RecordingBackend(bool record) : record_(record) {}

// The flag stays set until a call with false clears it, so every Start of the module in between is
// refused.
void RecordingBackend::FailStart(Module module, bool fail) { failStart_[Index(module)] = fail; }

void RecordingBackend::FailPostEvent(bool fail) { failPostEvent_ = fail; }

std::vector<std::string> RecordingBackend::CallTexts(std::string_view operation) const {
  std::vector<std::string> texts;
  for (const auto& call : calls_) {
    if (operation.empty() || call.operation == operation) texts.push_back(call.Text());
  }
  return texts;
}

// Looks for an entry under exactly this object. A value set on the global object is not found
// through another object's id.
std::optional<float> RecordingBackend::RTPCValue(UniqueId parameter, GameObjectId object) const {
  auto found = rtpcs_.find({object, parameter});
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
  auto found = switches_.find({object, group});
  if (found == switches_.end()) return std::nullopt;
  return found->second;
}

// Returns the outcome it was given even when recording is off, so callers can end with "return
// Record(...)" and behave the same either way.
bool RecordingBackend::Record(const char* operation, std::string arguments, bool succeeded) {
  if (record_) calls_.push_back({operation, std::move(arguments), succeeded});
  return succeeded;
}

bool RecordingBackend::Start(Module module) {
  const bool ok = !modules_.IsRunning(module) && !failStart_[Index(module)] &&
                  modules_.PrerequisitesRun(module);
  // Reached only when the start is accepted. A refused one leaves modules_ as it was, so the call
  // can be repeated once the prerequisites run or the failure flag is cleared.
  if (ok) modules_.MarkRunning(module);
  return Record("Start", ModuleName(module), ok);
}

void RecordingBackend::Stop(Module module) {
  bool wasRunning = modules_.Stop(module);
  // The maps are emptied only if the module really ran. nextPlaying_ and renders_ are left alone,
  // so playing ids go on counting after a restart instead of beginning again at 1.
  if (wasRunning) {
    switch (module) {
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

bool RecordingBackend::IsRunning(Module module) const { return modules_.IsRunning(module); }

bool RecordingBackend::SetCurrentLanguage(const std::string& language) {
  return Record("SetCurrentLanguage", language, modules_.SetLanguage(language));
}

bool RecordingBackend::SetBankBasePath(const std::filesystem::path& folder) {
  // The generic form uses forward slashes on every platform, which keeps the recorded text the
  // same everywhere.
  return Record("SetBankBasePath", folder.generic_string(), modules_.SetBankBasePath(folder));
}

void RecordingBackend::SetLocalOutput(int errorLevel) {
  modules_.SetLocalOutput(errorLevel);
  Record("SetLocalOutput", std::to_string(errorLevel), true);
}

bool RecordingBackend::SetListenerSpatialization(int listener, bool spatialized) {
  bool ok = EngineRuns();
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
  // Starts as not loaded with id 0, which is what each refusal below returns.
  BankLoadResult result;
  std::string arguments = name + ", " + std::to_string(pool);
  if (!EngineRuns()) {
    Record("LoadBank", arguments, false);
    return result;
  }
  if (!modules_.IsRunning(Module::kStreamDevice)) {
    Record("LoadBank", arguments, false);
    return result;
  }
  std::filesystem::path file = modules_.BankBasePath() / name;
  // Banks carry no audio here; reading their start checks they are readable
  // regular files.
  try {
    // The content is thrown away; only the exception matters. A RuntimeError becomes a refused
    // load, while other exception types pass on to the caller.
    file::ReadPrefix(file, 4096);
  } catch (const RuntimeError&) {
    Record("LoadBank", arguments, false);
    return result;
  }
  // The id comes from the file name without folder and last extension: "music/theme.bnk" hashes
  // "theme". Banks in different folders with the same stem therefore share an id, and the second
  // is refused below.
  UniqueId id = GetIDFromString(std::filesystem::path(name).stem().string());
  if (banks_.count(id) != 0) {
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
  bool ok = EngineRuns();
  // Keeping the global id out of objects_ means ObjectKnown is false for it, so calls that need a
  // registered object refuse it. Registering a known object again just replaces its name.
  if (ok && object == kGlobalGameObject) ok = false;
  if (ok) objects_[object] = name;
  return Record("RegisterGameObj",
                GameObjectName(object) + ", " + name + ", " + std::to_string(listenerMask), ok);
}

bool RecordingBackend::UnregisterGameObj(GameObjectId object) {
  bool ok = EngineRuns() && ObjectKnown(object);
  if (ok) {
    objects_.erase(object);
    positions_.erase(object);
    std::erase_if(playing_, [&](const auto& entry) { return entry.second == object; });
    // Values set on the global object survive, since that id is never registered and so never gets
    // here.
    EraseObjectEntries(rtpcs_, object);
    EraseObjectEntries(switches_, object);
  }
  return Record("UnregisterGameObj", GameObjectName(object), ok);
}

// The event id is not looked up in the loaded banks. As nothing is rendered, an instance never
// ends by itself: it counts as playing until it is stopped, its object is unregistered or the
// sound engine stops.
PlayingId RecordingBackend::PostEvent(UniqueId event, GameObjectId object) {
  PlayingId playing = kInvalidPlayingId;
  bool ok = EngineRuns() && ObjectKnown(object);
  if (ok && failPostEvent_) ok = false;
  if (ok) {
    playing = nextPlaying_++;
    // After 4294967295 the counter wraps to 0, which means "nothing plays", so it moves on to 1.
    if (nextPlaying_ == kInvalidPlayingId) nextPlaying_ = 1;
    playing_[playing] = object;
  }
  Record("PostEvent", HexId(event) + ", " + GameObjectName(object), ok);
  return playing;
}

bool RecordingBackend::PostTrigger(UniqueId trigger, GameObjectId object) {
  bool ok = EngineRuns() && ObjectKnown(object);
  return Record("PostTrigger", HexId(trigger) + ", " + GameObjectName(object), ok);
}

bool RecordingBackend::SetState(UniqueId group, UniqueId state) {
  bool ok = EngineRuns();
  if (ok) states_[group] = state;
  return Record("SetState", HexId(group) + ", " + HexId(state), ok);
}

bool RecordingBackend::SetSwitch(UniqueId group, UniqueId switchState, GameObjectId object) {
  bool ok = EngineRuns() && ObjectKnown(object);
  if (ok) switches_[{object, group}] = switchState;
  return Record("SetSwitch",
                HexId(group) + ", " + HexId(switchState) + ", " + GameObjectName(object), ok);
}

bool RecordingBackend::SetRTPCValue(UniqueId parameter, float value, GameObjectId object,
                                    int changeMilliseconds, int curve,
                                    bool bypassInternalInterpolation) {
  // The one setter with an object argument that also takes the global object, which is never
  // registered.
  bool ok = EngineRuns() && (object == kGlobalGameObject || ObjectKnown(object));
  // The target value is stored at once. With a change over 500 ms, RTPCValue already returns the
  // final value; duration and curve appear only in the record.
  if (ok) rtpcs_[{object, parameter}] = value;
  return Record("SetRTPCValue",
                HexId(parameter) + ", " + Number(value) + ", " + GameObjectName(object) + ", " +
                    std::to_string(changeMilliseconds) + ", " + std::to_string(curve) + ", " +
                    Bool(bypassInternalInterpolation),
                ok);
}

bool RecordingBackend::SetPosition(GameObjectId object, const SoundTransform& transform) {
  bool ok = EngineRuns() && ObjectKnown(object);
  if (ok) positions_[object] = transform;
  return Record("SetPosition", GameObjectName(object) + ", " + Transform(transform), ok);
}

bool RecordingBackend::SetListenerPosition(const SoundTransform& transform, int listener) {
  bool ok = EngineRuns();
  if (ok) listeners_[listener] = transform;
  return Record("SetListenerPosition", Transform(transform) + ", " + std::to_string(listener), ok);
}

void RecordingBackend::StopAll(GameObjectId object) {
  bool ok = EngineRuns();
  if (ok) {
    std::erase_if(playing_, [&](const auto& entry) {
      // The global object stands for all objects here and empties the whole map.
      return object == kGlobalGameObject || entry.second == object;
    });
  }
  Record("StopAll", GameObjectName(object), ok);
}

void RecordingBackend::StopPlayingID(PlayingId playing) {
  bool ok = EngineRuns();
  // An id that is not playing is no error: nothing is erased and the call still counts as
  // succeeded while the engine runs.
  if (ok) playing_.erase(playing);
  Record("StopPlayingID", std::to_string(playing), ok);
}

bool RecordingBackend::RenderAudio(bool allowSyncRender) {
  bool ok = EngineRuns();
  // Counts accepted calls only, so RenderCount can be lower than the number of recorded
  // RenderAudio calls.
  if (ok) ++renders_;
  return Record("RenderAudio", Bool(allowSyncRender), ok);
}

}  // namespace vantorq::soundengine
