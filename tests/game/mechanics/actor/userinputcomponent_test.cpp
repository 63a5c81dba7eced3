/*
 * Checks how UserInputComponent turns system events into events on its object's queue, and which
 * actions it regards as held. The fixture posts through the core's system queue, dispatches the
 * object's queue, and an InputRecorder writes down what arrives as text. Most of the behaviour is
 * covered by scripted rows of steps; separate tests cover several held actions at once, press
 * times, queued delivery and removal of the component. Switching the controls off stops held
 * actions, and switching them on again resumes those that were not forgotten or released.
 */
#include "game/mechanics/actor/userinputcomponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actortest.h"
#include "fakecore.h"
#include "game/gameobject/gameobject.h"
#include "input/mapping/gameactions.h"

namespace vantorq {
namespace {

// Hears the three input events on the object's queue, in delivery order.
struct InputRecorder {
  // One connection per event type, all writing to the same list, so lines shows the order across
  // the types. The queue holds this object's address, so the recorder has to stay where it is.
  explicit InputRecorder(eventsystem::EventQueue& queue) {
    connections.push_back(queue.Connect(this, &InputRecorder::OnAction));
    connections.push_back(queue.Connect(this, &InputRecorder::OnKey));
    connections.push_back(queue.Connect(this, &InputRecorder::OnMouse));
  }
  void OnAction(const GameActionEvent& e) {
    lines.push_back("action:" + std::to_string(static_cast<int>(e.action)));
  }
  void OnKey(const RawKeyInput& e) {
    lines.push_back("key:" + std::to_string(e.key) + ":" + std::to_string(e.action));
  }
  void OnMouse(const RawMouseInput& e) {
    lines.push_back("mouse:" + std::to_string(e.button) + ":" + std::to_string(e.action));
  }

  std::vector<std::string> lines;
  // Declared after lines so that the connections end first, while the list they write to still
  // exists.
  std::vector<eventsystem::ScopedConnection> connections;
};

class UserInputTest : public ::testing::Test {
 protected:
  // The component goes through the registry under its key, as in an entity definition. The
  // recorder comes last and has to be there before the first dispatch.
  UserInputTest() {
    object = test::MakePlayerObject(core);
    input = test::AddThroughRegistry<UserInputComponent>(*object, "@UserInputComponent", {});
    recorder = std::make_unique<InputRecorder>(object->GetEventQueue());
  }

  // Posts through the real system event queue, then lets the object dispatch.
  void Post(SystemEvent event) {
    // Reaches the component through its handler on the system queue. Both flags must still be
    // clear after the post, so that other handlers get the event too.
    core.GetSystemEventQueue().PostSystemEvent(event);
    EXPECT_FALSE(event.consumed);
    EXPECT_FALSE(event.stop);
    // The component queues what it sends on, so without this dispatch the recorder would still be
    // empty.
    object->GetEventQueue().DispatchQueuedEvents();
  }
  void Action(GameAction action) {
    SystemEvent event(SystemEventType::GameActionInput);
    event.code = static_cast<std::int32_t>(action);
    Post(event);
  }
  void Key(int key, int action) {
    SystemEvent event(SystemEventType::Key);
    event.key = key;
    event.keyAction = action;
    Post(event);
  }
  void Mouse(int button, int action) {
    SystemEvent event(SystemEventType::MouseButton);
    event.mouseButton = button;
    event.mouseAction = action;
    Post(event);
  }
  // Goes straight to the object's queue, not through the system queue, since enabling controls is
  // an event of the object. Forget decides whether held actions may resume on a later enable.
  void Controls(bool enable, bool forget) {
    object->PostEvent(EnableUserControls(enable, forget));
    object->GetEventQueue().DispatchQueuedEvents();
  }
  std::vector<HeldAction> Held() const {
    std::vector<HeldAction> held;
    // Walks the HeldAction values 0 to 6 in ascending order, so a row has to list its expected
    // held actions in that order. A new enumerator beyond 6 would go unseen until the bound is
    // raised.
    for (int i = 0; i <= 6; ++i) {
      if (input->IsActionActive(static_cast<HeldAction>(i)))
        held.push_back(static_cast<HeldAction>(i));
    }
    return held;
  }

