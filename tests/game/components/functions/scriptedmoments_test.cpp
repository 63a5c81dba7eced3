// Scripted moments: which steps of an activate action send what, to the
// global queue or to the player, which properties each step needs, and the
// ambient change.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "errorchain.h"
#include "game/components/functions/activateactioncomponent.h"
#include "game/events/cameraevents.h"
#include "game/events/guievents.h"
#include "game/events/sceneryevents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/world/worldinfo.h"
#include "graphics/scenegraph/camera.h"
#include "logcapture.h"
#include "shortnumber.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::EventRecorder;

// Every key at its no-action value, and none of the other properties.
PropertyMap AllOff() {
  // Each of these eleven keys switches one step, and the value for off depends on its kind: -1 for
  // numbers and the colour, none for tweens, a quoted empty string for names. The inner quotes are
  // part of the property text.
  return {{"ambientColor", "(-1, -1, -1)"},  {"shakeStrength", "-1"},
          {"flashDuration", "-1"},           {"zoomTweenFunction", "none"},
          {"fadeTweenEquation", "none"},     {"bgResourceId", "\"\""},
          {"cameraPushTargetName", "\"\""},  {"cameraPopFollowDelay", "-1"},
          {"parallaxActivateGroup", "\"\""}, {"showHud", "-1"},
          {"enableUserControls", "-1"}};
}

// Replaces switches and also adds the detail properties that AllOff leaves out, such as
// shakeDuration, so a test lists just what its step needs.
PropertyMap With(std::initializer_list<std::pair<const std::string, std::string>> set) {
  PropertyMap properties = AllOff();
  for (const auto& [key, value] : set) properties[key] = value;
  return properties;
}

// What the global queue delivered, as text in the order of delivery.
class GlobalLog {
 public:
  // One listener per event type, all appending to the same lines, so the order between different
  // types can be checked too. Tweens are written as their enum numbers; reordering that enum
  // changes the expected texts.
  GlobalLog() {
    Listen<SetAmbientLightEvent>([](const auto& e) {
      return "ambient " + Vec(e.color.r, e.color.g, e.color.b) + " " + Num(e.duration) + " " +
             std::to_string(static_cast<int>(e.tween));
    });
    Listen<ScreenShakeEvent>([](const auto& e) {
      return "shake " + Vec(e.position.x, e.position.y) + " " + Num(e.strength) + " " +
             Num(e.duration);
    });
    Listen<ScreenFlashEvent>([](const auto& e) {
      return "flash " + Num(e.duration) + " " + Vec(e.color.r, e.color.g, e.color.b, e.color.a);
    });
    Listen<SetCameraZoomEvent>([](const auto& e) {
      return "zoom " + Num(e.zoom) + " " + Num(e.duration) + " " +
             std::to_string(static_cast<int>(e.tween));
    });
    // A fade without a start colour is written as "from -", which keeps it apart from a fade whose
    // start colour was given.
    Listen<ScreenFadeEvent>([](const auto& e) {
      return "fade " + Vec(e.color.r, e.color.g, e.color.b, e.color.a) + " " + Num(e.duration) +
             " " + std::to_string(static_cast<int>(e.tween)) + " from " +
             (e.from ? Vec(e.from->r, e.from->g, e.from->b, e.from->a) : std::string("-"));
    });
    Listen<BgTransitionEvent>([](const auto& e) {
      return "bg " + e.resourceId + "/" + e.imageId + " " + Num(e.fadeDuration);
    });
    Listen<ActivateParallaxLayerGroupEvent>(
        [](const auto& e) { return "parallax " + e.groupName; });
    Listen<GuiShowHud>([](const auto& e) { return std::string("hud ") + (e.show ? "on" : "off"); });
    // No step is expected to send this globally. It is listened to so that a control change on the
    // wrong queue shows up as a line.
    Listen<EnableUserControls>(
        [](const auto&) { return std::string("controls on the global queue"); });
  }
  static std::string Num(float value) { return test::ShortNumber(value); }
  // The first value finds the text empty and gets the opening bracket, the later ones a comma: 320
  // and 64 become "(320, 64)".
  template <typename... T>
  static std::string Vec(T... values) {
    std::string text;
    ((text += (text.empty() ? "(" : ", ") + Num(values)), ...);
    return text + ")";
  }
  std::vector<std::string> lines;

