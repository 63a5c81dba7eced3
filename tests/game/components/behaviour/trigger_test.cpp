// Triggers: what each scope, way of going off and count sends to whom, with
// real sensor contacts and the real use chain (use button -> touched object ->
// use handler).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "errorchain.h"
#include "game/components/behaviour/triggercomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "input/mapping/gameactions.h"
#include "logcapture.h"
#include "testcore.h"

namespace vantorq {
namespace {

// What reaches one object, in arrival order: "+user" / "-user" for a
// TriggerEvent (entered or left, by whom), "name(data)" for a CustomUserEvent.
class Heard {
 public:
  explicit Heard(GameObject* object) {
    connections_.push_back(object->GetEventQueue().Connect(this, &Heard::OnTrigger));
    connections_.push_back(object->GetEventQueue().Connect(this, &Heard::OnCustom));
  }
  void OnTrigger(const TriggerEvent& event) {
    log.push_back(std::string(event.entered ? "+" : "-") +
                  (event.user != nullptr ? event.user->GetName() : "null"));
  }
  void OnCustom(const CustomUserEvent& event) {
    log.push_back(event.name + "(" + event.data + ")");
    if (onCustom) onCustom(event);
  }
  std::string Text() const {
    std::string text;
    for (const std::string& entry : log) text += (text.empty() ? "" : " ") + entry;
    return text;
  }
  std::vector<std::string> log;
  std::function<void(const CustomUserEvent&)> onCustom;

 private:
  std::vector<eventsystem::ScopedConnection> connections_;
};

PropertyMap TriggerProperties(const std::string& scope, const std::string& executeOn,
                              int maxExecutes, const std::string& targetName = "",
                              const std::string& targetType = "",
                              const std::string& allowedFixtures = "<>") {
  return {{"targetName", targetName},
          {"targetType", targetType},
          {"scope", scope},
          {"customUserEventEnter", "open_door"},
          {"customUserEventDataEnter", "in"},
          {"customUserEventLeave", "close_door"},
          {"customUserEventDataLeave", "out"},
          {"executeOn", executeOn},
          {"allowedFixtures", allowedFixtures},
          {"maxExecutes", std::to_string(maxExecutes)}};
}

// A level with a player body that can use what it touches, and doors and a
// lamp to be told: "door_a" in view, "door_b" far off (neither in view nor
// active), "door_c" always updated and without bounds (so never in the
// spatial grid); "lamp" in view. The doors and the lamp are of type "Gate".
class Triggers : public ::testing::Test {
 protected:
  Triggers() {
    core.LoadDefinitions(
        "[Gate] (layer=Mobs, updateGroup=InUpdateRange) @TestComponent\n"
        "[GateAlways] (layer=Mobs, updateGroup=Always)\n");
    PropertyMap body = test::fixtures::ActorBody({48.0f, 96.0f});
    body["gravityScale"] = "0";
    player = core.Spawn("player",
                        {{"@PhysicsBodyComponent", body},
                         {"@PhysicsContactHandler", {}},
                         {"@EnableObjectUseComponent", {}}},
                        kAway);
    doorA = Make("Gate", "door_a", {300.0f, 300.0f});
    doorB = Make("Gate", "door_b", {6000.0f, 6000.0f});
    doorC = Make("GateAlways", "door_c", {400.0f, 300.0f});
    lamp = Make("Gate", "lamp", {900.0f, 300.0f});
    core.Frame();  // the list places the objects: in view, active, always
  }

  GameObject* Make(const std::string& type, const std::string& name, glm::vec2 at) {
    EntityCreationData data;
    data.core = &core;
    data.type = type;
    data.name = name;
    data.position = at;
    GameObject* object = core.GetEntityFactory().CreateAndAddGameObject(data);
    core.GetGameObjectList().HandleObjectChanges();
    return object;
  }

