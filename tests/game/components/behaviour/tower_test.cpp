// Towers and bone aim on the headless game with a real skeleton: the attack
// pattern's trigger timeline, waking by distance, by user events and by the
// activate animation's completion, and the aimed bone's angle.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "errorchain.h"
#include "game/components/behaviour/towercomponents.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/events/targetevents.h"
#include "game/events/triggerevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "testcore.h"

namespace vantorq {
namespace {

PropertyMap Tower(const std::string& pattern, const std::string& distance = "0",
                  bool enabled = true, const std::string& activate = "",
                  const std::string& active = "") {
  return {{"idleAnimation", ""},
          {"activeAnimation", active},
          {"activateAnimation", activate},
          {"deactivateAnimation", ""},
          {"activateDistance", distance},
          {"attackPattern", pattern},
          {"enabled", enabled ? "true" : "false"},
          {"enableOnTargetSeen", "false"}};
}

PropertyMap Aim(const std::string& bones, bool enabled = false) {
  return {
      {"aimOffset", "(0, 0)"}, {"enabled", enabled ? "true" : "false"}, {"shoulderBones", bones}};
}

// What the tower tells its own object, with the frame's time: "8@1.00",
// "aim+", "aim-", "target:robot", "anim:spin", "anim:idle(loop)".
class TowerLog {
 public:
  explicit TowerLog(GameObject* tower, const float* clock) : clock_(clock) {
    eventsystem::EventQueue& queue = tower->GetEventQueue();
    connections_.push_back(queue.Connect(this, &TowerLog::Action));
    connections_.push_back(queue.Connect(this, &TowerLog::Aiming));
    connections_.push_back(queue.Connect(this, &TowerLog::Target));
    connections_.push_back(queue.Connect(this, &TowerLog::Animation));
  }
  void Action(const GameActionEvent& e) {
    char text[32];
    std::snprintf(text, sizeof text, "%d@%.2f", static_cast<int>(e.action), *clock_);
    log.emplace_back(text);
  }
  void Aiming(const EnableAimingEvent& e) { log.push_back(e.enabled ? "aim+" : "aim-"); }
  void Target(const AimAtTargetEvent& e) {
    log.push_back("target:" + (e.target != nullptr ? e.target->GetName() : std::string("-")));
  }
  void Animation(const SetAnimationEvent& e) {
    log.push_back("anim:" + e.animation + (e.loop && e.queue ? "(loop)" : ""));
  }
  std::vector<std::string> log;

 private:
  const float* clock_;
  std::vector<eventsystem::ScopedConnection> connections_;
};

class Towers : public ::testing::Test {
 protected:
  Towers() {
    robot = core.Spawn("robot", {}, {0, 0});
    GlobalObjectRegistry::Get().player.Watch(robot);
  }
  ~Towers() override { GlobalObjectRegistry::Get().player.Reset(); }
  void Run(int frames, float dt = 0.25f) {
    for (int i = 0; i < frames; ++i) {
      clock += dt;
      core.Frame(dt);
    }
  }