 private:
  // Connect is given this, so a Formatter must stay at its address; that is why each one is made
  // on the heap. The format member comes before the connection so that it is set before events can
  // arrive and is destroyed after the connection.
  template <typename E>
  struct Formatter {
    explicit Formatter(std::function<void(const E&)> f)
        : format(std::move(f)),
          connection(eventsystem::GlobalEventQueue::Connect(this, &Formatter::On)) {}
    void On(const E& event) { format(event); }
    std::function<void(const E&)> format;
    eventsystem::ScopedConnection connection;
  };
  // E must be named by the caller, F is deduced. The stored lambda captures the GlobalLog, which
  // therefore must not be copied or moved while it listens.
  template <typename E, typename F>
  void Listen(F format) {
    recorders_.push_back(std::make_shared<Formatter<E>>(
        [this, format](const E& event) { lines.push_back(format(event)); }));
  }
  // Formatters of different event types share one list as void pointers; make_shared remembers the
  // real type, so each is still destroyed properly.
  std::vector<std::shared_ptr<void>> recorders_;
};

class ScriptedMoments : public ::testing::Test {
 protected:
  ScriptedMoments() { core.DispatchGlobalEvents(); }
  // The registry outlives the test, while the player belongs to core. The reset runs before core
  // is destroyed, so the next test starts without a player.
  ~ScriptedMoments() override { GlobalObjectRegistry::Get().player.Reset(); }

  // Actions find the player through the registry, not by its name, so spawning the object is not
  // enough: it must be watched as well.
  GameObject* Player() {
    GameObject* player = core.Spawn("player", {});
    GlobalObjectRegistry::Get().player.Watch(player);
    return player;
  }
  // The component acts while it is being spawned, so no frame is needed: on return its events are
  // queued or already with the player. The fixed position is the (320, 64) in the expected shake
  // lines.
  GameObject* Act(const PropertyMap& properties, const std::string& name = "moment") {
    return core.Spawn(name, {{"@ActivateActionComponent", properties}}, {320.0f, 64.0f});
  }
  // Returns what arrived since the last call. The clear is needed because a moved-from vector has
  // no guaranteed content.
  std::vector<std::string> Delivered() {
    core.DispatchGlobalEvents();
    std::vector<std::string> lines = std::move(log.lines);
    log.lines.clear();
    return lines;
  }

  test::TestCore core;
  // Declared after core, so its listeners are gone before core is torn down.
  GlobalLog log;
};

