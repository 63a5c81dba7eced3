/*
 * Drives a statemachine of journaling probe states through its public calls and compares the exact
 * sequence of hooks, guards and actions with an expected list. Transitions are added with a
 * source, a target, an input, an optional guard and an action. ProcessInput then looks for one
 * that leaves the active state, and Update goes to that state. Apart from the order of calls, the
 * tests cover inputs fed from inside hooks, refused calls, destruction, and the log texts picked
 * by a bit mask. Probe states and the fixture's guards and actions write to one shared journal, so
 * the relative order of their entries is what is being checked.
 */
#include "common/statemachine/statemachine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "logcapture.h"

namespace vantorq::fsmtest {

enum class In : std::int32_t { Go = 0, Stop = 1, Unnamed = 7 };

// "Unnamed" is left out on purpose: it prints as empty text.
const std::map<In, std::string>& InputNameTable(In) {
  // The argument is unused and serves by its type alone. The table is a function-local static, so
  // the returned reference stays valid after the call.
  static const std::map<In, std::string> table = {{In::Go, "OnGo"}, {In::Stop, "OnStop"}};
  return table;
}

using Journal = std::vector<std::string>;

class ProbeState : public fsm::StateBase<ProbeState, In> {
 public:
  // The journal is borrowed and has to outlive the state, because the destructor still writes to
  // it.
  ProbeState(std::string name, Journal* journal)
      : fsm::StateBase<ProbeState, In>(std::move(name)), journal(journal) {}
  ~ProbeState() override { journal->push_back("destroy:" + GetName()); }
  void OnEnter() override {
    // The entry is written before the hook runs, so whatever a nested ProcessInput records comes
    // after this state's own "enter" entry. Update and OnExit keep the same order.
    journal->push_back("enter:" + GetName());
    if (onEnter) onEnter();
  }
  void Update(float dt) override {
    // std::to_string prints a float with six decimals, so a dt of 0.5f in state a gives
    // "update:a:0.500000".
    journal->push_back("update:" + GetName() + ":" + std::to_string(dt));
    if (onUpdate) onUpdate();
  }
  void OnExit() override {
    journal->push_back("exit:" + GetName());
    if (onExit) onExit();
  }

  Journal* journal;
  std::function<void()> onEnter;
  std::function<void()> onUpdate;
  std::function<void()> onExit;
};

using Machine = fsm::Statemachine<In, ProbeState>;

// Three states a, b, c, started in a; the journal records every hook, guard and action.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = machine.AddState<ProbeState>("a", &journal);
    b = machine.AddState<ProbeState>("b", &journal);
    c = machine.AddState<ProbeState>("c", &journal);
  }
  // Any letter other than 'a' and 'b' yields c, so a mistyped name in a row is not noticed here.
  ProbeState* Named(char name) { return name == 'a' ? a : name == 'b' ? b : c; }
  // Guard: -1 none, 0 fails, 1 passes. Guards and actions record their index.
  void Add(char from, char to, In input, int guard, int index) {
    Machine::TransitionType t;
    t.from = Named(from);
    t.to = Named(to);
    t.input = input;
    // The index is captured by value because the action runs long after Add has returned.
    t.action = [this, index] { journal.push_back("action" + std::to_string(index)); };
    // With -1 the guard stays an empty std::function, which is a different case from a guard that
    // returns true: it leaves no "guard" entry in the journal.
    if (guard >= 0) {
      t.guard = [this, guard, index] {
        journal.push_back("guard" + std::to_string(index));
        return guard == 1;
      };
    }
    machine.AddTransition(std::move(t));
  }
  // Clears the "enter:a" entry that SetInitialState leaves, so expected journals begin with the
  // first input. Transitions may be added before or after this call.
  void Start() {
    machine.SetInitialState(a);
    journal.clear();
  }

  // Must stay declared before the machine. Members are destroyed in reverse order, and the states
  // write their "destroy" entries here while the machine goes down.
  Journal journal;
  Machine machine;
  ProbeState* a = nullptr;
  ProbeState* b = nullptr;
  ProbeState* c = nullptr;
};

struct EdgeSpec {
  char to;
  In input;
  int guard;  // -1 none, 0 fails, 1 passes
};