  // A 128 x 128 sensor at (0, 0) with the trigger; a use handler before it
  // when it goes off on use.
  GameObject* Trigger(const PropertyMap& properties) {
    ObjectShape shape;
    shape.points = {{0.0f, 0.0f}, {0.0f, 128.0f}, {128.0f, 128.0f}, {128.0f, 0.0f}};
    PropertyMap sensor =
        test::fixtures::Body("PolygonBody", "b2_staticBody", test::fixtures::Box({128.0f, 128.0f}),
                             "TRIGGER", "ObjectSensor");
    sensor["asSensor"] = "true";
    std::vector<test::ComponentSpec> components = {{"@PhysicsBodyComponent", sensor},
                                                   {"@PhysicsContactHandler", {}}};
    if (properties.at("executeOn") == "Use") {
      components.push_back(
          {"@ObjectUseHandlerComponent", {{"holdDuration", "0"}, {"cooldown", "0"}}});
    }
    components.push_back({"@TriggerComponent", properties});
    GameObject* object =
        core.Spawn("trigger", components, {0.0f, 0.0f}, 0.0f, GameObjectUpdateGroup::Always, shape);
    component = object->GetComponent<TriggerComponent>();
    return object;
  }

  // The player's body moves at once; its contacts reach the trigger in the frame.
  void MovePlayer(glm::vec2 to) {
    SetObjecPositionEvent event;
    event.position = to;
    player->PostEvent(event);
    core.Frame();
  }
  void Action(GameAction action) {
    player->PostEvent(GameActionEvent(action));
    core.Frame();
  }
  // "enter", "leave", "press", "release" (the use button while touching).
  void Do(const std::string& stimulus) {
    if (stimulus == "enter") MovePlayer(kInside);
    if (stimulus == "leave") MovePlayer(kAway);
    if (stimulus == "press") Action(GameAction::USE_START);
    if (stimulus == "release") Action(GameAction::USE_STOP);
  }

