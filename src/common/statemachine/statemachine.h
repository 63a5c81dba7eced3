#pragma once
// A small finite-state machine driven by enum inputs.
//
// The machine owns its states and keeps, per source state, its guarded
// transitions in the order they were added; that order is their priority. An
// input takes the first transition of the current state whose input matches and
// whose guard passes (an empty guard passes): the state's OnExit, the
// transition's action, the switch, then the new state's OnEnter.
//
// Invariants:
// - An input fed from OnEnter or Update is processed at once, from the state
//   that is current then. An input fed while a transition runs (from OnExit or
//   the action) would switch states under the running transition: it is
//   reported as a fault of the caller and dropped.
// - Violated preconditions are reported through VANTORQ_ASSERT; the call then
//   returns without touching the machine.
// - Main thread only.
//
// Log records need the input's names: the machine finds
//   const std::map<Input, std::string>& InputNameTable(Input);
// by argument-dependent lookup in the input enum's namespace.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/log/log.h"
#include "common/platform/assert.h"

namespace vantorq::fsm {

// Kinds of log record, one bit each in a machine's logMask.
enum class LogMsg : std::uint32_t {
  NewEvent = 1,
  Starting = 2,
  NoTransition = 4,
  PossibleTransition = 8,
  AllBlocked = 16,
  FoundTransition = 32,
  LeavingState = 64,
  EnteringState = 128,
  ExecutingAction = 256,
};

template <typename Input, typename State>
class Statemachine;

// State is the machine's own state base class, derived from StateBase<State, Input>.
template <typename State, typename Input>
class StateBase {
 public:
  explicit StateBase(std::string stateName) : name(std::move(stateName)) {}
  virtual ~StateBase() = default;
  StateBase(const StateBase&) = delete;
  StateBase& operator=(const StateBase&) = delete;

  virtual void OnEnter() {}
  virtual void Update(float /*dt*/) {}
  virtual void OnExit() {}

  const std::string& GetName() const { return name; }
  Statemachine<Input, State>* GetMachine() const { return machine; }

 private:
  friend class Statemachine<Input, State>;

  Statemachine<Input, State>* machine = nullptr;  // the owner; set by AddState
  std::string name;                               // shown in log records; need not be unique
};

template <typename Input, typename State>
struct Transition {
  State* from = nullptr;  // not owned
  State* to = nullptr;    // not owned
  Input input{};
  std::function<void()> action;  // may be empty
  std::function<bool()> guard;   // may be empty: passes

  bool IsValid() const { return from != nullptr && to != nullptr; }
};

template <typename Input, typename State>
class Statemachine {
 public:
  using TransitionType = Transition<Input, State>;

  Statemachine() = default;
  Statemachine(const Statemachine&) = delete;
  Statemachine& operator=(const Statemachine&) = delete;
  // The transition lists go first, then the states, without OnExit.
  ~Statemachine() {
    transitions.clear();
    states.clear();
  }

  // The machine owns the new state; the pointer stays valid as long as it.
  template <typename T, typename... Args>
  T* AddState(std::string name, Args&&... args) {
    auto state = std::make_unique<T>(std::move(name), std::forward<Args>(args)...);
    T* raw = state.get();
    static_cast<StateBase<State, Input>*>(raw)->machine = this;
    states.push_back(std::move(state));
    return raw;
  }

  bool HasState(const State* state) const {
    return std::any_of(states.begin(), states.end(), [state](const std::unique_ptr<State>& owned) {
      return owned.get() == state;
    });
  }

  void AddTransition(TransitionType transition) {
    const bool fromKnown = HasState(transition.from);
    VANTORQ_ASSERT(HasState(transition.from), "invalid state in transition.from");
    const bool toKnown = HasState(transition.to);
    VANTORQ_ASSERT(HasState(transition.to), "invalid state in transition.to");
    VANTORQ_ASSERT(transition.IsValid(), "invalid transition");
    if (!fromKnown || !toKnown || !transition.IsValid()) return;
    State* from = transition.from;
    transitions[from].push_back(std::move(transition));
  }

  // Calls only the new state's OnEnter.
  void SetInitialState(State* initialState) {
    VANTORQ_ASSERT(initialState != nullptr, "invalid initial state");
    if (initialState == nullptr) return;
    WriteLog(LogMsg::Starting, nullptr, initialState, nullptr, Input{});
    activeState = initialState;
    activeState->OnEnter();
  }