struct GuardRow {
  std::string name;
  std::vector<EdgeSpec> edges;  // all from a, in this order
  In input;
  char expectedState;
  Journal expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const GuardRow& row, std::ostream* os) { *os << row.name; }

class GuardOrder : public MachineTest, public ::testing::WithParamInterface<GuardRow> {};

TEST_P(GuardOrder, FirstMatchingTransitionWhoseGuardPassesIsTaken) {
  const GuardRow& row = GetParam();
  // The position in the row becomes the index in the journal: edges[1] records "guard1" and
  // "action1".
  for (std::size_t i = 0; i < row.edges.size(); ++i) {
    Add('a', row.edges[i].to, row.edges[i].input, row.edges[i].guard, static_cast<int>(i));
  }
  Start();
  machine.ProcessInput(row.input);
  EXPECT_EQ(machine.GetActiveState(), Named(row.expectedState));
  EXPECT_EQ(journal, row.expected);
}

// An expected journal lists the guards asked, then exit, action and enter. In the row
// "first_blocked_second_tried" guard0 returns false and guard1 returns true, so a is left, action1
// runs and c is entered. The row names become test names, so they may hold only letters, digits
// and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Rows, GuardOrder,
    ::testing::Values(GuardRow{"no_matching_input", {{'b', In::Go, -1}}, In::Stop, 'a', {}},
                      GuardRow{"no_transitions_at_all", {}, In::Go, 'a', {}},
                      GuardRow{"first_passing_wins_later_guards_untouched",
                               {{'b', In::Go, 1}, {'c', In::Go, 1}},
                               In::Go,
                               'b',
                               {"guard0", "exit:a", "action0", "enter:b"}},
                      GuardRow{"first_blocked_second_tried",
                               {{'b', In::Go, 0}, {'c', In::Go, 1}},
                               In::Go,
                               'c',
                               {"guard0", "guard1", "exit:a", "action1", "enter:c"}},
                      GuardRow{"all_blocked_state_kept",
                               {{'b', In::Go, 0}, {'c', In::Go, 0}},
                               In::Go,
                               'a',
                               {"guard0", "guard1"}},
                      GuardRow{"other_inputs_skipped_without_their_guards",
                               {{'b', In::Stop, 1}, {'c', In::Go, -1}},
                               In::Go,
                               'c',
                               {"exit:a", "action1", "enter:c"}},
                      GuardRow{"empty_guard_passes_before_later_ones",
                               {{'c', In::Go, -1}, {'b', In::Go, 1}},
                               In::Go,
                               'c',
                               {"exit:a", "action0", "enter:c"}},
                      GuardRow{"self_transition_exits_and_enters",
                               {{'a', In::Go, -1}},
                               In::Go,
                               'a',
                               {"exit:a", "action0", "enter:a"}}),
    [](const ::testing::TestParamInfo<GuardRow>& info) { return info.param.name; });

TEST_F(MachineTest, SetInitialStateOnlyEntersAndUpdateGoesToTheCurrentState) {
  // Start is not used here, because it would clear the "enter:a" entry this test expects.
  machine.SetInitialState(a);
  machine.Update(0.5f);
  // Added while the machine already stands in a, and still found by the next input.
  Add('a', 'b', In::Go, -1, 0);
  machine.ProcessInput(In::Go);
  machine.Update(0.25f);
  EXPECT_EQ(journal, (Journal{"enter:a", "update:a:0.500000", "exit:a", "action0", "enter:b",
                              "update:b:0.250000"}));
}

TEST_F(MachineTest, InputFedFromOnEnterOrUpdateRunsFromTheNewState) {
  Add('a', 'b', In::Go, -1, 0);
  Add('b', 'c', In::Go, -1, 1);
  Add('c', 'a', In::Stop, -1, 2);
  // By the time OnEnter runs, b is the active state, so the nested Go finds b to c and not a to b
  // again. The outer call returns with the machine in c.
  b->onEnter = [this] { machine.ProcessInput(In::Go); };
  c->onUpdate = [this] { machine.ProcessInput(In::Stop); };
  Start();
  machine.ProcessInput(In::Go);
  EXPECT_EQ(machine.GetActiveState(), c);
  machine.Update(1.0f);
  EXPECT_EQ(machine.GetActiveState(), a);
  EXPECT_EQ(journal, (Journal{"exit:a", "action0", "enter:b", "exit:b", "action1", "enter:c",
                              "update:c:1.000000", "exit:c", "action2", "enter:a"}));
}