  test::TestCore core;
  test::fixtures::SkeletonFixture skeleton{core};
  GameObject* robot = nullptr;
  float clock = 0.0f;
};

TEST_F(Towers, AttackPatternsPullAndReleaseOnTime) {
  struct Case {
    const char* pattern;
    int frames;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Pull at 1 s, release past 2 s, a 3 s pause, then again 1 s later.
      {"<(1, 2), (3, 3)>", 32, {"8@1.00", "9@2.25", "8@6.50", "9@7.75"}},
      // A (0, 0) range passes on the next update.
      {"<(0, 0), (0, 0.5)>", 8, {"8@0.50", "9@1.00", "8@1.50", "9@2.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    clock = 0.0f;
    GameObject* tower = core.Spawn("tower", {{"@TowerComponent", Tower(c.pattern)}}, {300, 0});
    TowerLog heard(tower, &clock);
    Run(c.frames);
    EXPECT_EQ(heard.log, c.expected);
    core.Remove(tower);
    core.Frame(0.0f);
  }
}

TEST_F(Towers, DistanceWakesAndSleepsATowerWithoutAnimations) {
  GameObject* tower =
      core.Spawn("tower", {{"@TowerComponent", Tower("<(0.5, 10)>", "500", false)}}, {1000, 0});
  TowerLog heard(tower, &clock);
  Run(4);
  EXPECT_TRUE(heard.log.empty());
  robot->GetTransform()->SetPosition({600, 0});
  Run(4);  // on at once, the trigger pulled 0.5 s later
  robot->GetTransform()->SetPosition({0, 0});
  Run(1);  // off: aiming stops, the trigger is released
  robot->GetTransform()->SetPosition({700, 0});
  Run(3);  // on again: the pattern starts over; the aim target is not sent again
  EXPECT_EQ(heard.log, (std::vector<std::string>{"target:robot", "aim+", "8@1.50", "aim-", "9@2.25",
                                                 "aim+", "8@2.75"}));
  // Without a player the tower switches itself off.
  core.Remove(robot);
  heard.log.clear();
  Run(3);
  ASSERT_EQ(heard.log.size(), 2u);
  EXPECT_EQ(heard.log[0], "aim-");
  EXPECT_EQ(heard.log[1].substr(0, 2), "9@");
}

TEST_F(Towers, TheActivateAnimationHoldsFireUntilItCompletes) {
  GameObject* tower =
      core.Spawn("tower",
                 {{"@SpineGraphicsComponent", test::fixtures::SpineGraphics(skeleton.Id())},
                  {"@TowerComponent", Tower("<(0.5, 0.75)>", "0", false, "spin", "idle")}},
                 {300, 0});
  TowerLog heard(tower, &clock);
  Run(2);
  EXPECT_TRUE(heard.log.empty());
  tower->PostEvent(CustomUserEvent("tower_enable", ""));
  tower->PostEvent(CustomUserEvent("tower_enable", ""));  // already waking: nothing
  Run(8);
  // spin lasts 1 s from 0.5 s; the pattern's 0.5 s count from its completion.
  ASSERT_GE(heard.log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(heard.log.begin(), heard.log.begin() + 4),
            (std::vector<std::string>{"target:robot", "anim:spin", "anim:idle(loop)", "aim+"}));
  // Without the animation it would have fired at 1 s.
  ASSERT_EQ(heard.log[4].substr(0, 2), "8@");
  const float pulled = std::stof(heard.log[4].substr(2));
  EXPECT_GE(pulled, 1.5f);
  EXPECT_LE(pulled, 2.25f);
  EXPECT_EQ(tower->GetComponent<TowerComponent>()->state, TowerComponent::State::Active);
  tower->PostEvent(CustomUserEvent("tower_disable", ""));
  EXPECT_EQ(tower->GetComponent<TowerComponent>()->state, TowerComponent::State::Idle);
  EXPECT_EQ(heard.log.back(), "9@2.50");
}

TEST_F(Towers, PatternsThatGoBackOrAreEmptyAreRefused) {
  struct Case {
    const char* pattern;
    const char* error;
  };
  const Case cases[] = {
      {"<(1, 2), (3, 1.5)>",
       "time range can only either do nothing or go forward. range:[x:3, y:1.5]"},
      {"<>", "attackPattern is empty"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> chain = test::ErrorChainOf([&] {
      core.Spawn("tower", {{"@TowerComponent", Tower(c.pattern)}});
    });
    ASSERT_FALSE(chain.empty()) << c.pattern;
    EXPECT_NE(chain.front().find(c.error), std::string::npos) << chain.front();
  }
}

TEST_F(Towers, BoneAimTurnsTheArmAtItsTarget) {
  test::LogCapture log;
  GameObject* turret =
      core.Spawn("turret",
                 {{"@SpineGraphicsComponent", test::fixtures::SpineGraphics(skeleton.Id())},
                  {"@BoneAimComponent", Aim("<arm, nosuchbone>")}},
                 {200, 100});
  EXPECT_TRUE(log.Contains("invalid bone name 'nosuchbone'"));
  spine::Bone* arm = turret->GetComponent<BoneAimComponent>()->bones.at(0);
  // The arm sits 100 px right of the root; the robot 300 px above it.
  robot->GetTransform()->SetPosition({300, 400});
  turret->PostEvent(AimAtTargetEvent(robot));
  core.Frame();
  EXPECT_FLOAT_EQ(arm->rotation, 0.0f);  // not enabled yet
  turret->PostEvent(EnableAimingEvent(true));
  core.Frame();
  EXPECT_NEAR(arm->rotation, 90.0f, 1e-3f);
  EXPECT_NEAR(arm->c, 1.0f, 1e-5f);              // world transforms recomputed
  robot->GetTransform()->SetPosition({0, 100});  // straight left: 180 degrees
  core.Frame();
  EXPECT_NEAR(std::abs(arm->rotation), 180.0f, 1e-3f);
  // A target right on the bone gives no direction: the bone keeps its angle.
  robot->GetTransform()->SetPosition({300, 100});
  core.Frame();
  EXPECT_TRUE(std::isfinite(arm->rotation));
  EXPECT_NEAR(std::abs(arm->rotation), 180.0f, 1e-3f);
  // No bone aim without a skeleton.
  const std::vector<std::string> chain = test::ErrorChainOf([&] {
    core.Spawn("bare", {{"@BoneAimComponent", Aim("<arm>")}});
  });
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.front(),
            "'vantorq::BoneAimComponent::BoneAimComponent' requests component "
            "'SpineGraphicsComponent', either missing or components specified in wrong order");
}

}  // namespace
}  // namespace vantorq
