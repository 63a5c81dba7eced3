/*
 * Turns view inputs into two kinds of events on the robot's object, one for its facing and one for
 * its animation. The constructor fills the animation map and the transitions. After that
 * ProcessViewInput gives each input to the machine, whose transition actions set the facing, and
 * then looks the animation up by the input alone, whatever state the machine is in.
 */
#include "game/mechanics/actor/viewstatemachine.h"

#include <utility>

#include "game/events/spineevents.h"
#include "game/gameobject/gameobject.h"

namespace vantorq::actor {

using In = ViewStateMachineInput;

// The argument's value is not read: its type alone separates this overload from one for another
// input enum.
const std::map<ViewStateMachineInput, std::string>& InputNameTable(ViewStateMachineInput) {
  static const std::map<ViewStateMachineInput, std::string> table = {
      {In::OnAimLeft, "OnAimLeft"},
      {In::OnAimRight, "OnAimRight"},
      {In::OnDisableAiming, "OnDisableAiming"},
      {In::OnEnableAiming, "OnEnableAiming"},
      {In::OnSlideLeft, "OnSlideLeft"},
      {In::OnSlideRight, "OnSlideRight"},
      {In::OnIdle, "OnIdle"},
      {In::OnRun, "OnRun"},
      {In::OnRunBackwards, "OnRunBackwards"},
      {In::OnRise, "OnRise"},
      {In::OnFall, "OnFall"},
      {In::OnLand, "OnLand"},
      {In::OnDied, "OnDied"},
      {In::OnDashLeft, "OnDashLeft"},
      {In::OnDashRight, "OnDashRight"},
  };
  return table;
}

ViewStateMachineContext::ViewStateMachineContext(CoreInterface* core, GameObject* owner)
    : owner(owner), core(core) {
  // Inputs missing here, such as OnLand or OnAimLeft, play nothing from ProcessViewInput.
  animations = {
      {In::OnSlideLeft, {true, "slide"}},
      {In::OnSlideRight, {true, "slide"}},
      {In::OnIdle, {true, "idle"}},
      {In::OnRun, {true, "run"}},
      {In::OnRunBackwards, {true, "run_backwards"}},
      {In::OnRise, {false, "rise"}},
      {In::OnFall, {false, "fall"}},
      {In::OnDashLeft, {true, "dash"}},
      {In::OnDashRight, {true, "dash"}},
  };
  lookLeft = machine.AddState<BaseViewState>("look_left");
  lookRight = machine.AddState<BaseViewState>("look_right");
  disable = machine.AddState<BaseViewState>("disable");
  machine.SetInitialState(lookRight);

  // The actions hold `this`, which stays good because the context can be neither copied nor moved.
  auto faceLeft = [this] { Face_(-1); };
  auto faceRight = [this] { Face_(1); };
  auto add = [this](BaseViewState* from, BaseViewState* to, In input, std::function<void()> action,
                    std::function<bool()> guard) {
    machine.AddTransition({from, to, input, std::move(action), std::move(guard)});
  };
  add(lookLeft, lookRight, In::OnAimRight, faceRight, {});
  add(lookLeft, disable, In::OnDisableAiming, {}, {});
  // A slide sets the facing and then rests in disable, where no aim input has a transition, so
  // aiming cannot turn the robot.
  add(lookLeft, disable, In::OnSlideLeft, faceLeft, {});
  add(lookLeft, disable, In::OnSlideRight, faceRight, {});
  add(lookRight, lookLeft, In::OnAimLeft, faceLeft, {});
  add(lookRight, disable, In::OnDisableAiming, {}, {});
  add(lookRight, disable, In::OnSlideLeft, faceLeft, {});
  add(lookRight, disable, In::OnSlideRight, faceRight, {});
  // OnEnableAiming has no entry in the animation map, so these actions start "fall" themselves.
  // aimDirection must be up to date before the input arrives: with 0 neither guard holds and the
  // machine stays in disable.
  add(
      disable, lookLeft, In::OnEnableAiming,
      [this] {
        Face_(-1);
        PlayAnimation_("fall", false);
      },
      [this] { return aimDirection == -1; });
  add(
      disable, lookRight, In::OnEnableAiming,
      [this] {
        Face_(1);
        PlayAnimation_("fall", false);
      },
      [this] { return aimDirection == 1; });
}

void ViewStateMachineContext::ProcessViewInput(ViewStateMachineInput input) {
  machine.ProcessInput(input);
  // Checked after the machine has taken the input, so only the animation is held back.
  if (input == In::OnFall && IsSliding_()) return;
  auto it = animations.find(input);
  if (it != animations.end()) PlayAnimation_(it->second.name, it->second.loop);
}

void ViewStateMachineContext::Face_(std::int32_t direction) {
  SetObjectDirectionEvent event;
  event.direction = direction < 0 ? ObjectDirection::Left : ObjectDirection::Right;
  owner->PostEvent(event);
}

void ViewStateMachineContext::PlayAnimation_(const std::string& name, bool loop) {
  owner->PostEvent(SetAnimationEvent(name, loop));
}

// Compares plain text: a slide state renamed in the move machine would no longer match, and OnFall
// would replace its animation.
bool ViewStateMachineContext::IsSliding_() const {
  if (moveContext == nullptr) return false;
  const std::string state = moveContext->GetMoveStateName();
  return state == "slide_left" || state == "slide_right" || state == "slide_left_prejump" ||
         state == "slide_right_prejump";
}

}  // namespace vantorq::actor