// An input fed while a transition runs would switch states under it: the outer
// transition would then make its own target current without the nested target's
// OnExit. The input is dropped and reported instead.
TEST_F(MachineTest, InputFedFromAnActionOrOnExitIsReportedAndDropped) {
  // Built by hand because the action has to feed an input. It writes no journal entry, which is
  // why no "action0" shows up below.
  Machine::TransitionType t;
  t.from = a;
  t.to = b;
  t.input = In::Go;
  t.action = [this] { machine.ProcessInput(In::Stop); };
  machine.AddTransition(t);
  Add('a', 'c', In::Stop, -1, 1);
  Add('b', 'c', In::Stop, -1, 2);
  b->onExit = [this] { machine.ProcessInput(In::Stop); };
  Add('b', 'a', In::Go, -1, 3);
  Start();
  test::LogCapture log;
  // The action feeds Stop between leaving a and entering b. Both a and b have a transition to c
  // for Stop, so an input that got through from either state would show as "enter:c".
  machine.ProcessInput(In::Go);
  EXPECT_EQ(machine.GetActiveState(), b);
  // This time the Stop comes from b's OnExit. It is dropped too, and the outer transition goes on
  // with action3 and enters a.
  machine.ProcessInput(In::Go);
  EXPECT_EQ(machine.GetActiveState(), a);
  EXPECT_EQ(journal, (Journal{"exit:a", "enter:b", "exit:b", "action3", "enter:a"}));
  // One report for each of the two dropped inputs.
  EXPECT_EQ(log.Count("input fed to a statemachine while it changes state"), 2u);
}

TEST_F(MachineTest, ViolatedPreconditionsAreReportedAndLeaveTheMachineAlone) {
  test::LogCapture log;
  // No initial state is set yet, so both calls are refused. The two message counts below cover
  // them together.
  machine.ProcessInput(In::Go);
  machine.Update(1.0f);
  EXPECT_TRUE(log.Contains("'activeState != nullptr' failed"));
  EXPECT_EQ(log.Count("statemachine not initialized, set initial state"), 1u);
  EXPECT_EQ(log.Count("invalid active state"), 1u);

  Journal strangerJournal;
  ProbeState stranger("stranger", &strangerJournal);
  // The source is a real state, but this machine does not hold it. Only the message about
  // transition.from is expected, not the general one.
  Machine::TransitionType unknownFrom{&stranger, b, In::Go, {}, {}};
  machine.AddTransition(unknownFrom);
  EXPECT_EQ(log.Count("invalid state in transition.from"), 1u);
  EXPECT_EQ(log.Count("invalid transition"), 0u);
  // A null target fails the transition's own validity check, so the failed condition is logged
  // along with the message.
  Machine::TransitionType missingTo{a, nullptr, In::Go, {}, {}};
  machine.AddTransition(missingTo);
  EXPECT_EQ(log.Count("invalid state in transition.to"), 1u);
  EXPECT_EQ(log.Count("'transition.IsValid()' failed"), 1u);

  machine.SetInitialState(nullptr);
  EXPECT_EQ(log.Count("invalid initial state"), 1u);
  EXPECT_EQ(machine.GetActiveState(), nullptr);

  // None of the refused transitions was kept.
  Start();
  // The refused transition with the null target left a on Go. Had it been kept, this input would
  // have found it, and the journal would not be empty.
  machine.ProcessInput(In::Go);
  EXPECT_EQ(machine.GetActiveState(), a);
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(machine.HasState(c));
  EXPECT_FALSE(machine.HasState(&stranger));
}

