// Teleports with the shipped teleporter skeleton ("teleport": 0.8 s, the
// "teleport" event at 0.5 s; "arrive": 0.6 s, the "controls" event at 0.4 s)
// and a player with a real body: when the player moves, when the controls go
// and come back, the flash, and the cases where nothing may happen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/log/log.h"
#include "game/components/functions/teleportcomponents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/spineevents.h"
#include "game/events/triggerevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "shippedskeleton.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::EventRecorder;
using test::GlobalEventRecorder;

constexpr glm::vec2 kStart{0.0f, 0.0f};
constexpr glm::vec2 kArrival{1000.0f, 300.0f};

PropertyMap Teleporter(const std::string& animation = "teleport",
                       const std::string& event = "teleport", const std::string& target = "ledge") {
  return {{"targetName", target},
          {"teleportAnimation", animation},
          {"teleportEvent", event},
          {"teleportUserAnimation", "\"\""},
          {"flashColor", "(255, 255, 255, 255)"},
          {"flashDuration", "0.25"}};
}

PropertyMap Target(const std::string& animation = "arrive", const std::string& event = "controls") {
  return {{"arriveAnimation", animation},
          {"teleportUserAnimation", "\"\""},
          {"reactivateControlsEvent", event}};
}

class Teleports : public ::testing::Test {
 protected:
  // Made before the recorders that listen to it.
  GameObject* SpawnPlayer() {
    core.AddWall({{-200.0f, -20.0f}, {200.0f, 0.0f}});
    core.AddWall({{800.0f, 280.0f}, {1200.0f, 300.0f}});
    GameObject* spawned = core.Spawn(
        "player",
        {{"@PhysicsBodyComponent", test::fixtures::ActorBody()}, {"@PhysicsContactHandler", {}}},
        kStart);
    GlobalObjectRegistry::Get().player.Watch(spawned);
    return spawned;
  }
  ~Teleports() override { GlobalObjectRegistry::Get().player.Reset(); }

  GameObject* Pad(const PropertyMap& teleporter) {
    return core.Spawn("pad",
                      {{"@SpineGraphicsComponent", test::fixtures::SpineGraphics("teleporter")},
                       {"@TeleportToTargetComponent", teleporter}},
                      {100.0f, 0.0f});
  }
  // The arrival: with the target component when given, a skeleton always.
  GameObject* Ledge(const PropertyMap* target) {
    std::vector<test::ComponentSpec> components = {
        {"@SpineGraphicsComponent", test::fixtures::SpineGraphics("teleporter")}};
    if (target != nullptr) components.emplace_back("@TeleportTargetComponent", *target);
    return core.Spawn("ledge", components, kArrival);
  }
  void Start(GameObject* pad, const std::string& name = "start_teleport") {
    core.GetGameObjectList().NotifyWorldBuild();
    pad->PostEvent(CustomUserEvent(name, ""));
  }
  // Frames up to the time (seconds since the start), the global queue after each.
  void RunTo(float seconds) {
    while (elapsed + test::TestCore::kFrameTime / 2 < seconds) {
      core.Frame();
      core.DispatchGlobalEvents();
      elapsed += test::TestCore::kFrameTime;
    }
  }
  bool Arrived() const {
    const glm::vec2 at = player->GetTransform()->GetWorldPosition();
    return std::abs(at.x - kArrival.x) < 1.0f && std::abs(at.y - kArrival.y) < 40.0f;
  }
  bool AtStart() const {
    return std::abs(player->GetTransform()->GetWorldPosition().x - kStart.x) < 1.0f;
  }
  // The controls' changes so far, "off" and "on" in order.
  std::string Controls() const {
    std::string text;
    for (const EnableUserControls& e : controls.events) {
      text += std::string(text.empty() ? "" : " ") + (e.enable ? "on" : "off");
      EXPECT_FALSE(e.forgetHeldActions);
    }
    return text;
  }

  test::TestCore core;
  test::ShippedSkeleton skeleton{core, "teleporter"};
  GameObject* player = SpawnPlayer();
  EventRecorder<EnableUserControls> controls{player};
  GlobalEventRecorder<ScreenFlashEvent> flashes;
  float elapsed = 0.0f;
};