  void ProcessInput(Input input) {
    VANTORQ_ASSERT(activeState != nullptr, "statemachine not initialized, set initial state");
    if (activeState == nullptr) return;
    VANTORQ_ASSERT(!inTransition, "input fed to a statemachine while it changes state");
    if (inTransition) return;

    WriteLog(LogMsg::NewEvent, nullptr, activeState, nullptr, input);
    const TransitionType* taken = nullptr;
    int candidates = 0;
    auto list = transitions.find(activeState);
    if (list != transitions.end()) {
      for (const TransitionType& transition : list->second) {
        if (transition.input != input) continue;
        ++candidates;
        const bool passed = !transition.guard || transition.guard();
        WriteLog(LogMsg::PossibleTransition, &transition, activeState, nullptr, input, passed);
        if (passed) {
          taken = &transition;
          break;
        }
      }
    }
    if (taken == nullptr) {
      WriteLog(candidates == 0 ? LogMsg::NoTransition : LogMsg::AllBlocked, nullptr, activeState,
               nullptr, input);
      return;
    }

    WriteLog(LogMsg::FoundTransition, taken, activeState, nullptr, input);
    inTransition = true;
    WriteLog(LogMsg::LeavingState, nullptr, activeState, nullptr, input);
    activeState->OnExit();
    WriteLog(LogMsg::ExecutingAction, taken, taken->from, taken->to, input);
    if (taken->action) taken->action();
    activeState = taken->to;
    inTransition = false;
    WriteLog(LogMsg::EnteringState, nullptr, activeState, nullptr, input);
    activeState->OnEnter();
  }

  void Update(float dt) {
    VANTORQ_ASSERT(activeState != nullptr, "invalid active state");
    if (activeState == nullptr) return;
    activeState->Update(dt);
  }

  State* GetActiveState() const { return activeState; }
  void SetLogMask(std::uint32_t mask) { logMask = mask; }
  std::uint32_t GetLogMask() const { return logMask; }

  // One record when the kind's bit is in logMask. `passed` is the guard's
  // verdict for PossibleTransition.
  void WriteLog(LogMsg kind, const TransitionType* transition, const State* state,
                const State* other, Input input, bool passed = false) const {
    if ((logMask & static_cast<std::uint32_t>(kind)) == 0) return;
    const std::string current = NameOf(state);
    const std::string event = InputName(input);
    std::string text = "[StateMachine] ";
    int level = logging::kDebug;
    switch (kind) {
      case LogMsg::NewEvent:
        text += "new event [current state: '" + current + "', event: " + event + "]";
        break;
      case LogMsg::Starting:
        text += "starting statemachine with state '" + current + "'";
        break;
      case LogMsg::NoTransition:
        text += "no transition for event '" + event + "' in state '" + current + "'";
        break;
      case LogMsg::PossibleTransition:
        text += "possible transition for event '" + event + "' in state '" + current + "' to '" +
                NameOf(transition != nullptr ? transition->to : nullptr) +
                (passed ? " VALID'" : " BLOCKED'");
        break;
      case LogMsg::AllBlocked:
        text += "all transitions are blocked for event '" + event + "' in state '" + current + "'";
        break;
      case LogMsg::FoundTransition:
        text += "found transition for event '" + event + "' in state '" + current +
                "' to next state '" + NameOf(transition != nullptr ? transition->to : nullptr) +
                "'";
        break;
      case LogMsg::LeavingState:
        text += "leaving state '" + current + "'";
        level = logging::kInfo;
        break;
      case LogMsg::EnteringState:
        text += "entering state '" + current + "'";
        level = logging::kInfo;
        break;
      case LogMsg::ExecutingAction:
        text += "executing action for transition '" + current + "' => '" + NameOf(other) + "'";
        break;
    }
    if (logging::IsEnabledFor(level)) {
      logging::Write(level, text, __FILE__, __LINE__, __PRETTY_FUNCTION__);
    }
  }

 private:
  static std::string NameOf(const State* state) {
    return state != nullptr ? static_cast<const StateBase<State, Input>*>(state)->GetName()
                            : std::string();
  }
  static std::string InputName(Input input) {
    const auto& table = InputNameTable(input);
    auto it = table.find(input);
    return it != table.end() ? it->second : std::string();
  }

  std::vector<std::unique_ptr<State>> states;
  std::unordered_map<const State*, std::vector<TransitionType>> transitions;
  State* activeState = nullptr;  // not owned
  std::uint32_t logMask = 0;
  bool inTransition = false;  // from the source's OnExit to the switch
};

}  // namespace vantorq::fsm
