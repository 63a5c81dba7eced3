#include "game/mechanics/actor/viewstatemachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actortest.h"
#include "fakecore.h"
#include "game/events/spineevents.h"
#include "game/gameobject/gameobject.h"
#include "logcapture.h"

namespace vantorq::actor {
namespace {

using In = ViewStateMachineInput;
using Lines = std::vector<std::string>;

// Hears what the view machine posts on the robot's queue. An animation whose
// fixed fields differ from the view machine's is recorded as such.
struct ViewRecorder {
  explicit ViewRecorder(eventsystem::EventQueue& queue) {
    connections.push_back(queue.Connect(this, &ViewRecorder::OnDirection));
    connections.push_back(queue.Connect(this, &ViewRecorder::OnAnimation));
  }
  void OnDirection(const SetObjectDirectionEvent& e) {
    lines.push_back(e.direction == ObjectDirection::Left    ? "face:left"
                    : e.direction == ObjectDirection::Right ? "face:right"
                                                            : "face:neutral");
  }
  void OnAnimation(const SetAnimationEvent& e) {
    const bool fixed = !e.queue && e.track == 0 && !e.clearWhenComplete && !e.clearTrack &&
                       e.mix == -1.0f && e.timeScale == 1.0f;
    lines.push_back("anim:" + e.animation + (e.loop ? ":loop" : ":once") +
                    (fixed ? "" : ":unexpected-fields"));
  }

  Lines lines;
  std::vector<eventsystem::ScopedConnection> connections;
};

// The move machine as the view machine sees it: a current state name.
struct MoveStateName : MoveStateSource {
  std::string GetMoveStateName() const override { return name; }
  std::string name = "idle";
};

class ViewMachineTest : public ::testing::Test {
 protected:
  ViewMachineTest() {
    object = test::MakePlayerObject(core);
    recorder = std::make_unique<ViewRecorder>(object->GetEventQueue());
    view = std::make_unique<ViewStateMachineContext>(&core, object.get());
    view->SetMoveContext(&move);
  }
  std::string State() const { return view->GetStateMachine().GetActiveState()->GetName(); }