TEST_F(MachineTest, DestroyingTheMachineDestroysItsStatesWithoutExit) {
  Journal own;
  {
    Machine local;
    local.AddState<ProbeState>("x", &own);
    // The state y is active when the block ends, yet no "exit:y" is expected. The states are
    // destroyed in the order they were added.
    local.SetInitialState(local.AddState<ProbeState>("y", &own));
  }
  EXPECT_EQ(own, (Journal{"enter:y", "destroy:x", "destroy:y"}));
}

std::vector<std::pair<int, std::string>> Lines(const test::LogCapture& log) {
  std::vector<std::pair<int, std::string>> lines;
  for (const auto& record : log.Records()) {
    // rfind with position 0 can match only at the start, so this is a prefix test. Records of
    // other origin are skipped and do not disturb the exact comparison.
    if (record.message.rfind("[StateMachine]", 0) == 0)
      lines.emplace_back(record.level, record.message);
  }
  return lines;
}

TEST_F(MachineTest, LogRecordsFollowTheMaskWithExactTexts) {
  Add('a', 'b', In::Go, 0, 0);
  Add('a', 'c', In::Go, 0, 1);
  Add('a', 'b', In::Stop, 1, 2);
  test::LogCapture log;
  // Sets the nine lowest bits; the list below holds nine different kinds of message. The mask is
  // set before Start so that the starting message is captured as well.
  machine.SetLogMask(0x1FF);
  Start();
  // Both guards for Go return false, so each candidate is logged as BLOCKED, followed by one
  // summary line, and the state stays a.
  machine.ProcessInput(In::Go);
  // This input has no entry in the name table, so its text is empty in both messages.
  machine.ProcessInput(In::Unnamed);
  machine.ProcessInput(In::Stop);
  constexpr int kD = logging::kDebug;
  constexpr int kI = logging::kInfo;
  const std::vector<std::pair<int, std::string>> expected = {
      {kD, "[StateMachine] starting statemachine with state 'a'"},
      {kD, "[StateMachine] new event [current state: 'a', event: OnGo]"},
      {kD, "[StateMachine] possible transition for event 'OnGo' in state 'a' to 'b BLOCKED'"},
      {kD, "[StateMachine] possible transition for event 'OnGo' in state 'a' to 'c BLOCKED'"},
      {kD, "[StateMachine] all transitions are blocked for event 'OnGo' in state 'a'"},
      {kD, "[StateMachine] new event [current state: 'a', event: ]"},
      {kD, "[StateMachine] no transition for event '' in state 'a'"},
      {kD, "[StateMachine] new event [current state: 'a', event: OnStop]"},
      {kD, "[StateMachine] possible transition for event 'OnStop' in state 'a' to 'b VALID'"},
      {kD, "[StateMachine] found transition for event 'OnStop' in state 'a' to next state 'b'"},
      {kI, "[StateMachine] leaving state 'a'"},
      {kD, "[StateMachine] executing action for transition 'a' => 'b'"},
      {kI, "[StateMachine] entering state 'b'"},
  };
  EXPECT_EQ(Lines(log), expected);
  // Each guard ran once per candidate, logging or not.
  EXPECT_EQ(journal, (Journal{"guard0", "guard1", "guard2", "exit:a", "action2", "enter:b"}));
}

TEST_F(MachineTest, MaskSelectsKindsAndZeroWritesNothing) {
  Add('a', 'b', In::Go, -1, 0);
  Add('b', 'a', In::Go, -1, 1);
  test::LogCapture log;
  // No mask has been set at this point: the first Go changes the state from a to b without writing
  // a line.
  Start();
  machine.ProcessInput(In::Go);
  EXPECT_TRUE(Lines(log).empty());
  // The kinds are single flags joined with a bitwise or. The second Go goes from b back to a, and
  // its event, candidate and action messages are filtered out.
  machine.SetLogMask(static_cast<std::uint32_t>(fsm::LogMsg::EnteringState) |
                     static_cast<std::uint32_t>(fsm::LogMsg::LeavingState));
  machine.ProcessInput(In::Go);
  const std::vector<std::pair<int, std::string>> expected = {
      {logging::kInfo, "[StateMachine] leaving state 'b'"},
      {logging::kInfo, "[StateMachine] entering state 'a'"},
  };
  EXPECT_EQ(Lines(log), expected);
}

}  // namespace vantorq::fsmtest
