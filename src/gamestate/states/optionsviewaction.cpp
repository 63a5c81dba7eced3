#include "gamestate/states/optionsviewaction.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include "common/log/log.h"
#include "common/log/outsidetext.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "eventsystem/eventqueue.h"
#include "game/components/graphics/screenhandlers.h"
#include "game/events/guievents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamestate/jsondatahelper.h"
#include "gamestate/menuinput.h"
#include "input/keynames.h"
#include "input/mapping/gameactions.h"
#include "sound/wwisesound.h"
#include "telemetry/telemetrycollector.h"
#include "util/datastore/datastore.h"
#include "util/datastore/enumtables.h"
#include "util/text/stringhelper.h"

namespace vantorq {

namespace {
using Id = GameStateActionId;

constexpr std::uint32_t kScreenShakeObject = 6;
constexpr std::string_view kControlsPrefix = "game.controls.";
constexpr const char* kScrollUp = "MOUSE_SCROLL_UP";
constexpr const char* kScrollDown = "MOUSE_SCROLL_DOWN";
// The right stick's virtual pad buttons: caught as the menu button.
constexpr int kRightStickFirst = 104;
constexpr int kRightStickLast = 107;
constexpr int kPadMenuButton = 7;

enum class Kind { Text, Flag, Volume, Gamma, Level, Cursor };

// What the settings may hold: the page offers no more than this, and a value
// beyond it could not be stored as its type or read back.
constexpr double kMinGamma = 0.5;
constexpr double kMaxGamma = 3.0;
constexpr int kMinShakeLevel = 0;
constexpr int kMaxShakeLevel = 2;
constexpr std::size_t kMaxLanguageBytes = 32;
constexpr std::size_t kMaxInputsPerBinding = 8;

struct Setting {
  const char* group;  // path of the object that holds the member
  const char* member;
  const char* key;
  Kind kind;
};

// The page's settings in the order they are written.
constexpr std::array kSettings = {
    Setting{"general.main", "language", "game.cvar.language", Kind::Text},
    Setting{"general.main", "allow_crashdump_reports", "game.cvar.allow_crashdumps", Kind::Flag},
    Setting{"general.main", "allow_telemetry_sends", "game.cvar.allow_telemetry", Kind::Flag},
    Setting{"general.main", "lock_cursor", "game.cvar.lock_cursor", Kind::Flag},
    Setting{"general.audio", "volume", "game.cvar.volume.master", Kind::Volume},
    Setting{"general.audio", "sfx_volume", "game.cvar.volume.sfx", Kind::Volume},
    Setting{"general.audio", "music_volume", "game.cvar.volume.music", Kind::Volume},
    Setting{"general.audio", "mute", "game.cvar.volume.mute", Kind::Flag},
    Setting{"video", "gamma", "game.cvar.gamma_correction", Kind::Gamma},
    // The page's name for it is spelt so.
    Setting{"video", "screnshake_intensity", "game.cvar.screenshake_intensity", Kind::Level},
    Setting{"video", "cursor_ingame", "game.cvar.cursor.ingame", Kind::Cursor},
    Setting{"video", "cursor_menu", "game.cvar.cursor.menu", Kind::Cursor},
};

struct Device {
  const char* name;
  const char* type;
};
constexpr std::array kDevices = {Device{"Keyboard", "keyboard"}, Device{"Gamepad", "gamepad"}};

// A float as its shortest text reads, so 0.8 reaches the page as 0.8.
double ShortestDouble(float value) {
  return std::isfinite(value) ? std::stod(fmt::format("{}", value)) : 0.0;
}

nlohmann::json SettingToJson(const Setting& setting) {
  const DataValue& value = config::GetValue(setting.key);
  switch (setting.kind) {
    case Kind::Flag:
      return value.as<bool>();
    case Kind::Volume:
    case Kind::Gamma:
      return ShortestDouble(value.as<float>());
    case Kind::Level:
      return value.as<int>();
    case Kind::Text:
    case Kind::Cursor:
      break;
  }
  return value.GetText();
}

// The action part of a binding key: without the prefix and the device.
std::string ActionOfKey(std::string_view key) {
  key.remove_prefix(kControlsPrefix.size());
  const auto dot = key.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(key.substr(0, dot));
}

nlohmann::json BindingsOf(std::string_view device) {
  nlohmann::json bindings = nlohmann::json::object();
  auto [begin, end] = config::GetValuesWithPrefix(kControlsPrefix);
  for (auto it = begin; it != end; ++it) {
    if (it->first.find(device) == std::string::npos) continue;
    const std::string action = ActionOfKey(it->first);
    if (action.empty()) continue;
    nlohmann::json names = nlohmann::json::array();
    for (const std::string& piece : Split(it->second.GetText(), ",", true)) {
      names.push_back(Trim(piece));
    }
    bindings[action] = std::move(names);
  }
  return bindings;
}

bool IsKnownInputName(const std::string& name) {
  // Empty: the action has no input of this device.
  return name.empty() || name == kScrollUp || name == kScrollDown || KeyNameMap().contains(name) ||
         MouseButtonNameMap().contains(name) || GamePadButtonNameMap().contains(name);
}

const rapidjson::Value& Member(const rapidjson::Value& object, const std::string& path,
                               std::string_view name) {
  if (!object.IsObject()) VANTORQ_THROW("'" << path << "' is no object");
  const rapidjson::Value* member = json::FindMemberValue(object, name);
  if (member == nullptr) {
    VANTORQ_THROW("member '" << path << (path.empty() ? "" : ".") << name << "' is missing");
  }
  return *member;
}

const rapidjson::Value& AtPath(const rapidjson::Value& root, const std::string& group,
                               std::string_view member) {
  const rapidjson::Value* value = &root;
  std::string path;
  for (const std::string& name : SplitAtChar(group, '.', false)) {
    value = &Member(*value, path, name);
    path += (path.empty() ? "" : ".") + name;
  }
  return Member(*value, path, member);
}

DataValue SettingFromJson(const Setting& setting, const rapidjson::Value& value) {
  const auto wrongType = [&](const char* expected) {
    VANTORQ_THROW("'" << setting.group << "." << setting.member << "' is no " << expected);
  };
  switch (setting.kind) {
    case Kind::Flag:
      if (!value.IsBool()) wrongType("boolean");
      return DataValue(value.GetBool());
    // Clamped as doubles: a number beyond a float's range has no float.
    case Kind::Volume:
      if (!value.IsNumber()) wrongType("number");
      return DataValue(static_cast<float>(std::clamp(value.GetDouble(), 0.0, 1.0)));
    case Kind::Gamma:
      if (!value.IsNumber()) wrongType("number");
      return DataValue(static_cast<float>(std::clamp(value.GetDouble(), kMinGamma, kMaxGamma)));
    case Kind::Level:
      if (!value.IsInt()) wrongType("integer");
      return DataValue(std::clamp(value.GetInt(), kMinShakeLevel, kMaxShakeLevel));
    case Kind::Text:
    case Kind::Cursor:
      break;
  }
  if (!value.IsString()) wrongType("string");
  std::string text(value.GetString(), value.GetStringLength());
  if (setting.kind == Kind::Cursor && !StringToCursorIDMap().contains(text)) {
    VANTORQ_THROW("'" << setting.group << "." << setting.member << "': no cursor '"
                      << logging::OutsideText(text) << "'");
  }
  if (setting.kind == Kind::Text && text.size() > kMaxLanguageBytes) {
    VANTORQ_THROW("'" << setting.group << "." << setting.member << "' is longer than "
                      << kMaxLanguageBytes << " bytes (" << text.size() << ")");
  }
  return DataValue(std::move(text));
}

void ReadBindings(const rapidjson::Value& data, DataStore& store) {
  const rapidjson::Value& devices = AtPath(data, "controls", "input_devices");
  if (!devices.IsArray()) VANTORQ_THROW("'controls.input_devices' is no array");
  for (const rapidjson::Value& device : devices.GetArray()) {
    const rapidjson::Value& type = Member(device, "controls.input_devices[]", "type");
    if (!type.IsString()) VANTORQ_THROW("a device's 'type' is no string");
    const std::string deviceType(type.GetString(), type.GetStringLength());
    if (deviceType != "keyboard" && deviceType != "gamepad") {
      VANTORQ_THROW("no input device '" << logging::OutsideText(deviceType) << "'");
    }
    const rapidjson::Value& bindings = Member(device, "controls.input_devices[]", "bindings");
    if (!bindings.IsObject()) VANTORQ_THROW("the " << deviceType << " bindings are no object");
    for (const auto& binding : bindings.GetObject()) {
      const std::string action(binding.name.GetString(), binding.name.GetStringLength());
      const std::string key = std::string(kControlsPrefix) + action + "." + deviceType;
      // Only what the game binds: the page makes no settings of its own.
      if (!config::LiveConfig.Contains(key)) {
        VANTORQ_THROW("no binding '" << logging::OutsideText(key) << "'");
      }
      if (!binding.value.IsArray()) VANTORQ_THROW("binding '" << key << "' is no array");
      if (binding.value.Size() > kMaxInputsPerBinding) {
        VANTORQ_THROW("binding '" << key << "' has more than " << kMaxInputsPerBinding
                                  << " inputs (" << binding.value.Size() << ")");
      }
      std::string text;
      bool any = false;
      for (const rapidjson::Value& input : binding.value.GetArray()) {
        if (!input.IsString()) VANTORQ_THROW("binding '" << key << "' holds a value of no string");
        const std::string name(input.GetString(), input.GetStringLength());
        if (!IsKnownInputName(name)) {
          VANTORQ_THROW("binding '" << key << "': no key or button '" << logging::OutsideText(name)
                                    << "'");
        }
        if (any) text += ", ";
        text += name;
        any = true;
      }
      // No inputs: the action keeps its binding.
      if (any) store[key] = DataValue(std::move(text));
    }
  }
}

}  // namespace

std::string BuildOptionsJson() {
  nlohmann::json data = nlohmann::json::object();
  for (const Setting& setting : kSettings) {
    nlohmann::json* object = &data;
    for (const std::string& name : SplitAtChar(setting.group, '.', false))
      object = &(*object)[name];
    (*object)[setting.member] = SettingToJson(setting);
  }
  nlohmann::json devices = nlohmann::json::array();
  for (const Device& device : kDevices) {
    devices.push_back({{"name", device.name},
                       {"id", device.type},
                       {"type", device.type},
                       {"bindings", BindingsOf(device.type)}});
  }
  data["controls"]["input_devices"] = std::move(devices);
  data["controls"]["selected"] = "keyboard";
  return data.dump();
}

DataStore ReadOptionsData(const rapidjson::Value& data) {
  DataStore store;
  for (const Setting& setting : kSettings) {
    store[setting.key] = SettingFromJson(setting, AtPath(data, setting.group, setting.member));
  }
  ReadBindings(data, store);
  return store;
}

OptionsViewAction::OptionsViewAction(GameStateList* owner, GameStateData* data)
    : SlowMotionScreen(owner, "OptionsViewAction", data, kMenuTimeScale) {
  VANTORQ_LOG_DEBUG("options view");
}

OptionsViewAction* OptionsViewAction::Create(GameStateList& list, GameStateData* data) {
  return PushNewScreen<OptionsViewAction>(list, data);
}

void OptionsViewAction::OnActivated() {
  if (GetGameState().IsSessionRunning()) {
    eventsystem::QueueGlobalEvent(WWisePlayEvent(kIngameMenuOpenSound));
    slowDown_.SetEnabled(true);
  }
  ShowMenuView("OPTIONS");
  SendOptions();
}

void OptionsViewAction::SendOptions() {
  GuiInitOptions init;
  init.dataObject = BuildOptionsJson();
  init.inGame = GetGameState().IsSessionRunning();
  eventsystem::QueueGlobalEvent(init);
}

bool OptionsViewAction::HandleGameAction(int id) {
  switch (static_cast<Id>(id)) {
    case Id::PlayerDied:
    case Id::LeaveSession:
      SetFinished();
      return false;
    case Id::Back:
      SetFinished();
      return true;
    default:
      return true;
  }
}

bool OptionsViewAction::HandleBrowserMessage(const std::string& id,
                                             const rapidjson::Document& doc) {
  if (id == "game.options.save") {
    const rapidjson::Value* data = json::FindMemberValue(doc, "data");
    if (data == nullptr) {
      GetGameState().WarnOfPage("[options] not saved: the message has no 'data'");
    } else {
      Save(*data);
    }
  } else if (id == "game.options.controls.request_key") {
    capturing_ = true;
  }
  return false;
}

void OptionsViewAction::Save(const rapidjson::Value& data) {
  DataStore saved;
  try {
    saved = ReadOptionsData(data);
  } catch (const RuntimeError& error) {
    GetGameState().WarnOfPage(std::string("[options] not saved: ") + error.what());
    return;
  }
  config::LiveConfig.Merge(saved);

  const auto read = [](const char* key) -> const DataValue& { return config::GetValue(key); };
  if (read("game.cvar.allow_telemetry").as<bool>()) {
    telemetry::TelemetryCollector::Get().Start_();
  } else {
    telemetry::TelemetryCollector::Get().Shutdown_();
  }
  WWiseSound& sound = GetCore().GetSound();
  sound.SetMasterVolume(read("game.cvar.volume.master").as<float>());
  sound.SetSfxVolume(read("game.cvar.volume.sfx").as<float>());
  sound.SetMusicVolume(read("game.cvar.volume.music").as<float>());
  sound.SetMute(read("game.cvar.volume.mute").as<bool>());

  GameStateData& shared = *GetSharedData();
  shared.ingameCursor = read("game.cvar.cursor.ingame").as<CursorID>();
  shared.menuCursor = read("game.cvar.cursor.menu").as<CursorID>();
  GetCore().GetCursorList().SetCursor(shared.menuCursor);

  if (GameObject* shaker = GlobalObjectRegistry::GetSystemObject(kScreenShakeObject)) {
    if (auto* handler = shaker->GetComponent<ScreenShakeHandlerComponent>()) {
      handler->SetIntensity(read("game.cvar.screenshake_intensity").as<int>());
    }
  }
  GetCore().GetSystemEventQueue().ReloadTransformers();
}

void OptionsViewAction::SendKey(std::string keyId, int keyCode) {
  GuiOptionsSendKey key;
  key.keyId = std::move(keyId);
  key.keyCode = keyCode;
  eventsystem::QueueGlobalEvent(key);
}

void OptionsViewAction::OnSystemEvent(SystemEvent& event) {
  MenuScreenSystemEventFilter(event, GetCore(), *this);
  if (!capturing_) return;
  switch (event.Type()) {
    case SystemEventType::Key:
      if (event.keyAction != 1) return;
      SendKey(KeyToString(static_cast<Key>(event.key)), event.key);
      break;
    case SystemEventType::MouseButton:
      if (event.mouseAction != 1) return;
      SendKey(MouseButtonToString(event.mouseButton), event.mouseButton);
      break;
    case SystemEventType::Scroll:
      if (event.y > 0) SendKey(kScrollUp, 1);
      if (event.y < 0) SendKey(kScrollDown, -1);
      break;
    case SystemEventType::JoystickButton: {
      if (event.joystickButtonAction != 1) return;
      int button = event.joystickButton;
      if (button >= kRightStickFirst && button <= kRightStickLast) button = kPadMenuButton;
      SendKey(GamePadButtonToString(button), button);
      break;
    }
    default:
      return;
  }
  capturing_ = false;
  event.stop = true;
}

}  // namespace vantorq