  static constexpr glm::vec2 kInside{40.0f, 16.0f};
  static constexpr glm::vec2 kAway{-2000.0f, 0.0f};
  test::TestCore core;
  GameObject* player = nullptr;
  GameObject* doorA = nullptr;
  GameObject* doorB = nullptr;
  GameObject* doorC = nullptr;
  GameObject* lamp = nullptr;
  TriggerComponent* component = nullptr;
};

struct Row {
  const char* name;
  const char* scope;
  const char* executeOn;
  int maxExecutes;
  const char* targetName;
  const char* targetType;
  std::vector<std::string> stimuli;
  // What each object heard; objects not named heard nothing.
  std::map<std::string, std::string> heard;
};

class TriggerRows : public Triggers, public ::testing::WithParamInterface<Row> {};

const std::vector<std::string> kContactTwice = {"enter", "leave", "enter", "leave"};
// Use and press need the player in touch; the releases go with each press.
const std::vector<std::string> kThreeUses = {"enter",   "press", "release", "press",
                                             "release", "press", "release"};

TEST_P(TriggerRows, SendToTheTargetsOfItsScope) {
  const Row& row = GetParam();
  GameObject* trigger = Trigger(
      TriggerProperties(row.scope, row.executeOn, row.maxExecutes, row.targetName, row.targetType));
  std::map<std::string, Heard> heard;
  for (GameObject* object : {player, trigger, doorA, doorB, doorC, lamp}) {
    heard.emplace(object->GetName(), object);
  }
  for (const std::string& stimulus : row.stimuli) Do(stimulus);
  for (const auto& [name, log] : heard) {
    const auto expected = row.heard.find(name);
    EXPECT_EQ(log.Text(), expected == row.heard.end() ? "" : expected->second) << name;
  }
}

const std::string kEnterLeave = "+player open_door(in) -player close_door(out)";
const std::string kTwice = kEnterLeave + " " + kEnterLeave;

INSTANTIATE_TEST_SUITE_P(
    Scopes, TriggerRows,
    ::testing::Values(
        Row{"SelfOnContact",
            "Self",
            "Contact",
            -1,
            "door_a",
            "",
            kContactTwice,
            {{"trigger", kTwice}}},
        Row{"UserOnContact", "User", "Contact", -1, "", "", kContactTwice, {{"player", kTwice}}},
        // door_b is out of view; door_c is in view but never in the grid.
        Row{"VisibleByName",
            "Visible",
            "Contact",
            -1,
            "door_a",
            "",
            kContactTwice,
            {{"door_a", kTwice}}},
        Row{"VisibleByType",
            "Visible",
            "Contact",
            -1,
            "",
            "Gate",
            kContactTwice,
            {{"door_a", kTwice}, {"lamp", kTwice}}},
        // door_b is too far away to be active.
        Row{"ActiveByType",
            "Active",
            "Contact",
            -1,
            "",
            "Gate",
            kContactTwice,
            {{"door_a", kTwice}, {"lamp", kTwice}}},
        Row{"ActiveByName",
            "Active",
            "Contact",
            -1,
            "door_c",
            "",
            kContactTwice,
            {{"door_c", kTwice}}},
        Row{"GlobalByType",
            "Global",
            "Contact",
            -1,
            "",
            "Gate",
            kContactTwice,
            {{"door_a", kTwice}, {"door_b", kTwice}, {"lamp", kTwice}}},
        Row{"GlobalNameOrType",
            "Global",
            "Contact",
            -1,
            "door_c",
            "Gate",
            kContactTwice,
            {{"door_a", kTwice}, {"door_b", kTwice}, {"door_c", kTwice}, {"lamp", kTwice}}},
        // Always updated: the player, the trigger and door_c, not the doors in the grid.
        Row{"SystemUnfiltered",
            "System",
            "Contact",
            -1,
            "",
            "",
            kContactTwice,
            {{"player", kTwice}, {"trigger", kTwice}, {"door_c", kTwice}}},
        Row{"SystemByType", "System", "Contact", -1, "", "Gate", kContactTwice, {}},
        // An unknown scope is Self.
        Row{"UnknownScopeIsSelf",
            "global",
            "Contact",
            -1,
            "door_a",
            "",
            kContactTwice,
            {{"trigger", kTwice}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ExecuteModesAndCounts, TriggerRows,
    ::testing::Values(
        Row{"ContactNever", "Global", "Contact", 0, "door_a", "", kContactTwice, {}},
        Row{"ContactOnce",
            "Global",
            "Contact",
            1,
            "door_a",
            "",
            kContactTwice,
            {{"door_a", "+player open_door(in)"}}},
        Row{"ContactThrice",
            "Global",
            "Contact",
            3,
            "door_a",
            "",
            kContactTwice,
            {{"door_a", kEnterLeave + " +player open_door(in)"}}},
        // A use toggles: enter, leave, enter.
        Row{"UseForEver",
            "Global",
            "Use",
            -1,
            "door_a",
            "",
            kThreeUses,
            {{"door_a", kEnterLeave + " +player open_door(in)"}}},
        Row{"UseTwice", "Global", "Use", 2, "door_a", "", kThreeUses, {{"door_a", kEnterLeave}}},
        Row{"UseNever", "Global", "Use", 0, "door_a", "", kThreeUses, {}},
        Row{"PressedForEver",
            "User",
            "Pressed",
            -1,
            "",
            "",
            kThreeUses,
            {{"player", kEnterLeave + " +player open_door(in)"}}},
        Row{"PressedOnce",
            "User",
            "Pressed",
            1,
            "",
            "",
            kThreeUses,
            {{"player", "+player open_door(in)"}}},
        Row{"CustomNeverGoesOff",
            "Global",
            "Custom",
            -1,
            "door_a",
            "",
            {"enter", "press", "release", "leave"},
            {}},
        // An unknown way of going off is Contact.
        Row{"UnknownExecuteOnIsContact",
            "Global",
            "pressed",
            1,
            "door_a",
            "",
            kThreeUses,
            {{"door_a", "+player open_door(in)"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Triggers, BothEventNamesEmptySendTriggerEventsOnly) {
  PropertyMap properties = TriggerProperties("Global", "Contact", -1, "door_a");
  properties["customUserEventEnter"] = "";
  properties["customUserEventLeave"] = "";
  Trigger(properties);
  Heard door(doorA);
  for (const std::string& stimulus : kContactTwice) Do(stimulus);
  EXPECT_EQ(door.Text(), "+player -player +player -player");
}

// An execution sends its events and writes nothing to the log.
TEST_F(Triggers, ExecutionsWriteNoLogLine) {
  Trigger(TriggerProperties("Global", "Contact", -1, "door_a"));
  Heard door(doorA);
  test::LogCapture capture;
  for (const std::string& stimulus : kContactTwice) Do(stimulus);
  component->Execute(nullptr, true);
  EXPECT_EQ(door.Text(), kTwice + " +null open_door(in)");
  for (const test::CapturedRecord& record : capture.Records()) {
    EXPECT_EQ(record.file.find("triggercomponent"), std::string::npos) << record.message;
  }
}

TEST_F(Triggers, AFixtureNotAllowedNeitherExecutesNorChangesTheEnteredFlag) {
  Trigger(TriggerProperties("Global", "Contact", -1, "door_a", "", "<NPC, TRAP>"));
  Heard door(doorA);
  Do("enter");
  EXPECT_FALSE(component->entered);
  Do("leave");
  EXPECT_EQ(door.Text(), "");
  EXPECT_EQ(component->remaining, -1);

  core.Remove(core.GetGameObjectList().FindGameObjectByName("trigger"));
  core.Frame();
  Trigger(TriggerProperties("Global", "Contact", -1, "door_a", "", "<NPC, ACTOR>"));
  Heard again(doorA);
  Do("enter");
  EXPECT_TRUE(component->entered);
  EXPECT_EQ(again.Text(), "+player open_door(in)");
}

TEST_F(Triggers, ACountBelowZeroCountsOnAndNeverStops) {
  Trigger(TriggerProperties("Global", "Contact", -1, "door_a"));
  for (int i = 0; i < 5; ++i) {
    Do("enter");
    Do("leave");
  }
  EXPECT_EQ(component->remaining, -11);
  Heard door(doorA);
  Do("enter");
  EXPECT_EQ(door.Text(), "+player open_door(in)");
}

TEST_F(Triggers, AnExecutionWithoutTargetsUsesUpTheCountAllTheSame) {
  Trigger(TriggerProperties("Global", "Contact", 2, "nobody"));
  Heard door(doorA);
  Do("enter");
  EXPECT_EQ(component->remaining, 1);
  // A use whose user went has nobody to tell in the user's scope.
  component->scope = TriggerScope::User;
  component->Execute(nullptr, true);
  EXPECT_EQ(component->remaining, 0);
  component->scope = TriggerScope::Global;
  component->targetName = "door_a";
  component->Execute(player, true);
  EXPECT_EQ(door.Text(), "");
}

// A target's hearer sets the same trigger off again while the first execution
// is still telling the others: each execution tells every target once.
TEST_F(Triggers, AnExecutionSetOffByATargetLeavesTheRunningOneIntact) {
  Trigger(TriggerProperties("Global", "Contact", -1, "", "Gate"));
  Heard first(doorA), second(doorB), third(lamp);
  int nested = 0;
  first.onCustom = [&](const CustomUserEvent& event) {
    if (event.name == "open_door" && nested++ == 0) component->Execute(doorA, false);
  };
  Do("enter");
  for (const Heard* heard : {&first, &second, &third}) {
    const std::string& text = heard->Text();
    EXPECT_NE(text.find("+player open_door(in)"), std::string::npos) << text;
    EXPECT_NE(text.find("-door_a close_door(out)"), std::string::npos) << text;
    EXPECT_EQ(heard->log.size(), 4u) << text;
  }
}

TEST_F(Triggers, AUseTriggerNeedsAUseHandlerBeforeIt) {
  try {
    core.Spawn("lever", {{"@TriggerComponent", TriggerProperties("Self", "Use", 1)}});
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "'vantorq::TriggerComponent::TriggerComponent' requests component "
              "'ObjectUseHandlerComponent', either missing or components specified in wrong "
              "order");
  }
}

// The sensor area has no drawing of its own; its shape's box places it in the
// object list like a drawn object, and goes with the component.
TEST_F(Triggers, TheShapesBoxIsTheObjectsBounds) {
  ObjectShape shape;
  shape.points = {{-10.0f, 0.0f}, {0.0f, 200.0f}, {90.0f, 150.0f}};
  GameObject* area =
      core.Spawn("area", {{"@TriggerComponent", TriggerProperties("Self", "Custom", 1)}},
                 {1000.0f, 100.0f}, 0.0f, GameObjectUpdateGroup::InUpdateRange, shape);
  const AABB box = area->GetAABB();
  EXPECT_EQ(box.min, glm::vec2(990.0f, 100.0f));
  EXPECT_EQ(box.max, glm::vec2(1090.0f, 300.0f));
  EXPECT_FALSE(core.GetGameObjectList().IsInAlwaysUpdateList(area));
  area->RemoveComponent(area->GetComponent<TriggerComponent>());
  EXPECT_TRUE(area->GetAABB().IsEmpty());
}

}  // namespace
}  // namespace vantorq
