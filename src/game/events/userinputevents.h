#pragma once
// What the user input component tells its object, and how others switch the
// user's controls off and on. The three input events are queued on the
// object's own queue and reach its listeners at the object's next dispatch.

#include <cstdint>

#include "eventsystem/eventqueue.h"
#include "input/mapping/gameactions.h"

namespace vantorq {

// The game actions that come in start/stop pairs, one index per pair.
enum class HeldAction : std::int32_t {
  MoveLeft = 0,
  MoveRight = 1,
  Jump = 2,
  Down = 3,
  FirePrimary = 4,
  FireSecondary = 5,
  Use = 6,
};

// One game action, passed on while controls are enabled.
struct GameActionEvent : eventsystem::Event<GameActionEvent, 1> {
  GameActionEvent() = default;
  explicit GameActionEvent(GameAction gameAction) : action(gameAction) {}
  GameAction action = GameAction::MOVE_LEFT_START;
};

// A key press (action 1) or release (0); repeats are not passed on.
struct RawKeyInput : eventsystem::Event<RawKeyInput, 1> {
  RawKeyInput() = default;
  RawKeyInput(std::int32_t keyCode, std::int32_t keyAction) : key(keyCode), action(keyAction) {}
  std::int32_t key = 0;
  std::int32_t action = 0;
};

// A mouse-button press (action 1) or release (0).
struct RawMouseInput : eventsystem::Event<RawMouseInput, 1> {
  RawMouseInput() = default;
  RawMouseInput(std::int32_t mouseButton, std::int32_t buttonAction)
      : button(mouseButton), action(buttonAction) {}
  std::int32_t button = 0;
  std::int32_t action = 0;
};

// Switches the user's controls of an object; with forgetHeldActions a disable
// also counts every held action as released.
struct EnableUserControls : eventsystem::Event<EnableUserControls> {
  EnableUserControls() = default;
  EnableUserControls(bool on, bool forget) : enable(on), forgetHeldActions(forget) {}
  bool enable = true;
  bool forgetHeldActions = false;
};

// Lets go of every action the player holds, its controls staying on: a shop or
// screen that keeps game actions from the player (their releases among them)
// calls it as it opens, so that no key let go inside it stays held once it is
// gone. Nothing without a player.
void LetGoOfHeldPlayerInputs();

}  // namespace vantorq