// AllOff holds no detail properties, so a step that read its details before checking its switch
// would throw here.
TEST_F(ScriptedMoments, EveryKeyOffSendsNothingAndNeedsNothingElse) {
  Player();
  EXPECT_NO_THROW(Act(AllOff()));
  EXPECT_TRUE(Delivered().empty());
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The delivered list is compared whole: an extra event fails the row as much as a
// missing one.
struct StepRow {
  const char* name;
  PropertyMap properties;
  std::vector<std::string> delivered;
};

// ScriptedMoments already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ActionSteps : public ScriptedMoments, public ::testing::WithParamInterface<StepRow> {};

TEST_P(ActionSteps, SendTheirEventOnTheGlobalQueue) {
  Player();
  Act(GetParam().properties);
  EXPECT_EQ(Delivered(), GetParam().delivered);
}

// The number at the end of an ambient or zoom line is the tween: linear 0, cubicOut 5,
// sinusoidalInOut 15. A fade drops its start colour only when all four channels are -1; with (-1,
// -1, -1, 0.5) the colour is passed on unchanged. For showHud, -1 is off, 0 hides and 5 shows. The
// last row lists showHud first and still gets it last, so the step order comes from the component,
// not from the properties.
INSTANTIATE_TEST_SUITE_P(
    Steps, ActionSteps,
    ::testing::Values(StepRow{"Ambient",
                              With({{"ambientColor", "(0.2, 0.2, 0.3)"},
                                    {"ambientFadeDration", "1.5"},
                                    {"ambientTweenFunction", "cubicOut"}}),
                              {"ambient (0.2, 0.2, 0.3) 1.5 5"}},
                      // Only all three at -1 switch the light change off.
                      StepRow{"AmbientWithOneChannelSet",
                              With({{"ambientColor", "(-1, -1, 0)"},
                                    {"ambientFadeDration", "0"},
                                    {"ambientTweenFunction", "linear"}}),
                              {"ambient (-1, -1, 0) 0 0"}},
                      StepRow{"ShakeAtTheObject",
                              With({{"shakeStrength", "8"}, {"shakeDuration", "0.25"}}),
                              {"shake (320, 64) 8 0.25"}},
                      StepRow{"FlashColourAsGiven",
                              With({{"flashDuration", "0.1"}, {"flashColor", "(1, 0.5, 0, 0.8)"}}),
                              {"flash 0.1 (1, 0.5, 0, 0.8)"}},
                      StepRow{"Zoom",
                              With({{"zoomTweenFunction", "sinusoidalInOut"},
                                    {"zoomFactor", "1.5"},
                                    {"zoomDuration", "2"}}),
                              {"zoom 1.5 2 15"}},
                      StepRow{"FadeFromWhereItStands",
                              With({{"fadeTweenEquation", "linear"},
                                    {"fadeFrom", "(-1, -1, -1, -1)"},
                                    {"fadeTo", "(0, 0, 0, 1)"},
                                    {"fadeDuration", "1"}}),
                              {"fade (0, 0, 0, 1) 1 0 from -"}},
                      StepRow{"FadeFromAColour",
                              With({{"fadeTweenEquation", "quadraticIn"},
                                    {"fadeFrom", "(-1, -1, -1, 0.5)"},
                                    {"fadeTo", "(0, 0, 0, 0)"},
                                    {"fadeDuration", "0.5"}}),
                              {"fade (0, 0, 0, 0) 0.5 1 from (-1, -1, -1, 0.5)"}},
                      StepRow{"Background",
                              With({{"bgResourceId", "\"backgrounds\""},
                                    {"bgImageId", "\"sky_factory\""},
                                    {"bgFadeDuration", "2"}}),
                              {"bg backgrounds/sky_factory 2"}},
                      StepRow{"ParallaxGroup",
                              With({{"parallaxActivateGroup", "\"factory\""}}),
                              {"parallax factory"}},
                      StepRow{"HideTheHud", With({{"showHud", "0"}}), {"hud off"}},
                      StepRow{"AnyOtherNumberShowsIt", With({{"showHud", "5"}}), {"hud on"}},
                      // In step order, all in the same later dispatch.
                      StepRow{"SeveralInOrder",
                              With({{"showHud", "1"},
                                    {"parallaxActivateGroup", "\"caverns\""},
                                    {"shakeStrength", "4"},
                                    {"shakeDuration", "1"}}),
                              {"shake (320, 64) 4 1", "parallax caverns", "hud on"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedMoments, TheCameraIsHandedToTheTargetAndBackThroughThePlayer) {
  GameObject* player = Player();
  GameObject* boss = core.Spawn("boss", {});
  // The recorders must be attached before the action is made, because the events reach the player
  // during the spawn.
  EventRecorder<PushCameraTargetEvent> pushes(player);
  EventRecorder<PopCameraTargetEvent> pops(player);
  // The delay's key is spelled cameraPuchFollowDelay, and the component reads it under that
  // spelling. A corrected key would count as a missing property.
  Act(With({{"cameraPushTargetName", "\"boss\""}, {"cameraPuchFollowDelay", "12"}}));
  // At once, before any dispatch of the global queue.
  ASSERT_EQ(pushes.events.size(), 1u);
  EXPECT_EQ(pushes.events[0].target, boss);
  EXPECT_EQ(pushes.events[0].followDelay, 12.0f);
  Act(With({{"cameraPopFollowDelay", "30"}}));
  ASSERT_EQ(pops.events.size(), 1u);
  EXPECT_EQ(pops.events[0].followDelay, 30.0f);

  // Without a player nothing is sent, and nothing fails.
  GlobalObjectRegistry::Get().player.Reset();
  // The boss still exists and all properties are given, so the missing player is the only reason
  // that the counts stay at 1.
  Act(With({{"cameraPushTargetName", "\"boss\""},
            {"cameraPuchFollowDelay", "12"},
            {"cameraPopFollowDelay", "30"}}));
  EXPECT_EQ(pushes.events.size(), 1u);
  EXPECT_EQ(pops.events.size(), 1u);
}

// With the camera that follows the player: a moment hands the view to the
// target, a later one gives it back.
TEST_F(ScriptedMoments, TheFollowingCameraGoesToThePushedTargetAndBack) {
  // The bounds hold both places where the view is expected to stand exactly, (1000, 700) and
  // (4000, 600).
  WorldInfo info;
  info.boundsLower = {0.0f, 0.0f};
  info.boundsUpper = {6000.0f, 1500.0f};
  core.SetWorldInfo(info);
  GameObject* player =
      core.Spawn("player",
                 {{"@FollowedByCamera",
                   {{"restrainView", "true"}, {"centerView", "true"}, {"followDelay", "1"}}}},
                 {1000.0f, 700.0f});
  // Push and pop go to the registered player's queue, so this must be the object that carries the
  // camera component.
  GlobalObjectRegistry::Get().player.Watch(player);
  core.Spawn("boss", {}, {4000.0f, 600.0f});
  auto view = [&] { return core.GetCamera().GetView().GetPosition(); };
  core.Frames(2);
  EXPECT_EQ(view(), glm::vec2(1000.0f, 700.0f));
  Act(With({{"cameraPushTargetName", "\"boss\""}, {"cameraPuchFollowDelay", "1"}}));
  core.Frames(3);
  EXPECT_EQ(view(), glm::vec2(4000.0f, 600.0f));
  // The pop names no target: the view returns to the player, which has not moved from (1000, 700).
  Act(With({{"cameraPopFollowDelay", "1"}}));
  core.Frames(3);
  EXPECT_EQ(view(), glm::vec2(1000.0f, 700.0f));
}

// A push target that is not there: a warning, and the steps after the push
// are left out.
TEST_F(ScriptedMoments, AMissingPushTargetEndsTheMomentAfterTheBackground) {
  GameObject* player = Player();
  // Pop and control events go to the player's own queue and would not show in Delivered, so they
  // need recorders of their own.
  EventRecorder<PopCameraTargetEvent> pops(player);
  EventRecorder<EnableUserControls> controls(player);
  test::LogCapture capture;
  Act(With({{"shakeStrength", "2"},
            {"shakeDuration", "1"},
            {"bgResourceId", "\"backgrounds\""},
            {"bgImageId", "\"sky\""},
            {"bgFadeDuration", "0"},
            {"cameraPushTargetName", "\"nobody\""},
            {"cameraPuchFollowDelay", "1"},
            {"cameraPopFollowDelay", "1"},
            {"parallaxActivateGroup", "\"a\""},
            {"showHud", "1"},
            {"enableUserControls", "1"}}));
  // Shake and background come before the push and are still delivered. Pop, parallax, HUD and
  // controls come after it and are dropped, although their properties are complete.
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"shake (320, 64) 2 1", "bg backgrounds/sky 0"}));
  EXPECT_TRUE(pops.events.empty());
  EXPECT_TRUE(controls.events.empty());
  EXPECT_EQ(capture.MessagesAtLevel(logging::kWarn),
            std::vector<std::string>{"invalid camera push target"});
}

// The push reads its delay before it looks for the target: without the
// delay a push to nobody fails on the missing property, with no warning.
TEST_F(ScriptedMoments, APushReadsItsDelayBeforeLookingForTheTarget) {
  Player();
  test::LogCapture capture;
  PropertyMap properties = With({{"cameraPushTargetName", "\"nobody\""}});
  const std::vector<std::string> chain = test::ErrorChainOf([&] { Act(properties); });
  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // thrown.
  ASSERT_FALSE(chain.empty());
  EXPECT_NE(chain.back().find("missing property for component"), std::string::npos) << chain.back();
  EXPECT_NE(chain.back().find("property: 'cameraPuchFollowDelay'"), std::string::npos)
      << chain.back();
  EXPECT_TRUE(capture.MessagesAtLevel(logging::kWarn).empty());
}

// The player's input hears control changes on the player's own queue.
TEST_F(ScriptedMoments, ControlsAreGivenAndTakenOnThePlayersQueue) {
  GameObject* player = Player();
  EventRecorder<EnableUserControls> controls(player);
  Act(With({{"enableUserControls", "0"}}));
  Act(With({{"enableUserControls", "1"}}));
  ASSERT_EQ(controls.events.size(), 2u);
  EXPECT_FALSE(controls.events[0].enable);
  EXPECT_TRUE(controls.events[1].enable);
  EXPECT_FALSE(controls.events[0].forgetHeldActions);
  // GlobalLog would have written a line for a control change on the global queue, so an empty list
  // shows that both went to the player alone.
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(ScriptedMoments, TwoMomentsOfOneFrameArriveInTheOrderMade) {
  Player();
  // Making a moment does not dispatch the queue, so both events wait there for the single dispatch
  // in Delivered.
  Act(With({{"parallaxActivateGroup", "\"first\""}}), "a");
  Act(With({{"parallaxActivateGroup", "\"second\""}}), "b");
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"parallax first", "parallax second"}));
}