  // Members end in reverse order: first the recorder's connections, then the object with its
  // component, and last the core, whose system queue the component's handler is on.
  test::FakeCore core;
  std::unique_ptr<GameObject> object;
  UserInputComponent* input = nullptr;
  std::unique_ptr<InputRecorder> recorder;
};

using G = GameAction;
using Lines = std::vector<std::string>;

// One script step: a game action, a key, a mouse button or a controls switch.
struct Step {
  // The kind decides what a and b mean: an action's number and nothing, a key or button with its
  // press state, or enable and forget as 0 or 1.
  enum Kind { kAction, kKey, kMouse, kControls } kind;
  int a = 0;
  int b = 0;
};
Step A(G action) { return {Step::kAction, static_cast<int>(action), 0}; }
Step K(int key, int action) { return {Step::kKey, key, action}; }
Step M(int button, int action) { return {Step::kMouse, button, action}; }
Step C(bool enable, bool forget) { return {Step::kControls, enable, forget}; }

// Expected lists the events in delivery order over the whole script; held is the state after the
// last step.
struct InputRow {
  std::string name;
  std::vector<Step> steps;
  Lines expected;
  std::vector<HeldAction> held;
};

void PrintTo(const InputRow& row, std::ostream* os) { *os << row.name; }

// WithParamInterface adds the row to the existing fixture, so each row starts with a fresh core,
// object and component.
class InputRows : public UserInputTest, public ::testing::WithParamInterface<InputRow> {};

TEST_P(InputRows, EventsOnTheObjectAndHeldActions) {
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
      case Step::kAction:
        Action(static_cast<G>(step.a));
        break;
      case Step::kKey:
        Key(step.a, step.b);
        break;
      case Step::kMouse:
        Mouse(step.a, step.b);
        break;
      case Step::kControls:
        Controls(step.a != 0, step.b != 0);
        break;
    }
  }
  EXPECT_EQ(recorder->lines, GetParam().expected);
  EXPECT_EQ(Held(), GetParam().held);
}

// Starts have even numbers and their stops the next odd one. Holding MOVE_LEFT gives 0; disabling
// without forget sends the stop, 1; enabling sends 0 again. A press while disabled is remembered
// and sent on enable, but a release while disabled removes the action, so DOWN gives 6 and 7 and
// nothing more. DASH is not held, so while disabled it is dropped for good, whereas keys and mouse
// buttons still pass.
INSTANTIATE_TEST_SUITE_P(
    Rows, InputRows,
    ::testing::Values(
        InputRow{"key_repeat_gives_nothing",
                 {K(65, 1), K(65, 2), K(65, 0)},
                 {"key:65:1", "key:65:0"},
                 {}},
        InputRow{"mouse_press_and_release", {M(1, 1), M(1, 0)}, {"mouse:1:1", "mouse:1:0"}, {}},
        InputRow{"dash_and_slots_pass_on_without_being_held",
                 {A(G::DASH), A(G::SLOT3), A(G::NEXT_SLOT)},
                 {"action:26", "action:17", "action:24"},
                 {}},
        InputRow{"stop_without_start_passes_on", {A(G::MOVE_RIGHT_STOP)}, {"action:3"}, {}},
        InputRow{"start_and_stop_pair",
                 {A(G::JUMP), A(G::FIRE_PRIMARY_START), A(G::JUMP_STOP)},
                 {"action:4", "action:8", "action:5"},
                 {HeldAction::FirePrimary}},
        InputRow{"disable_with_forget_stops_and_enable_resumes_nothing",
                 {A(G::MOVE_RIGHT_START), C(false, true), C(true, false)},
                 {"action:2", "action:3"},
                 {}},
        InputRow{"disable_without_forget_then_enable_resumes",
                 {A(G::MOVE_LEFT_START), C(false, false), C(true, false)},
                 {"action:0", "action:1", "action:0"},
                 {HeldAction::MoveLeft}},
        InputRow{"press_while_disabled_is_sent_on_enable",
                 {C(false, false), A(G::JUMP), C(true, false)},
                 {"action:4"},
                 {HeldAction::Jump}},
        InputRow{"release_while_disabled_is_not_resumed",
                 {A(G::DOWN), C(false, false), A(G::DOWN_STOP), C(true, false)},
                 {"action:6", "action:7"},
                 {}},
        InputRow{"raw_events_pass_while_disabled",
                 {C(false, true), K(32, 1), M(0, 1), A(G::DASH)},
                 {"key:32:1", "mouse:0:1"},
                 {}},
        InputRow{"double_start_keeps_one_entry",
                 {A(G::USE_START), A(G::USE_START), A(G::USE_STOP)},
                 {"action:12", "action:12", "action:13"},
                 {}}),
    [](const ::testing::TestParamInfo<InputRow>& info) { return info.param.name; });

