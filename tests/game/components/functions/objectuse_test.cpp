// Using objects: the player's side passes the use action to what it touches;
// a use handler executes after its hold and reports the progress.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/components/functions/objectusecomponents.h"
#include "game/events/userinputevents.h"
#include "gameplaytest.h"
#include "input/mapping/gameactions.h"

namespace vantorq {
namespace {

using test::EventRecorder;

// What a used object hears, as "use+", "use-", "exec" and "progress <p>".
struct UseLog {
  explicit UseLog(GameObject* object) : uses(object), executions(object), progress(object) {}
  std::vector<std::string> Take() {
    std::vector<std::string> all;
    // Events of one kind keep their order; the tests check one kind at a time
    // where the order between kinds matters.
    for (const auto& e : uses.events) all.push_back(e.pressed ? "use+" : "use-");
    for (const auto& e : executions.events) {
      all.push_back(std::string("exec") + (e.user != nullptr ? "" : " null"));
    }
    for (const auto& e : progress.events) all.push_back("progress " + std::to_string(e.progress));
    uses.events.clear();
    executions.events.clear();
    progress.events.clear();
    return all;
  }
  EventRecorder<UseObjectEvent> uses;
  EventRecorder<ExecuteObjectUseEvent> executions;
  EventRecorder<UseProgressEvent> progress;
};

class ObjectUse : public ::testing::Test {
 protected:
  ObjectUse() { user = core.Spawn("user", {{"@EnableObjectUseComponent", {}}}); }
  GameObject* Usable(const std::string& name, const char* holdDuration) {
    if (holdDuration == nullptr) return core.Spawn(name, {});
    return core.Spawn(name, {{"@ObjectUseHandlerComponent",
                              {{"holdDuration", holdDuration}, {"cooldown", "0"}}}});
  }
  void Touch(GameObject* object, bool begin = true) {
    if (begin) {
      BeginContactEvent event;
      event.otherObject = ContactObject(object);
      event.otherFixture = FixtureID::CHEST;
      user->PostEvent(event);
    } else {
      EndContactEvent event;
      event.otherObject = ContactObject(object);
      user->PostEvent(event);
    }
  }
  void Press(bool down) {
    user->PostEvent(GameActionEvent(down ? GameAction::USE_START : GameAction::USE_STOP));
  }
  void Run(float seconds, float dt = 0.25f) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) core.Frame(dt);
  }

  test::TestCore core;
  GameObject* user = nullptr;
};

TEST_F(ObjectUse, AnObjectWithoutHandlerIsUsedOnThePress) {
  GameObject* chest = Usable("chest", nullptr);
  UseLog log(chest);
  Touch(chest);
  Press(true);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"use+", "exec"}));
  EXPECT_EQ(log.executions.events.size(), 0u);
  Press(false);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"use-"}));
}

TEST_F(ObjectUse, AHoldExecutesOnceWithTheUserAndReportsItsProgress) {
  GameObject* lever = Usable("lever", "2");
  UseLog log(lever);
  Touch(lever);
  Press(true);
  Run(1.0f);  // half way
  Press(false);
  Run(0.5f);  // falls back at the same rate
  Press(true);
  Run(1.5f);  // resumes from 0.25 of the hold
  const std::vector<std::string> expected = {"use+",
                                             "use-",
                                             "use+",
                                             "exec",
                                             "progress 0.125000",
                                             "progress 0.250000",
                                             "progress 0.375000",
                                             "progress 0.500000",
                                             "progress 0.375000",
                                             "progress 0.250000",
                                             "progress 0.375000",
                                             "progress 0.500000",
                                             "progress 0.625000",
                                             "progress 0.750000",
                                             "progress 0.875000",
                                             "progress 1.000000",
                                             "progress 0.000000"};
  ASSERT_EQ(log.executions.events.size(), 1u);
  EXPECT_EQ(log.executions.events[0].user, user);
  EXPECT_EQ(log.Take(), expected);
  Run(1.0f);  // the button is taken as released after the execution
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(ObjectUse, WithoutAHoldThePressAloneExecutesOnce) {
  for (const char* hold : {"0", "-1"}) {
    GameObject* door = Usable(std::string("door") + hold, hold);
    UseLog log(door);
    Touch(door);
    Press(true);
    Run(2.0f);
    Press(false);
    Run(1.0f);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"use+", "use-", "exec"})) << hold;
    Touch(door, false);
  }
}