  test::FakeCore core;
  std::unique_ptr<GameObject> object;
  std::unique_ptr<ViewRecorder> recorder;
  MoveStateName move;
  std::unique_ptr<ViewStateMachineContext> view;
};

TEST_F(ViewMachineTest, ANewContextLooksRightAndHasPostedNothing) {
  EXPECT_EQ(view->GetStateMachine().GetActiveState(), view->GetLookRightState());
  EXPECT_TRUE(recorder->lines.empty());
  EXPECT_EQ(view->aimDirection, 0);
}

struct ViewRow {
  std::string name;
  std::string from;  // look_right, look_left or disable
  int aimDirection;
  std::string moveState;
  In input;
  Lines expected;
  std::string to;
};

void PrintTo(const ViewRow& row, std::ostream* os) { *os << row.name; }

class ViewRows : public ViewMachineTest, public ::testing::WithParamInterface<ViewRow> {};

TEST_P(ViewRows, TransitionsAndPostedEvents) {
  const ViewRow& row = GetParam();
  if (row.from == "look_left") view->ProcessViewInput(In::OnAimLeft);
  if (row.from == "disable") view->ProcessViewInput(In::OnDisableAiming);
  ASSERT_EQ(State(), row.from);
  recorder->lines.clear();
  view->aimDirection = row.aimDirection;
  move.name = row.moveState;
  view->ProcessViewInput(row.input);
  EXPECT_EQ(recorder->lines, row.expected);
  EXPECT_EQ(State(), row.to);
}

const std::string kR = "look_right";
const std::string kL = "look_left";
const std::string kD = "disable";

INSTANTIATE_TEST_SUITE_P(
    Rows, ViewRows,
    ::testing::Values(
        ViewRow{"right_aim_right_changes_nothing", kR, 1, "idle", In::OnAimRight, {}, kR},
        ViewRow{"right_aim_left_faces_left", kR, -1, "idle", In::OnAimLeft, {"face:left"}, kL},
        ViewRow{"left_aim_right_faces_right", kL, 1, "idle", In::OnAimRight, {"face:right"}, kR},
        ViewRow{"left_aim_left_changes_nothing", kL, -1, "idle", In::OnAimLeft, {}, kL},
        ViewRow{"right_disable_aiming", kR, 0, "idle", In::OnDisableAiming, {}, kD},
        ViewRow{"left_disable_aiming", kL, 0, "idle", In::OnDisableAiming, {}, kD},
        ViewRow{"right_slide_left_faces_then_slides",
                kR,
                1,
                "slide_left",
                In::OnSlideLeft,
                {"face:left", "anim:slide:loop"},
                kD},
        ViewRow{"right_slide_right",
                kR,
                1,
                "slide_right",
                In::OnSlideRight,
                {"face:right", "anim:slide:loop"},
                kD},
        ViewRow{"left_slide_left",
                kL,
                -1,
                "slide_left",
                In::OnSlideLeft,
                {"face:left", "anim:slide:loop"},
                kD},
        ViewRow{"left_slide_right",
                kL,
                -1,
                "slide_right",
                In::OnSlideRight,
                {"face:right", "anim:slide:loop"},
                kD},
        ViewRow{"disable_slide_only_animates",
                kD,
                0,
                "slide_left",
                In::OnSlideLeft,
                {"anim:slide:loop"},
                kD},
        ViewRow{"enable_without_horizontal_aim_stays", kD, 0, "idle", In::OnEnableAiming, {}, kD},
        ViewRow{"enable_aiming_left",
                kD,
                -1,
                "idle",
                In::OnEnableAiming,
                {"face:left", "anim:fall:once"},
                kL},
        ViewRow{"enable_aiming_right",
                kD,
                1,
                "idle",
                In::OnEnableAiming,
                {"face:right", "anim:fall:once"},
                kR},
        ViewRow{"disable_ignores_aim", kD, -1, "idle", In::OnAimLeft, {}, kD},
        ViewRow{"fall_in_slide_left_keeps_slide", kR, 0, "slide_left", In::OnFall, {}, kR},
        ViewRow{"fall_in_slide_right_keeps_slide", kD, 0, "slide_right", In::OnFall, {}, kD},
        ViewRow{
            "fall_in_left_prejump_keeps_slide", kD, 0, "slide_left_prejump", In::OnFall, {}, kD},
        ViewRow{
            "fall_in_right_prejump_keeps_slide", kD, 0, "slide_right_prejump", In::OnFall, {}, kD},
        ViewRow{"fall_in_the_air", kR, 0, "move_left_in_air", In::OnFall, {"anim:fall:once"}, kR},
        ViewRow{"rise", kL, 0, "idle", In::OnRise, {"anim:rise:once"}, kL},
        ViewRow{"idle", kR, 0, "idle", In::OnIdle, {"anim:idle:loop"}, kR},
        ViewRow{"run", kR, 0, "move_right", In::OnRun, {"anim:run:loop"}, kR},
        ViewRow{"run_backwards",
                kL,
                0,
                "move_right",
                In::OnRunBackwards,
                {"anim:run_backwards:loop"},
                kL},
        ViewRow{"land_posts_nothing", kR, 0, "idle", In::OnLand, {}, kR},
        ViewRow{"died_posts_nothing", kD, 0, "dead", In::OnDied, {}, kD},
        ViewRow{"dash_left_keeps_the_view", kR, 0, "dash", In::OnDashLeft, {"anim:dash:loop"}, kR},
        ViewRow{
            "dash_right_keeps_the_view", kL, 0, "dash", In::OnDashRight, {"anim:dash:loop"}, kL}),
    [](const ::testing::TestParamInfo<ViewRow>& info) { return info.param.name; });

TEST_F(ViewMachineTest, TheStoredAimDecidesWhereAimingResumes) {
  view->ProcessViewInput(In::OnSlideRight);
  view->aimDirection = -1;
  view->ProcessViewInput(In::OnAimLeft);  // ignored while disabled
  recorder->lines.clear();
  view->ProcessViewInput(In::OnEnableAiming);
  EXPECT_EQ(recorder->lines, (Lines{"face:left", "anim:fall:once"}));
  EXPECT_EQ(State(), "look_left");
}

TEST_F(ViewMachineTest, WithoutAMoveContextAFallAlwaysAnimates) {
  view->SetMoveContext(nullptr);
  view->ProcessViewInput(In::OnFall);
  EXPECT_EQ(recorder->lines, (Lines{"anim:fall:once"}));
}

TEST_F(ViewMachineTest, LogRecordsNameTheViewInputs) {
  test::LogCapture log;
  view->GetStateMachine().SetLogMask(static_cast<std::uint32_t>(fsm::LogMsg::NewEvent));
  view->ProcessViewInput(In::OnDashRight);
  EXPECT_TRUE(
      log.Contains("[StateMachine] new event [current state: 'look_right', event: OnDashRight]"));
}

}  // namespace
}  // namespace vantorq::actor