TEST_F(ScriptedMoments, AMissingPropertyOfAStepThatIsOnFailsAfterTheStepsBefore) {
  Player();
  // The zoom lacks its zoomDuration. The parallax step is complete but comes after the zoom, so
  // the exception keeps it from being sent.
  PropertyMap properties = With({{"parallaxActivateGroup", "\"kept\""},
                                 {"zoomTweenFunction", "linear"},
                                 {"zoomFactor", "2"}});
  properties["shakeStrength"] = "3";
  properties["shakeDuration"] = "1";
  // Properties are read step by step, not checked up front, and an event already queued is not
  // taken back when a later step throws.
  EXPECT_THROW(Act(properties), RuntimeError);
  // The shake was queued before the zoom's duration was found missing.
  EXPECT_EQ(Delivered(), std::vector<std::string>{"shake (320, 64) 3 1"});
}

TEST_F(ScriptedMoments, AnAmbientChangeAsksOnceWhenMade) {
  GameObject* object = core.Spawn(
      "dusk",
      {{"@AmbientChangeComponent",
        {{"to", "(0.2, 0.2, 0.3)"}, {"easingDuration", "1.5"}, {"easingFunction", "linear"}}}});
  EXPECT_EQ(Delivered(), std::vector<std::string>{"ambient (0.2, 0.2, 0.3) 1.5 0"});
  core.Frames(10);
  EXPECT_TRUE(Delivered().empty());
  // Removing the object does not bring the old light back: no further event is sent.
  core.Remove(object);
  core.Frame();
  EXPECT_TRUE(Delivered().empty());
  // Here none is a tween like the others, sent as 22, and not a switch: the change is still asked
  // for, unlike a zoom or fade step set to none.
  core.Spawn("instant",
             {{"@AmbientChangeComponent",
               {{"to", "(1, 1, 1)"}, {"easingDuration", "0"}, {"easingFunction", "none"}}}});
  EXPECT_EQ(Delivered(), std::vector<std::string>{"ambient (1, 1, 1) 0 22"});
}

}  // namespace
}  // namespace vantorq
