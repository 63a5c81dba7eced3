// The level goal on an object, against the real game state with screens that
// write down the ids they are offered.

#include "game/components/system/gamegoalhandlercomponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/events/entitydiedevent.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "testscreens.h"

namespace vantorq {
namespace {

// Puts a goal handler on a robot in a core with a real game state. Events dispatched to the
// robot's queue come out as ids in the screens' log, which each case compares.
class GameGoal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game state has to exist before the menu can be pushed onto its action list.
    core.CreateGameState(screens.Make(false));
    // The menu alone: every id reaches it.
    screens.Make(false).pushMainMenu(core.GetGlobalGameState().GetActionList(),
                                     &core.GetGlobalGameState().GetSharedData());
    core.Frame();
    // Throws away whatever was logged during the set-up, so the first case starts with an empty
    // log.
    screens.Take();
    GameObjectCreationInfo info;
    info.core = &core;
    info.drawLayer = rendering::DrawLayer::Actor;
    auto object = std::make_unique<GameObject>("robot", "robot", info, 0);
    ComponentCreationData data = object->MakeComponentCreationData();
    object->AddComponent(std::make_unique<GameGoalHandlerComponent>(data));
    // The pointer is taken before the list becomes the owner; it stays usable only while the list
    // keeps the object.
    robot = object.get();
    core.GetGameObjectList().AddGameObject(std::move(object));
    core.GetGameObjectList().HandleObjectChanges();
  }

  test::TestScreens screens;  // outlives the screens that write to it
  test::GameStateTestCore core;
  GameObject* robot = nullptr;
};

// The cases share one robot and one game state, so a win still has to be offered after earlier
// deaths and wins. The name must match exactly, and the second argument plays no part: "win_event"
// placed there with an empty name offers nothing.
TEST_F(GameGoal, DeathLosesAndOnlyTheExactWinEventWins) {
  const struct {
    const char* what;
    std::function<void(eventsystem::EventQueue&)> send;
    // The ids in the order they are offered; an empty log means the event must be ignored.
    test::ScreenLog offered;
  } cases[] = {
      {"death", [](auto& q) { q.Dispatch(EntityDiedEvent{}); }, {"menu:PlayerDied"}},
      {"a win", [](auto& q) { q.Dispatch(GameWinEvent{}); }, {"menu:Win"}},
      {"\"win_event\"",
       [](auto& q) { q.Dispatch(CustomUserEvent("win_event", "x")); },
       {"menu:Win"}},
      {"two in a row",
       [](auto& q) {
         q.Dispatch(CustomUserEvent("win_event", ""));
         q.Dispatch(CustomUserEvent("win_event", ""));
       },
       {"menu:Win", "menu:Win"}},
      {"another letter case", [](auto& q) { q.Dispatch(CustomUserEvent("Win_event", "")); }, {}},
      {"more after the name", [](auto& q) { q.Dispatch(CustomUserEvent("win_event2", "")); }, {}},
      {"an empty name", [](auto& q) { q.Dispatch(CustomUserEvent("", "win_event")); }, {}},
      {"death and win in one frame, in their order",
       [](auto& q) {
         q.Dispatch(EntityDiedEvent{});
         q.Dispatch(GameWinEvent{});
       },
       {"menu:PlayerDied", "menu:Win"}},
  };
  for (const auto& c : cases) {
    // No frame runs between sending and taking, so the offers must be logged by the time Dispatch
    // returns.
    c.send(robot->GetEventQueue());
    EXPECT_EQ(screens.Take(), c.offered) << c.what;
  }
}

}  // namespace
}  // namespace vantorq
