#pragma once
// The player's ear for the user: turns the window's system events into events
// on its own object (game actions while controls are enabled, raw key and
// mouse-button events always) and remembers which paired actions are held and
// when each was last started. Main thread only.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "game/events/userinputevents.h"
#include "game/gameobject/component.h"
#include "input/mapping/inputstate.h"
#include "input/systemeventqueue.h"

namespace vantorq {

class UserInputComponent : public GameComponent<UserInputComponent>, public SystemEventHandler {
 public:
  explicit UserInputComponent(const ComponentCreationData& data);
  ~UserInputComponent() override;

  // Advances the component's clock and the key and mouse states' clocks.
  void Update(float dt) override;
  // Never consumes or stops the event.
  void OnSystemEvent(SystemEvent& event) override;
  void HandleSystemEvent(SystemEvent& event);

  bool IsActionActive(HeldAction action) const;
  // Seconds since the action's last start, held or not; 0 if never started.
  float GetTimeSinceActionPressed(HeldAction action) const;
  void OnEnableUserControls(const EnableUserControls& event);

  const MouseInputState& GetMouseInputState() const { return mouseState; }
  const KeyboardInputState& GetKeyboardInputState() const { return keyboardState; }
  bool AreControlsEnabled() const { return controlsEnabled; }

 private:
  void Queue_(GameAction action);

  std::unordered_set<HeldAction> activeActions;
  std::unordered_map<HeldAction, float> pressTimes;  // component time of the last start
  std::unordered_map<GameAction, HeldAction> startCodes;
  std::unordered_map<GameAction, HeldAction> stopCodes;
  KeyboardInputState keyboardState;
  MouseInputState mouseState;
  float time = 0.0f;  // seconds
  bool controlsEnabled = true;
};

}  // namespace vantorq
