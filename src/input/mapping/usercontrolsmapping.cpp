/*
 * Builds lookup tables from the control bindings in the configuration and runs the matching
 * executers when input events arrive. The constructor and Reload both go through RegisterActions,
 * which resolves each entry to its action numbers and hands the bound names to RegisterAction.
 * That stores a clone of the executer under every name it recognises, in the table for its device.
 * Transform later picks the table by event type, and Run executes what is stored for the code and
 * action.
 */
#include "input/mapping/usercontrolsmapping.h"

#include <optional>

#include "common/log/log.h"
#include "config/configloader.h"
#include "input/keynames.h"
#include "util/text/stringhelper.h"

namespace vantorq {

namespace {

constexpr const char* kScrollUp = "MOUSE_SCROLL_UP";
constexpr const char* kScrollDown = "MOUSE_SCROLL_DOWN";

// `menu` selects the executer class, so game and menu numbers are separate ranges: 0 is the press
// of game.controls.left and also the action of game.controls.menu.left. An empty `release` means
// that letting go of the key does nothing.
struct Binding {
  bool menu;
  std::int32_t press;
  std::optional<std::int32_t> release;
};

const std::unordered_map<std::string, Binding>& BindingTable() {
  static const std::unordered_map<std::string, Binding> table = [] {
    std::unordered_map<std::string, Binding> t = {
        {"game.controls.left", {false, 0, 1}},
        {"game.controls.right", {false, 2, 3}},
        {"game.controls.jump", {false, 4, 5}},
        {"game.controls.down", {false, 6, 7}},
        {"game.controls.primary", {false, 8, 9}},
        {"game.controls.secondary", {false, 10, 11}},
        {"game.controls.use", {false, 12, 13}},
        {"game.controls.next_slot", {false, 24, std::nullopt}},
        {"game.controls.prev_slot", {false, 25, std::nullopt}},
        {"game.controls.dash", {false, 26, std::nullopt}},
        {"game.controls.menu.left", {true, 0, std::nullopt}},
        {"game.controls.menu.right", {true, 1, std::nullopt}},
        {"game.controls.menu.up", {true, 2, std::nullopt}},
        {"game.controls.menu.down", {true, 3, std::nullopt}},
        {"game.controls.menu.back", {true, 4, std::nullopt}},
        {"game.controls.menu.select", {true, 5, std::nullopt}},
        {"game.controls.menu.decrease", {true, 6, std::nullopt}},
        {"game.controls.menu.increase", {true, 7, std::nullopt}},
        {"game.controls.menu.ingame", {true, 8, std::nullopt}},
        {"game.controls.menu.inventory", {true, 9, std::nullopt}},
        {"game.controls.menu.stats", {true, 10, std::nullopt}},
        {"game.controls.menu.archivements", {true, 11, std::nullopt}},
    };
    // The ten slots fill the numbers between `use` and `next_slot`: slot0 gets 14 and slot9 gets
    // 23. An action number added to the table by hand must stay clear of that span.
    for (int i = 0; i <= 9; ++i) {
      t.emplace("game.controls.slot" + std::to_string(i), Binding{false, 14 + i, std::nullopt});
    }
    return t;
  }();
  return table;
}

std::unique_ptr<ActionExecuterBase> MakeExecuter(SystemEventQueueInterface* queue, bool menu,
                                                 std::int32_t action) {
  if (menu) return std::make_unique<MenuActionExecuter>(queue, action);
  return std::make_unique<GameActionExecuter>(queue, action);
}

}  // namespace

// The bindings are read here once; later changes to the configuration take effect only after
// Reload.
UserControlsMapping::UserControlsMapping(SystemEventQueueInterface* queue) : queue_(queue) {
  RegisterActions();
}

// The tables must be emptied first because RegisterAction appends to the lists. Without that, a
// key that kept its binding would run its action twice per press after one reload, and removed
// bindings would stay active.
void UserControlsMapping::Reload() {
  keys_.clear();
  mouseButtons_.clear();
  joystickButtons_.clear();
  wheel_.clear();
  RegisterActions();
}

void UserControlsMapping::RegisterActions() {
  auto [begin, end] = config::GetValuesWithPrefix("game.controls.");
  for (auto it = begin; it != end; ++it) {
    const std::string& key = it->first;
    // The last segment only tells several entries for one action apart, so it is cut off before
    // the lookup: "game.controls.jump.x" is searched as "game.controls.jump". An entry without
    // such a segment is cut to "game.controls", which is not in the table, and is skipped with a
    // warning.
    const std::string id = key.substr(0, key.rfind('.'));
    const auto& table = BindingTable();
    auto binding = table.find(id);
    if (binding == table.end()) {
      VANTORQ_LOG_WARN("invalid binding id '" << key << "', searched as '" << id << "'");
      continue;
    }
    const std::string text = it->second.GetText();
    const Binding& b = binding->second;
    // The temporary executer lives until the call returns, which is enough because RegisterAction
    // keeps only clones.
    RegisterAction(text, InputAction::Press, *MakeExecuter(queue_, b.menu, b.press));
    if (b.release) {
      RegisterAction(text, InputAction::Release, *MakeExecuter(queue_, b.menu, *b.release));
    }
  }
}

void UserControlsMapping::RegisterAction(const std::string& text, InputAction action,
                                         const ActionExecuterBase& executer) {
  const auto inputAction = static_cast<std::int32_t>(action);
  // An unknown name is logged and skipped, and the other names in the same text are still bound. A
  // name is looked up as a key first, then as a mouse button, then as a gamepad button, and the
  // first match wins.
  for (const std::string& piece : Split(text, ",", false)) {
    const std::string name = Trim(piece);
    if (auto key = KeyNameMap().find(name); key != KeyNameMap().end()) {
      keys_[key->second][inputAction].push_back(executer.Clone());
    } else if (auto button = MouseButtonNameMap().find(name);
               button != MouseButtonNameMap().end()) {
      mouseButtons_[button->second][inputAction].push_back(executer.Clone());
    } else if (auto pad = GamePadButtonNameMap().find(name); pad != GamePadButtonNameMap().end()) {
      joystickButtons_[pad->second][inputAction].push_back(executer.Clone());
    } else if (name == kScrollUp || name == kScrollDown) {
      wheel_[name] = executer.Clone();
    } else {
      VANTORQ_LOG_WARN("invalid key, button, scroll or gamepad event for input mapping, input: '"
                       << name << "'");
    }
  }
}

void UserControlsMapping::Run(const InputTable& table, std::int32_t code, std::int32_t action) {
  auto byCode = table.find(code);
  if (byCode == table.end()) return;
  auto list = byCode->second.find(action);
  if (list == byCode->second.end()) return;
  // One press is one menu step: once a screen has taken one of its menu
  // actions, the others are not posted (Escape, bound to back and to the
  // in-game menu, must not close a shop and open the menu in one press).
  bool menuTaken = false;
  for (const auto& executer : list->second) {
    if (executer->IsMenuAction() && menuTaken) continue;
    // With back and in-game menu on one key, a back that returns true blocks the second, while a
    // back that returns false lets it have its try. Game actions in the same list run either way.
    if (executer->Execute() && executer->IsMenuAction()) menuTaken = true;
  }
}

void UserControlsMapping::Transform(SystemEvent& event) {
  switch (event.Type()) {
    case SystemEventType::Key:
      // RegisterActions binds only Press and Release, so holding a key down triggers its action
      // once.
      if (event.KeyAction() == InputAction::Repeat) return;
      Run(keys_, event.key, event.keyAction);
      break;
    case SystemEventType::MouseButton:
      Run(mouseButtons_, event.mouseButton, event.mouseAction);
      break;
    // The joystick id is not looked at, so a button acts the same on every joystick. The virtual
    // buttons posted by VirtualGamePadButtonMapping arrive here too, as ordinary button events.
    case SystemEventType::JoystickButton:
      Run(joystickButtons_, event.joystickButton, event.joystickButtonAction);
      break;
    case SystemEventType::Scroll: {
      auto it = wheel_.find(event.y > 0 ? kScrollUp : kScrollDown);
      if (it != wheel_.end()) it->second->Execute();
      break;
    }
    default:
      break;
  }
}

}  // namespace vantorq
