#pragma once
// The player robot's view machine: which way the robot faces and which body
// animation runs. Facing changes become SetObjectDirectionEvent and animations
// SetAnimationEvent, both posted at once on the robot's own object.
//
// States: "look_right" (initial) and "look_left" turn with the aim; "disable"
// keeps the facing whatever the aim does, and is left only by OnEnableAiming
// while the aim points left or right. Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "common/statemachine/statemachine.h"

namespace vantorq {
class CoreInterface;
class GameObject;
}  // namespace vantorq

namespace vantorq::actor {

enum class ViewStateMachineInput : std::int32_t {
  OnAimLeft = 0,
  OnAimRight = 1,
  OnDisableAiming = 2,
  OnEnableAiming = 3,
  OnSlideLeft = 4,
  OnSlideRight = 5,
  OnIdle = 6,
  OnRun = 7,
  OnRunBackwards = 8,
  OnRise = 9,
  OnFall = 10,
  OnLand = 11,
  OnDied = 12,
  OnDashLeft = 13,
  OnDashRight = 14,
};

// The names of the inputs ("OnAimLeft" ...), for the machine's log records.
const std::map<ViewStateMachineInput, std::string>& InputNameTable(ViewStateMachineInput);

// The view machine's states carry no behaviour of their own.
class BaseViewState : public fsm::StateBase<BaseViewState, ViewStateMachineInput> {
 public:
  using fsm::StateBase<BaseViewState, ViewStateMachineInput>::StateBase;
};

using ViewStateMachine = fsm::Statemachine<ViewStateMachineInput, BaseViewState>;

// What the view machine reads of the move machine: the name of its current
// state. The move context provides it.
class MoveStateSource {
 public:
  virtual std::string GetMoveStateName() const = 0;

 protected:
  ~MoveStateSource() = default;
};

class ViewStateMachineContext {
 public:
  struct Animation {
    bool loop = false;
    std::string name;
  };

  // Starts in "look_right"; posts nothing.
  ViewStateMachineContext(CoreInterface* core, GameObject* owner);
  ViewStateMachineContext(const ViewStateMachineContext&) = delete;
  ViewStateMachineContext& operator=(const ViewStateMachineContext&) = delete;

  // Feeds the machine, then plays the input's animation, if it has one; a
  // fall during a slide keeps the slide's animation.
  void ProcessViewInput(ViewStateMachineInput input);

  // Not owned; set once both contexts exist. Without one no slide is seen.
  void SetMoveContext(const MoveStateSource* context) { moveContext = context; }

  ViewStateMachine& GetStateMachine() { return machine; }
  const BaseViewState* GetLookLeftState() const { return lookLeft; }
  const BaseViewState* GetLookRightState() const { return lookRight; }
  const BaseViewState* GetDisableState() const { return disable; }

  // -1 aim left of the robot, 0 no horizontal aim, 1 right; written by the
  // player's movement component before it feeds OnAimLeft or OnAimRight.
  std::int32_t aimDirection = 0;

 private:
  void Face_(std::int32_t direction);
  void PlayAnimation_(const std::string& name, bool loop);
  bool IsSliding_() const;

  const MoveStateSource* moveContext = nullptr;  // not owned
  GameObject* owner;                             // not owned
  CoreInterface* core;                           // not owned
  ViewStateMachine machine;
  std::map<ViewStateMachineInput, Animation> animations;
  BaseViewState* lookLeft = nullptr;
  BaseViewState* lookRight = nullptr;
  BaseViewState* disable = nullptr;
};

}  // namespace vantorq::actor
