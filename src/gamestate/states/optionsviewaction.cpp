/*
 * Carries the user settings between the live configuration and the options page, and catches
 * single inputs for rebinding. BuildOptionsJson and ReadOptionsData walk the same kSettings table
 * in opposite directions, one making the page's JSON, the other a DataStore of entries to change;
 * bindings take their own path through BindingsOf and ReadBindings. Save merges that store only
 * once it has been read whole, then applies the merged values to telemetry, sound, cursors, screen
 * shake and input. Catching runs apart from this: a page message sets capturing_, and
 * OnSystemEvent clears it again.
 */
#include "gamestate/states/optionsviewaction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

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
#include "game/events/userinputevents.h"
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
// Sent to the page for a caught wheel step and accepted again by IsKnownInputName, so a caught
// step can be saved as a binding.
constexpr const char* kScrollUp = "MOUSE_SCROLL_UP";
constexpr const char* kScrollDown = "MOUSE_SCROLL_DOWN";
// The right stick's virtual pad buttons: caught as the menu button.
constexpr int kRightStickFirst = 104;
constexpr int kRightStickLast = 107;
constexpr int kPadMenuButton = 7;

// The kind decides the JSON type written, the type accepted back and the checks made on it; a new
// kind needs its case in both SettingToJson and SettingFromJson.
enum class Kind { Text, Flag, Volume, Gamma, Level, Cursor };

// The longest text a setting takes (a language or a cursor name), and the
// most inputs of one binding: the page offers no more, and more would grow
// the configuration file without bound.
constexpr std::size_t kMaxTextBytes = 32;
constexpr std::size_t kMaxInputsPerBinding = 8;

// Ties a page member to a configuration key: group "general.audio" with member "volume" is
// data.general.audio.volume on the page and "game.cvar.volume.master" in the configuration.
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

// The type is also the last part of a binding key, after the action; the name is just text sent to
// the page.
struct Device {
  const char* name;
  const char* type;
};
constexpr std::array kDevices = {Device{"Keyboard", "keyboard"}, Device{"Gamepad", "gamepad"}};