TEST_F(UserInputTest, SeveralHeldActionsAreStoppedAndResumedEachOnce) {
  Action(G::MOVE_LEFT_START);
  Action(G::FIRE_SECONDARY_START);
  Action(G::USE_START);
  // Drops the three start events, so that the list holds just what the disable sends.
  recorder->lines.clear();
  Controls(false, false);
  Lines stops = recorder->lines;
  // Sorted before comparing, because the order among several stops is not part of the rule. The
  // sort is by text, so "action:1" comes before "action:11".
  std::sort(stops.begin(), stops.end());
  EXPECT_EQ(stops, (Lines{"action:1", "action:11", "action:13"}));
  recorder->lines.clear();
  Controls(true, false);
  Lines starts = recorder->lines;
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(starts, (Lines{"action:0", "action:10", "action:12"}));
}

// Times are differences on the component's own clock, which moves with Update. JUMP is pressed at
// 1.0 and read at 1.5, giving 0.5, although it was released at 1.25.
TEST_F(UserInputTest, TimeSincePressCountsFromTheLastStartHeldOrNot) {
  EXPECT_EQ(input->GetTimeSinceActionPressed(HeldAction::Jump), 0.0f);
  // Moves the clock off 0 first, so a result that was just the total time would be 1.5 and fail.
  input->Update(1.0f);
  Action(G::JUMP);
  input->Update(0.25f);
  Action(G::JUMP_STOP);
  input->Update(0.25f);
  EXPECT_FALSE(input->IsActionActive(HeldAction::Jump));
  EXPECT_FLOAT_EQ(input->GetTimeSinceActionPressed(HeldAction::Jump), 0.5f);
  // A second start moves the time; a disable with forget leaves it.
  Action(G::JUMP);
  // The second start came at 1.5 and the clock is now 1.625, so 0.125 is expected. MoveLeft was
  // not pressed and gives 0, not the clock's time.
  input->Update(0.125f);
  Controls(false, true);
  EXPECT_FLOAT_EQ(input->GetTimeSinceActionPressed(HeldAction::Jump), 0.125f);
  EXPECT_EQ(input->GetTimeSinceActionPressed(HeldAction::MoveLeft), 0.0f);
}

TEST_F(UserInputTest, EventsAreQueuedForTheObjectsNextDispatch) {
  SystemEvent event(SystemEventType::GameActionInput);
  event.code = static_cast<std::int32_t>(G::JUMP);
  // Posts directly instead of through Action(), which would dispatch at once and hide the delay
  // tested here. The held state changes during the post; the event itself waits for the object's
  // Update.
  core.GetSystemEventQueue().PostSystemEvent(event);
  EXPECT_TRUE(recorder->lines.empty());
  EXPECT_TRUE(input->IsActionActive(HeldAction::Jump)) << "held at once";
  object->Update(0.016f);
  EXPECT_EQ(recorder->lines, (Lines{"action:4"}));
}

// Posting does not advance the clock, so key and button both carry the 2.0 set by the one Update.
// The at() calls throw if no entry was stored, which also fails the test.
TEST_F(UserInputTest, KeyAndMouseStatesFollowTheComponentClock) {
  input->Update(2.0f);
  Key(87, 1);
  SystemEvent cursor(SystemEventType::CursorPos);
  cursor.x = 300;
  cursor.y = 40;
  Post(cursor);
  Mouse(0, 1);
  EXPECT_EQ(input->GetKeyboardInputState().keys.at(87).pressed, 1);
  EXPECT_EQ(input->GetKeyboardInputState().keys.at(87).pressTime, 2.0f);
  EXPECT_EQ(input->GetMouseInputState().buttons.at(0).pressTime, 2.0f);
  EXPECT_EQ(input->GetMouseInputState().cursor.x, 300.0f);
  EXPECT_EQ(input->GetMouseInputState().cursor.y, 40.0f);
}

TEST_F(UserInputTest, TheHandlerLeavesTheQueueWithTheComponent) {
  // Counted as a difference, so other handlers on the core's queue do not matter.
  const std::size_t handlers = core.GetSystemEventQueue().HandlerCount();
  // The component is destroyed by this call, so input must not be used afterwards. The posted JUMP
  // would reach freed memory if the handler had stayed.
  object->RemoveComponent(input);
  EXPECT_EQ(core.GetSystemEventQueue().HandlerCount(), handlers - 1);
  Action(G::JUMP);
  EXPECT_TRUE(recorder->lines.empty());
}

}  // namespace
}  // namespace vantorq
