/*
 * Translates system events into events queued on the owning object, and tracks held actions on the
 * way. Held actions are tracked even while controls are disabled, so that OnEnableUserControls can
 * stop them and later resume those still held. Press times are measured on the component's own
 * clock, which moves only in Update.
 */
#include "game/mechanics/actor/userinputcomponent.h"

#include "coreinterface/coreinterface.h"
#include "game/gameobject/gameobject.h"
#include "input/mapping/gameactions.h"

namespace vantorq {

namespace {
struct ActionPair {
  HeldAction held;
  GameAction start;
  GameAction stop;
};

// PairOf uses the numeric value of a HeldAction as the index here, so the rows must stay in the
// order of that enumeration.
constexpr ActionPair kPairs[] = {
    {HeldAction::MoveLeft, GameAction::MOVE_LEFT_START, GameAction::MOVE_LEFT_STOP},
    {HeldAction::MoveRight, GameAction::MOVE_RIGHT_START, GameAction::MOVE_RIGHT_STOP},
    {HeldAction::Jump, GameAction::JUMP, GameAction::JUMP_STOP},
    {HeldAction::Down, GameAction::DOWN, GameAction::DOWN_STOP},
    {HeldAction::FirePrimary, GameAction::FIRE_PRIMARY_START, GameAction::FIRE_PRIMARY_STOP},
    {HeldAction::FireSecondary, GameAction::FIRE_SECONDARY_START, GameAction::FIRE_SECONDARY_STOP},
    {HeldAction::Use, GameAction::USE_START, GameAction::USE_STOP},
};

const ActionPair& PairOf(HeldAction held) { return kPairs[static_cast<std::size_t>(held)]; }
}  // namespace

UserInputComponent::UserInputComponent(const ComponentCreationData& data)
    : GameComponent<UserInputComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 0) {
  // Turned round into two maps, so that an incoming action code leads straight to its held action.
  for (const ActionPair& pair : kPairs) {
    startCodes.emplace(pair.start, pair.held);
    stopCodes.emplace(pair.stop, pair.held);
  }
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &UserInputComponent::OnEnableUserControls));
}

UserInputComponent::~UserInputComponent() = default;

void UserInputComponent::Update(float dt) {
  time += dt;
  keyboardState.now += dt;
  mouseState.now += dt;
}

void UserInputComponent::OnSystemEvent(SystemEvent& event) { HandleSystemEvent(event); }

void UserInputComponent::HandleSystemEvent(SystemEvent& event) {
  keyboardState.OnSystemEvent(event);
  mouseState.OnSystemEvent(event);
  if (event.Is(SystemEventType::GameActionInput)) {
    const auto action = static_cast<GameAction>(event.code);
    if (auto start = startCodes.find(action); start != startCodes.end()) {
      activeActions.insert(start->second);
      // A repeated start overwrites the time, so the elapsed time counts from the latest one.
      pressTimes[start->second] = time;
    }
    if (auto stop = stopCodes.find(action); stop != stopCodes.end()) {
      activeActions.erase(stop->second);
    }
    // Only the forwarding depends on the controls. An action released while they are off has
    // already left activeActions above and is not resumed.
    if (controlsEnabled) Queue_(action);
  } else if (event.Is(SystemEventType::Key) && event.KeyAction() != InputAction::Repeat) {
    gameObject->QueueEvent(RawKeyInput(event.key, event.keyAction));
  } else if (event.Is(SystemEventType::MouseButton)) {
    gameObject->QueueEvent(RawMouseInput(event.mouseButton, event.mouseAction));
  }
}

bool UserInputComponent::IsActionActive(HeldAction action) const {
  return activeActions.count(action) != 0;
}

float UserInputComponent::GetTimeSinceActionPressed(HeldAction action) const {
  auto it = pressTimes.find(action);
  // An action started at 2.0 reads 0.5 once the clock stands at 2.5, even if it was released in
  // between.
  return it == pressTimes.end() ? 0.0f : time - it->second;
}

void UserInputComponent::OnEnableUserControls(const EnableUserControls& event) {
  controlsEnabled = event.enable;
  if (event.enable) {
    // The owner resumes what the user still holds.
    for (HeldAction held : activeActions) Queue_(PairOf(held).start);
    return;
  }
  // The owner gets a stop for each held action, as if the user had let go. With MoveLeft held,
  // disabling queues MOVE_LEFT_STOP and enabling again queues MOVE_LEFT_START.
  for (HeldAction held : activeActions) Queue_(PairOf(held).stop);
  // Once forgotten, an action needs a fresh start event to count as held, even if the key never
  // came up.
  if (event.forgetHeldActions) activeActions.clear();
}

void UserInputComponent::Queue_(GameAction action) {
  gameObject->QueueEvent(GameActionEvent(action));
}

}  // namespace vantorq