TEST_F(ObjectUse, AnUnusableObjectStopsItsHoldAtOnce) {
  GameObject* lever = Usable("lever", "1");
  UseLog log(lever);
  Touch(lever);
  Press(true);
  Run(0.5f);
  lever->PostEvent(SetObjectUsableState(false));
  log.Take();
  Run(2.0f);
  EXPECT_TRUE(log.Take().empty());
  lever->PostEvent(SetObjectUsableState(true));
  Run(1.0f);  // still held: the hold starts again from 0, without a user
  ASSERT_EQ(log.executions.events.size(), 1u);
  EXPECT_EQ(log.executions.events[0].user, nullptr);
}

// The user of a hold is watched: one that is gone before the hold completes
// leaves the execution without a user rather than with a freed object.
TEST_F(ObjectUse, AUserGoneDuringAHoldLeavesTheExecutionWithoutAUser) {
  GameObject* lever = Usable("lever", "1");
  UseLog log(lever);
  Touch(lever);
  Press(true);
  Run(0.5f);
  core.Remove(user);
  user = nullptr;
  Run(1.0f);  // the button was never released
  ASSERT_EQ(log.executions.events.size(), 1u);
  EXPECT_EQ(log.executions.events[0].user, nullptr);
}

TEST_F(ObjectUse, TouchedObjectsAreUsedInTouchOrderAndOnceEach) {
  GameObject* first = Usable("first", nullptr);
  GameObject* second = Usable("second", nullptr);
  std::vector<std::string> order;
  struct Order {
    Order(GameObject* o, std::vector<std::string>& out) : object(o), log(out) {
      connection = o->GetEventQueue().Connect(this, &Order::On);
    }
    void On(const ExecuteObjectUseEvent&) { log.push_back(object->GetName()); }
    GameObject* object;
    std::vector<std::string>& log;
    eventsystem::ScopedConnection connection;
  } a(first, order), b(second, order);
  Touch(second);
  Touch(first);
  Touch(first);  // a second fixture of the same object
  Press(true);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
  // Leaving by one fixture keeps the other touching.
  Touch(first, false);
  Press(false);
  Press(true);
  EXPECT_EQ(order.size(), 4u);
}

TEST_F(ObjectUse, WalkingAwayWhileHoldingReleasesAndADestroyedObjectLeavesSilently) {
  GameObject* lever = Usable("lever", "2");
  UseLog log(lever);
  Touch(lever);
  Press(true);
  Touch(lever, false);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"use+", "use-"}));
  GameObject* crate = Usable("crate", nullptr);
  Touch(crate);
  auto* use = user->GetComponent<EnableObjectUseComponent>();
  ASSERT_EQ(use->touched.size(), 1u);
  core.Remove(crate);
  core.Frame();
  EXPECT_TRUE(use->touched.empty());
  Press(false);
  Press(true);  // nothing left to reach
}

// The shipped usables and robot on a floor: a robot standing beside one, its
// body up to half a tile clear of the drawing, can use it; one a tile and a
// half away cannot.
class ShippedUse : public test::Gameplay {};

TEST_F(ShippedUse, TheRobotStandingBesideAnObjectCanUseIt) {
  struct Usable {
    const char* type;
    float drawnHalfWidth;  // its widest image
  } usables[] = {
      {"Merchant", 48.0f}, {"UpgradeMerchant", 36.0f}, {"Chest", 24.0f}, {"OneArmBandit", 28.0f}};
  struct Place {
    float gap;  // between the robot's body and the drawing
    bool reaches;
  } places[] = {{2.0f, true}, {28.0f, true}, {96.0f, false}};
  constexpr float kRobotHalfWidth = 24.0f;
  for (const Usable& u : usables) {
    for (const float side : {-1.0f, 1.0f}) {
      for (const Place& p : places) {
        SCOPED_TRACE(testing::Message() << u.type << " side " << side << " gap " << p.gap);
        GameObject* usable = Create(u.type, {0.0f, 0.0f});
        ASSERT_NE(usable, nullptr);
        GameObject* robot = Robot({side * (u.drawnHalfWidth + kRobotHalfWidth + p.gap), 0.0f});
        ASSERT_NE(robot, nullptr);
        core.Frames(5);
        const auto& touched = robot->GetComponent<EnableObjectUseComponent>()->touched;
        const bool reaches = std::any_of(touched.begin(), touched.end(),
                                         [usable](const auto& t) { return t.object == usable; });
        EXPECT_EQ(reaches, p.reaches);
        core.Remove(usable);
        core.Remove(robot);
        core.Frame();
      }
    }
  }
}

}  // namespace
}  // namespace vantorq