TEST_F(Teleports, AWholeTeleportMovesAtTheEventAndGivesTheControlsBackAtTheArrivalsEvent) {
  GameObject* pad = Pad(Teleporter());
  const PropertyMap target = Target();
  GameObject* ledge = Ledge(&target);
  EventRecorder<TeleportCompletedEvent> completed(ledge);
  Start(pad);
  RunTo(0.1f);
  EXPECT_EQ(Controls(), "off");
  RunTo(0.45f);  // before the "teleport" event
  EXPECT_TRUE(AtStart());
  EXPECT_TRUE(flashes.events.empty());
  RunTo(0.6f);
  EXPECT_TRUE(Arrived()) << player->GetTransform()->GetWorldPosition().x;
  ASSERT_EQ(completed.events.size(), 1u);
  ASSERT_EQ(flashes.events.size(), 1u);
  EXPECT_FLOAT_EQ(flashes.events[0].duration, 0.25f);
  EXPECT_EQ(flashes.events[0].color, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(Controls(), "off");
  RunTo(0.8f);  // the arrival's "controls" event is 0.4 s after the move
  EXPECT_EQ(Controls(), "off");
  RunTo(1.1f);
  EXPECT_EQ(Controls(), "off on");
  RunTo(3.0f);  // the teleporter's own end and the arrival's end change nothing
  EXPECT_EQ(Controls(), "off on");
  EXPECT_EQ(flashes.events.size(), 1u);
  EXPECT_TRUE(Arrived());
}

// A completion without an object plays nothing and changes no controls; the
// user it replaces is forgotten (the reference reports the null object), so
// the arrival's event later gives nobody the controls back.
TEST_F(Teleports, ACompletionWithoutAnObjectForgetsTheUser) {
  GameObject* pad = Pad(Teleporter());
  const PropertyMap target = Target();
  GameObject* ledge = Ledge(&target);
  Start(pad);
  RunTo(0.6f);
  ASSERT_TRUE(Arrived());
  ASSERT_EQ(Controls(), "off");
  EventRecorder<PushAnimationEvent> pushed(ledge);
  test::LogCapture log;
  ledge->PostEvent(TeleportCompletedEvent{});
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"invalid GameObject (null) for SafeGameObjectPtr"});
  RunTo(1.5f);
  EXPECT_EQ(Controls(), "off");
  EXPECT_TRUE(pushed.events.empty());
}

// A teleporter's animation without the named event moves the player at its end.
TEST_F(Teleports, WithoutItsEventTheTeleporterMovesWhenItsAnimationEnds) {
  GameObject* pad = Pad(Teleporter("teleport", "no_such_event"));
  const PropertyMap target = Target();
  Ledge(&target);
  Start(pad);
  RunTo(0.75f);
  EXPECT_TRUE(AtStart());
  RunTo(0.9f);
  EXPECT_TRUE(Arrived());
}

// The teleporter's animations move nobody while no teleport waits.
TEST_F(Teleports, TheTeleportersAnimationAloneMovesNobody) {
  GameObject* pad = Pad(Teleporter());
  const PropertyMap target = Target();
  Ledge(&target);
  core.GetGameObjectList().NotifyWorldBuild();
  pad->PostEvent(PushAnimationEvent("teleport"));
  RunTo(1.5f);
  EXPECT_TRUE(AtStart());
  EXPECT_EQ(Controls(), "");
}

struct Row {
  const char* name;
  const char* eventName;  // sent to the teleporter
  const char* animation;  // the teleporter's
  const char* arrival;    // "target", "plain" (no target component), "none" (no object)
  const char* arriveAnimation;
  const char* reactivate;
  bool moved;  // by 0.1 s (at once) or by 1.5 s
  float by;
  const char* controls;  // by then
  bool warns;
};

class TeleportCases : public Teleports, public ::testing::WithParamInterface<Row> {};