// Converts by kind so that the page gets real JSON booleans and numbers instead of their text. The
// two text kinds leave the switch and share the last return.
nlohmann::json SettingToJson(const Setting& setting) {
  const DataValue& value = config::GetValue(setting.key);
  switch (setting.kind) {
    case Kind::Flag:
      return value.as<bool>();
    case Kind::Volume:
    case Kind::Gamma:
      return value.as<float>();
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
  // The prefix is cut without a check, so the key must start with it. The search is for the last
  // dot, so "game.controls.move.left.gamepad" would give "move.left"; a key without a device part
  // gives an empty text, which BindingsOf skips.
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
    // A binding's inputs are stored as one text: "A, B" becomes the array ["A","B"]. ReadBindings
    // joins them with ", " again, so both must agree on the comma.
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

// The member at the group's path, or null when a step is missing or is no
// object: a value of the wrong type counts as absent.
const rapidjson::Value* AtPath(const rapidjson::Value& root, const std::string& group,
                               std::string_view member) {
  const rapidjson::Value* value = &root;
  // For "general.audio" the loop steps into "general", then into "audio", and the member is looked
  // up in the object reached.
  for (const std::string& name : SplitAtChar(group, '.', false)) {
    value = json::FindMemberValue(*value, name);
    if (value == nullptr) return nullptr;
  }
  return json::FindMemberValue(*value, member);
}

// What the setting is written as; nothing where the page sent no value of its
// type, so that the setting keeps its value. Throws where the value is one
// the configuration cannot take.
std::optional<DataValue> SettingFromJson(const Setting& setting, const rapidjson::Value* value) {
  // Names the setting by its path on the page. It throws every time, so the code after a call runs
  // only for a value that was accepted.
  const auto refuse = [&](const std::string& why) {
    VANTORQ_THROW("'" << setting.group << "." << setting.member << "' " << why);
  };
  switch (setting.kind) {
    case Kind::Flag:
      if (value == nullptr) return std::nullopt;
      return DataValue(value->IsTrue());
    case Kind::Volume:
    case Kind::Gamma: {
      if (value == nullptr || !value->IsNumber()) return std::nullopt;
      // Beyond a float's range there is no float to store, and the text of
      // an infinity would not read back.
      const double number = value->GetDouble();
      // Written as a negated test so that a NaN, for which the comparison is false, is refused
      // too. 1e39 is refused as well, since a float ends near 3.4e38, and casting it would be
      // undefined.
      if (!(std::fabs(number) <= std::numeric_limits<float>::max())) {
        refuse("is beyond a float's range");
      }
      return DataValue(static_cast<float>(number));
    }
    case Kind::Level:
      if (value == nullptr || !value->IsInt()) return std::nullopt;
      return DataValue(value->GetInt());
    case Kind::Text:
    case Kind::Cursor:
      break;
  }
  if (value == nullptr || !value->IsString()) return std::nullopt;
  std::string text(value->GetString(), value->GetStringLength());
  // Counts bytes, not letters: 32 bytes are accepted and 33 refused, and a letter outside ASCII
  // takes more than one byte in UTF-8.
  if (text.size() > kMaxTextBytes) {
    refuse(fmt::format("is longer than {} bytes ({})", kMaxTextBytes, text.size()));
  }
  // A name that is no cursor is read with the configuration's warning, which
  // writes the text as it is.
  if (setting.kind == Kind::Cursor && logging::EscapeOutsideText(text) != text) {
    refuse("holds characters that cannot go into the log: '" + logging::OutsideText(text) + "'");
  }
  return DataValue(std::move(text));
}

void ReadBindings(const rapidjson::Value& data, DataStore& store) {
  const rapidjson::Value* devices = AtPath(data, "controls", "input_devices");
  // No list: no bindings.
  if (devices == nullptr || !devices->IsArray()) return;
  for (const rapidjson::Value& device : devices->GetArray()) {
    const rapidjson::Value* type = json::FindMemberValue(device, "type");
    const rapidjson::Value* bindings = json::FindMemberValue(device, "bindings");
    // An entry without a usable type or bindings object is passed over in silence; one that is
    // well formed but names an unknown action or input refuses the whole save below.
    if (type == nullptr || !type->IsString() || bindings == nullptr || !bindings->IsObject()) {
      continue;
    }
    const std::string deviceType(type->GetString(), type->GetStringLength());
    for (const auto& binding : bindings->GetObject()) {
      if (!binding.value.IsArray()) continue;
      // Inputs that are not strings are dropped. An empty array and one holding "" differ: the
      // first leaves the binding alone, the second stores an empty text and so takes the action's
      // input away.
      std::vector<std::string> names;
      for (const rapidjson::Value& input : binding.value.GetArray()) {
        if (input.IsString()) names.emplace_back(input.GetString(), input.GetStringLength());
      }
      // No inputs: the action keeps its binding.
      if (names.empty()) continue;
      const std::string action(binding.name.GetString(), binding.name.GetStringLength());
      // Puts together the key that BindingsOf took apart: action "jump" of device "keyboard"
      // becomes "game.controls.jump.keyboard".
      const std::string key = std::string(kControlsPrefix) + action + "." + deviceType;
      // Only what the game binds: the page makes no settings of its own.
      if (!config::LiveConfig.Contains(key)) {
        VANTORQ_THROW("no binding '" << logging::OutsideText(key) << "'");
      }
      // The key has now been found in the live configuration, so the messages from here on write
      // it as it is; the input names still come straight from the page and go through OutsideText.
      if (names.size() > kMaxInputsPerBinding) {
        VANTORQ_THROW("binding '" << key << "' has more than " << kMaxInputsPerBinding
                                  << " inputs (" << names.size() << ")");
      }
      // The bindings' reader writes a name it does not know into the log as
      // it is.
      for (const std::string& name : names) {
        if (!IsKnownInputName(name)) {
          VANTORQ_THROW("binding '" << key << "': no key or button '" << logging::OutsideText(name)
                                    << "'");
        }
      }
      std::string text;
      for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
      // A key that comes twice in the page's data keeps the inputs read last.
      store[key] = DataValue(std::move(text));
    }
  }
}

}  // namespace

std::string BuildOptionsJson() {
  nlohmann::json data = nlohmann::json::object();
  for (const Setting& setting : kSettings) {
    // Walks down from the root; operator[] creates a missing object on the way, so settings of one
    // group land in the same object whichever comes first.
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

// Fills a store apart from the live configuration: when a value is refused, the exception discards
// the store and nothing of that save has taken effect. A setting without a usable value gets no
// entry, so the merge leaves it as it was.
DataStore ReadOptionsData(const rapidjson::Value& data) {
  DataStore store;
  for (const Setting& setting : kSettings) {
    if (auto value = SettingFromJson(setting, AtPath(data, setting.group, setting.member))) {
      store[setting.key] = std::move(*value);
    }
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
  // Only a running session has a world to slow down; opened from the main menu, the screen plays
  // no opening sound and leaves the time scale alone.
  if (GetGameState().IsSessionRunning()) {
    eventsystem::QueueGlobalEvent(WWisePlayEvent(kIngameMenuOpenSound));
    slowDown_.SetEnabled(true);
  }
  // Opened from the in-game menu, the options take the game actions, releases
  // among them, away from the robot.
  LetGoOfHeldPlayerInputs();
  ShowMenuView("OPTIONS");
  SendOptions();
}

// Builds the data anew at each activation, so the page starts from the values now in the live
// configuration, not from unsaved edits of an earlier visit.
void OptionsViewAction::SendOptions() {
  GuiInitOptions init;
  init.dataObject = BuildOptionsJson();
  init.inGame = GetGameState().IsSessionRunning();
  eventsystem::QueueGlobalEvent(init);
}

// The player's death and the end of the session close this screen and return false, so that the
// screens below get them too. Back is used up here, so one press does not close the screen
// underneath as well.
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
    // Nothing is sent back yet: the flag waits for OnSystemEvent to catch an input.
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
  // From here on values are read from the merged configuration, not from the saved store: a
  // setting the page left out has no entry in the store but still has its value here.
  config::LiveConfig.Merge(saved);

  const auto read = [](const char* key) -> const DataValue& { return config::GetValue(key); };
  // Runs at every accepted save, whether or not the flag has changed.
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
  // The shared copies serve other screens as well: the shops set menuCursor when they are
  // activated. The SetCursor call below shows the new one here at once.
  shared.ingameCursor = read("game.cvar.cursor.ingame").as<CursorID>();
  shared.menuCursor = read("game.cvar.cursor.menu").as<CursorID>();
  GetCore().GetCursorList().SetCursor(shared.menuCursor);

  // Either lookup may find nothing; the new intensity is then kept in the configuration alone.
  if (GameObject* shaker = GlobalObjectRegistry::GetSystemObject(kScreenShakeObject)) {
    if (auto* handler = shaker->GetComponent<ScreenShakeHandlerComponent>()) {
      handler->SetIntensity(read("game.cvar.screenshake_intensity").as<int>());
    }
  }
  // Must come after the merge, so that the reload finds the new bindings in the configuration.
  GetCore().GetSystemEventQueue().ReloadTransformers();
}

void OptionsViewAction::SendKey(std::string keyId, int keyCode) {
  GuiOptionsSendKey key;
  key.keyId = std::move(keyId);
  key.keyCode = keyCode;
  eventsystem::QueueGlobalEvent(key);
}

void OptionsViewAction::OnSystemEvent(SystemEvent& event) {
  // The menu filter sees every event first, whether or not an input is being caught.
  MenuScreenSystemEventFilter(event, GetCore(), *this);
  if (!capturing_) return;
  switch (event.Type()) {
    case SystemEventType::Key:
      // Only action 1, a press, is caught. A release returns here without clearing capturing_, so
      // the request stays open for the next press.
      if (event.keyAction != 1) return;
      SendKey(KeyToString(static_cast<Key>(event.key)), event.key);
      break;
    case SystemEventType::MouseButton:
      if (event.mouseAction != 1) return;
      SendKey(MouseButtonToString(event.mouseButton), event.mouseButton);
      break;
    case SystemEventType::Scroll:
      // The sign of y picks the name, and a fixed code goes with it: y = -2 sends
      // "MOUSE_SCROLL_DOWN" with -1.
      if (event.y > 0) SendKey(kScrollUp, 1);
      if (event.y < 0) SendKey(kScrollDown, -1);
      break;
    case SystemEventType::JoystickButton: {
      if (event.joystickButtonAction != 1) return;
      int button = event.joystickButton;
      // Replaced before the name and the code are taken, so that both agree: button 105 is sent as
      // 7 with the name of 7.
      if (button >= kRightStickFirst && button <= kRightStickLast) button = kPadMenuButton;
      SendKey(GamePadButtonToString(button), button);
      break;
    }
    default:
      return;
  }
  // One request catches one input. The event is stopped so that the press being bound does not
  // also act as ordinary input.
  capturing_ = false;
  event.stop = true;
}

}  // namespace vantorq
