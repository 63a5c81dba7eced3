// The boss health bars on the headless game: what the handler tells the HUD
// and the music for the bars' reports, as the main loop delivers them.

#include "game/components/system/globalhealthbarhandlercomponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "game/events/guievents.h"
#include "game/events/soundevents.h"
#include "logcapture.h"
#include "shortnumber.h"
#include "sound/engine/soundengine.h"
#include "testcore.h"

namespace vantorq {
namespace {

using Lines = std::vector<std::string>;

using test::ShortNumber;

std::string State(const std::string& name) {
  return "state " + std::to_string(name.empty()
                                       ? GlobalHealthbarHandlerComponent::kDefaultSoundState
                                       : soundengine::GetIDFromString(name));
}

// What reaches the HUD and the music, as text in the order of delivery.
class HudLog {
 public:
  HudLog()
      : show_(eventsystem::GlobalEventQueue::Connect(this, &HudLog::OnShow)),
        hp_(eventsystem::GlobalEventQueue::Connect(this, &HudLog::OnHp)),
        state_(eventsystem::GlobalEventQueue::Connect(this, &HudLog::OnState)) {}
  void OnShow(const GuiBossShow& e) {
    std::string effects;
    for (const std::string& id : e.effectIds) effects += (effects.empty() ? "" : ",") + id;
    lines.push_back("show " + e.uuid + " " + e.bossId + " [" + effects + "] " +
                    (e.show ? "on" : "off"));
  }
  void OnHp(const GuiBossHpChange& e) {
    lines.push_back("hp " + e.uuid + " " + ShortNumber(e.hitpoints) + "/" +
                    ShortNumber(e.maxHitpoints));
  }
  void OnState(const WWiseSetState& e) {
    EXPECT_EQ(e.stateGroupId, GlobalHealthbarHandlerComponent::kSoundStateGroup);
    lines.push_back("state " + std::to_string(e.stateId));
  }
  Lines lines;

 private:
  eventsystem::ScopedConnection show_, hp_, state_;
};

class HealthbarHandler : public ::testing::Test {
 protected:
  HealthbarHandler() {
    core.DispatchGlobalEvents();
    core.Spawn("<global_healthbar_handler>", {{"@GlobalHealthbarHandlerComponent", {}}});
  }

  static void Show(const std::string& uuid, const std::string& modifier, float hp = 50.0f,
                   float max = 100.0f, std::vector<std::string> effects = {}) {
    HealthbarEntityShow event;
    event.uuid = uuid;
    event.bossId = "boss_" + uuid;
    event.effects = std::move(effects);
    event.biotopeModifier = modifier;
    event.show = true;
    event.maxHitpoints = max;
    event.hitpoints = hp;
    eventsystem::QueueGlobalEvent(event);
  }
  static void Hide(const std::string& uuid) {
    HealthbarEntityShow event;
    event.uuid = uuid;
    event.bossId = "ignored";
    event.effects = {"ignored"};
    event.biotopeModifier = "ignored";
    event.show = false;
    eventsystem::QueueGlobalEvent(event);
  }
  static void Hp(const std::string& uuid, float hp, float max = 100.0f) {
    HealthbarEntityHpChange event;
    event.uuid = uuid;
    event.maxHitpoints = max;
    event.hitpoints = hp;
    eventsystem::QueueGlobalEvent(event);
  }
  // The reports reach the handler at one dispatch, its messages the HUD at the next.
  Lines Deliver() {
    core.DispatchGlobalEvents();
    core.DispatchGlobalEvents();
    return std::exchange(hud.lines, {});
  }
  // Frames of 1/16 s (exact in binary), then what they sent.
  Lines Frames(int count) {
    core.Frames(count, kStep);
    return Deliver();
  }