TEST_P(TeleportCases, MoveAndControlsAsTheirPartsAllow) {
  const Row& row = GetParam();
  test::LogCapture log;
  GameObject* pad = Pad(Teleporter(row.animation));
  const PropertyMap target = Target(row.arriveAnimation, row.reactivate);
  if (std::string(row.arrival) == "target") Ledge(&target);
  if (std::string(row.arrival) == "plain") Ledge(nullptr);
  Start(pad, row.eventName);
  RunTo(row.by);
  EXPECT_EQ(Arrived(), row.moved);
  EXPECT_EQ(AtStart(), !row.moved);
  EXPECT_EQ(flashes.events.size(), row.moved ? 1u : 0u);
  EXPECT_EQ(Controls(), row.controls);
  EXPECT_EQ(log.AtLevel(logging::kWarn).empty(), !row.warns);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TeleportCases,
    ::testing::Values(
        // Without an animation to wait for the move is at once, controls kept.
        Row{"NoAnimationMovesAtOnce", "start_teleport", "\"\"", "target", "\"\"", "\"\"", true,
            0.1f, "on", false},
        // The arrival without the target component: moved, controls never taken.
        Row{"PlainArrivalKeepsTheControls", "start_teleport", "teleport", "plain", "arrive",
            "controls", true, 1.5f, "", false},
        // An arrival that waits for nothing gives the controls back at once.
        Row{"ArrivalWithoutAnimationGivesThemBackAtOnce", "start_teleport", "teleport", "target",
            "\"\"", "\"\"", true, 1.5f, "off on", false},
        // An animation the skeleton does not have is pushed (the skeleton
        // warns) and waited for all the same.
        Row{"MissingTeleporterAnimationIsWaitedFor", "start_teleport", "warp", "target", "arrive",
            "controls", false, 1.5f, "off", true},
        Row{"MissingArrivalAnimationIsWaitedFor", "start_teleport", "teleport", "target", "land",
            "controls", true, 1.5f, "off", true},
        // So is the empty one when the arrival names a reactivation event.
        Row{"EmptyArrivalAnimationWithAnEventIsWaitedFor", "start_teleport", "teleport", "target",
            "\"\"", "controls", true, 1.5f, "off", true},
        // Only the exact name starts it; no arrival object, nothing happens.
        Row{"TrailingBlank", "start_teleport ", "teleport", "target", "arrive", "controls", false,
            1.5f, "", false},
        Row{"LetterCase", "Start_Teleport", "teleport", "target", "arrive", "controls", false, 1.5f,
            "", false},
        Row{"NoArrivalObject", "start_teleport", "teleport", "none", "arrive", "controls", false,
            1.5f, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Objects without a skeleton have nothing that could end a wait: the
// teleporter moves at once, the arrival gives the controls back at once.
TEST_F(Teleports, WithoutASkeletonNothingIsWaitedFor) {
  test::LogCapture log;
  GameObject* pad =
      core.Spawn("pad", {{"@TeleportToTargetComponent", Teleporter()}}, {100.0f, 0.0f});
  core.Spawn("ledge", {{"@TeleportTargetComponent", Target()}}, kArrival);
  Start(pad);
  EXPECT_TRUE(Arrived());
  RunTo(0.1f);
  EXPECT_EQ(Controls(), "on");
  EXPECT_EQ(
      log.MessagesAtLevel(logging::kWarn),
      (std::vector<std::string>{
          "teleporter 'pad' has no skeleton to play 'teleport', teleporting at once",
          "teleport target 'ledge' has no skeleton to play 'arrive', controls back at once"}));
}

// The arrival object gone before the teleport: the teleporter does nothing.
TEST_F(Teleports, AnArrivalRemovedAfterTheBuildEndsTheTeleporter) {
  GameObject* pad = Pad(Teleporter());
  const PropertyMap target = Target();
  GameObject* ledge = Ledge(&target);
  core.GetGameObjectList().NotifyWorldBuild();
  core.Remove(ledge);
  RunTo(0.1f);
  pad->PostEvent(CustomUserEvent("start_teleport", ""));
  RunTo(1.5f);
  EXPECT_TRUE(AtStart());
  EXPECT_EQ(Controls(), "");
}

// Without a player alive nothing starts, and nothing fails.
TEST_F(Teleports, WithoutAPlayerNothingStarts) {
  GameObject* pad = Pad(Teleporter());
  const PropertyMap target = Target();
  Ledge(&target);
  GlobalObjectRegistry::Get().player.Reset();
  Start(pad);
  RunTo(1.5f);
  EXPECT_TRUE(flashes.events.empty());
  EXPECT_EQ(Controls(), "");
}

}  // namespace
}  // namespace vantorq