  static constexpr float kStep = 0.0625f;
  test::TestCore core;
  HudLog hud;
};

TEST_F(HealthbarHandler, AShownBarGetsItsHitPointsThenItsShowAndTheBossMusic) {
  Show("a", "guardian_fight", 80.0f, 120.0f, {"fireaura", "swift"});
  EXPECT_EQ(Deliver(),
            (Lines{"hp a 80/120", "show a boss_a [fireaura,swift] on", State("guardian_fight")}));
  Hide("a");
  EXPECT_EQ(Deliver(), (Lines{State(""), "show a  [] off"}));
  // A second hide, and one of a bar never shown, change nothing.
  Hide("a");
  Hide("zz");
  EXPECT_EQ(Deliver(), Lines{});
}

// The music follows the newest bar shown that has a state of its own; hiding
// the oldest bar sends the default state.
TEST_F(HealthbarHandler, TheMusicFollowsTheNewestShownBar) {
  struct Step {
    char action;  // 's' show, 'h' hide
    const char* uuid;
    const char* modifier;  // of a show
    Lines states;          // the states sent, "" for the default one
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"two in turn, newest hidden first",
       {{'s', "a", "alpha", {"alpha"}},
        {'s', "b", "beta", {"beta"}},
        {'h', "b", "", {"alpha"}},
        {'h', "a", "", {""}}}},
      // Hiding the oldest goes back to the default music, also while a newer
      // one fights on.
      {"oldest hidden first",
       {{'s', "a", "alpha", {"alpha"}},
        {'s', "b", "beta", {"beta"}},
        {'h', "a", "", {""}},
        {'h', "b", "", {""}}}},
      {"oldest of three hidden first",
       {{'s', "a", "alpha", {"alpha"}},
        {'s', "b", "beta", {"beta"}},
        {'s', "c", "gamma", {"gamma"}},
        {'h', "a", "", {""}},
        {'h', "c", "", {"beta"}},
        {'h', "b", "", {""}}}},
      {"middle hidden",
       {{'s', "a", "alpha", {"alpha"}},
        {'s', "b", "beta", {"beta"}},
        {'s', "c", "gamma", {"gamma"}},
        {'h', "b", "", {}},
        {'h', "c", "", {"alpha"}},
        {'h', "a", "", {""}}}},
      {"an earlier bar without a state is passed over",
       {{'s', "a", "alpha", {"alpha"}},
        {'s', "b", "", {}},
        {'s', "c", "gamma", {"gamma"}},
        {'h', "c", "", {"alpha"}},
        {'h', "b", "", {"alpha"}},  // now the newest: the state before it again
        {'h', "a", "", {""}}}},
      {"no bar with a state",
       {{'s', "a", "", {}}, {'s', "b", "", {}}, {'h', "b", "", {""}}, {'h', "a", "", {""}}}},
  };
  // Each case ends with every bar hidden.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Step& step : c.steps) {
      if (step.action == 's') {
        Show(step.uuid, step.modifier);
      } else {
        Hide(step.uuid);
      }
      Lines states;
      for (const std::string& line : Deliver()) {
        if (line.rfind("state ", 0) == 0) states.push_back(line);
      }
      Lines want;
      for (const std::string& name : step.states) want.push_back(State(name));
      EXPECT_EQ(states, want) << step.action << " " << step.uuid;
    }
  }
}

TEST_F(HealthbarHandler, HitPointsReachTheHudAtMostEveryFifthOfASecondWithTheLatestValues) {
  Show("a", "");
  Show("b", "");
  Deliver();
  // Both bars hit every frame for 2 s: each sends at 0.25 s, 0.5 s, ... (the
  // first send needs more than 0.2 s on the handler's clock).
  Lines sent;
  for (int frame = 1; frame <= 32; ++frame) {
    Hp("a", 100.0f - static_cast<float>(frame));
    Hp("b", 200.0f - static_cast<float>(frame), 200.0f);
    core.DispatchGlobalEvents();
    for (const std::string& line : Frames(1)) sent.push_back(std::to_string(frame) + ": " + line);
  }
  Lines want;
  for (int frame = 4; frame <= 32; frame += 4) {
    want.push_back(std::to_string(frame) + ": hp a " + std::to_string(100 - frame) + "/100");
    want.push_back(std::to_string(frame) + ": hp b " + std::to_string(200 - frame) + "/200");
  }
  EXPECT_EQ(sent, want);
  // Quiet, nothing; the first change after a quiet spell goes out at the next update.
  EXPECT_EQ(Frames(10), Lines{});
  Hp("a", 7.0f);
  Deliver();
  EXPECT_EQ(Frames(1), Lines{"hp a 7/100"});
  EXPECT_EQ(Frames(10), Lines{});
}

TEST_F(HealthbarHandler, ASecondShowOfAShownBarOnlyWarns) {
  test::LogCapture log;
  Show("a", "alpha", 10.0f);
  Deliver();
  Show("a", "beta", 20.0f);
  EXPECT_EQ(Deliver(), Lines{});
  EXPECT_TRUE(log.Contains("duplicate healthbar uuid"));
  Hide("a");
  EXPECT_EQ(Deliver(), (Lines{State(""), "show a  [] off"}));
}

// Hit points of a bar the HUD does not show (its entity left the active area
// while it was hit) are sent like any other; when the bar comes back it is
// shown with the show's values, not taken for a duplicate.
TEST_F(HealthbarHandler, HitPointsOfAHiddenBarAreSentAndItsNextShowIsNoDuplicate) {
  test::LogCapture log;
  Show("a", "alpha", 90.0f);
  Deliver();
  Hide("a");
  Deliver();
  Hp("a", 60.0f);
  Hp("ghost", 5.0f);
  Deliver();
  EXPECT_EQ(Frames(8), (Lines{"hp a 60/100", "hp ghost 5/100"}));
  Show("a", "alpha", 55.0f);
  EXPECT_EQ(Deliver(), (Lines{"hp a 55/100", "show a boss_a [] on", State("alpha")}));
  EXPECT_FALSE(log.Contains("duplicate"));
  // A hide of a bar only hit-point reports made leaves the shown bars alone.
  Hide("ghost");
  EXPECT_EQ(Deliver(), Lines{});
  Hp("a", 40.0f);
  Deliver();
  EXPECT_EQ(Frames(4), Lines{"hp a 40/100"});
  Hide("a");
  EXPECT_EQ(Deliver(), (Lines{State(""), "show a  [] off"}));
}

}  // namespace
}  // namespace vantorq
