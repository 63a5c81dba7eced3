/*
 * Checks in which order an ActionList calls the hooks of its actions and when changes to the list
 * take effect. Recorder actions append each hook to a log, which the tests compare with the exact
 * sequence expected. An update first applies queued changes, then walks from the back, which is
 * the top, to the front and runs the actions whose lanes are free. Single inserts and removals act
 * at once outside an update, but wait for the next one when made during an update or after
 * SetDeferred(true).
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/actionlist/actionlist.h"

namespace vantorq::actionlist {
namespace {

// The users' action base, as an enemy type or the game states declare theirs.
struct TestAction : virtual ActionInterfaceInternal {};

using Log = std::vector<std::string>;

// Writes "<name>:<hook>" for every hook into the shared log.
template <typename Self>
class RecorderBase : public TestAction, public SharedDataAction<TestAction, Log> {
 public:
  // The action keeps using the log up to its own destruction, so the log must outlive it.
  RecorderBase(ActionListActionInterface<TestAction>* owner, const std::string& name, Log* log,
               int lanes, int blockingLanes)
      : SharedDataAction<TestAction, Log>(owner, name, log) {
    SetLanes(lanes);
    SetBlockingLanes(blockingLanes);
  }
  // The name and the log are still reachable here, because the SharedDataAction base is destroyed
  // after this body has run.
  ~RecorderBase() override { Write("destroyed"); }

  // Lets a test change the list from inside the walk; it runs after "Update" is logged, so hooks
  // it triggers appear behind that entry.
  std::function<void(RecorderBase&)> onUpdate;

  void Update(float) override {
    Write("Update");
    if (onUpdate) onUpdate(*this);
  }
  void OnStarted() override { Write("OnStarted"); }
  void OnBlocked() override { Write("OnBlocked"); }
  void OnUnblocked() override { Write("OnUnblocked"); }
  void OnPaused() override { Write("OnPaused"); }
  void OnResumed() override { Write("OnResumed"); }
  void OnActivated() override { Write("OnActivated"); }
  void OnRemoved() override { Write("OnRemoved"); }
  // Self is the concrete class, which gives Recorder and OtherRecorder different ids although they
  // share all their code. The RemoveAllOfType tests rely on that.
  TypeId GetTypeId() const override { return TypeIdOf<Self>(); }

 private:
  void Write(const char* hook) { GetSharedData()->push_back(GetName() + ":" + hook); }
};
class Recorder : public RecorderBase<Recorder> {
  using RecorderBase::RecorderBase;
};
class OtherRecorder : public RecorderBase<OtherRecorder> {
  using RecorderBase::RecorderBase;
};

class ActionListTest : public ::testing::Test {
 public:
  // Builds an action that names the fixture's list as its owner but is not yet in it; the caller
  // decides how to insert it.
  template <typename R = Recorder>
  std::unique_ptr<R> Make(const std::string& name, int lanes = 1, int blocking = 1) {
    return std::make_unique<R>(&list, name, &log, lanes, blocking);
  }
  template <typename R = Recorder>
  R* Back(const std::string& name, int lanes = 1, int blocking = 1) {
    auto action = Make<R>(name, lanes, blocking);
    // The pointer is taken before the move empties the unique_ptr. It stays valid until the list
    // destroys the action.
    R* raw = action.get();
    list.PushBack(std::move(action));
    return raw;
  }
  // Empties the log as it reads it, so the next expectation sees just the hooks called since.
  Log Take() { return std::exchange(log, {}); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Front to back. GetName is reached through DefaultAction, a sibling base of TestAction within
    // the recorder, hence the dynamic_cast; on a reference it throws if an action has no such
    // base.
    for (const auto& action : list.GetActions())
      names.push_back(dynamic_cast<DefaultAction<TestAction>&>(*action).GetName());
    return names;
  }

  // Declared before the list so that it is destroyed after it: the list's destruction still makes
  // actions write here.
  Log log;
  ActionList<TestAction> list;
};

TEST_F(ActionListTest, FirstRunStartsThenActivatesThenUpdates) {
  Back("A");
  list.Update(0.016f);
  EXPECT_EQ(Take(), (Log{"A:OnStarted", "A:OnActivated", "A:Update"}));
  // The start hooks belong to the first run; an action that keeps running gets just Update.
  list.Update(0.016f);
  EXPECT_EQ(Take(), Log{"A:Update"});
}

TEST_F(ActionListTest, UpdateOfAnEmptyListCallsNoHook) {
  list.Update(0.016f);
  EXPECT_TRUE(list.Empty());
  EXPECT_TRUE(log.empty());
}

// Whether the front action runs under one back action, by lane masks.
TEST_F(ActionListTest, LanesDecideWhichActionsRun) {
  struct Case {
    int frontLanes, backLanes, backBlocking;
    bool frontRuns;
  };
  // The front runs when frontLanes & backBlocking is 0. For {3, 2, 2} that is 3 & 2 = 2, so it is
  // blocked; for {2, 1, 1} it is 2 & 1 = 0, so it runs. The lanes of the back action do not matter
  // here, as nothing lies above it to block it.
  const std::vector<Case> cases = {
      {1, 1, 1, false},      // defaults: the top blocks the rest
      {2, 1, 1, true},       // disjoint lanes
      {1, 2, 2, true},       // a damage action in lane 2 leaves lane 1 alone
      {3, 2, 2, false},      // one shared lane is enough to block
      {1, 255, 255, false},  // a stun blocks every lane
      {1, 1, 0, true},       // an action that blocks nothing
      {0, 255, 255, true},   // an action that needs no lane always runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.frontLanes << "/" << c.backLanes << "/" << c.backBlocking);
    Log local;  // outlives the list, whose destruction still writes to it
    ActionList<TestAction> own;
    own.PushBack(std::make_unique<Recorder>(&own, "front", &local, c.frontLanes, 1));
    own.PushBack(std::make_unique<Recorder>(&own, "back", &local, c.backLanes, c.backBlocking));
    own.Update(0.016f);
    const bool ran = std::find(local.begin(), local.end(), "front:Update") != local.end();
    EXPECT_EQ(ran, c.frontRuns);
    // The back action runs in every case, so the count is 1 without the front and 2 with it.
    EXPECT_EQ(own.GetLastRunActions().size(), c.frontRuns ? 2u : 1u);
  }
}

// The blocked lanes build up on the way to the front. The top adds 2; the middle needs 2 and is
// skipped, so its own 1 is not added; the front needs 1, and 1 & 2 = 0 lets it run.
TEST_F(ActionListTest, BlockingMaskOnlyAffectsActionsInFront) {
  Recorder* front = Back("front", 1, 1);
  Recorder* middle = Back("middle", 2, 1);  // would block lane 1 for the front
  Back("top", 1, 2);                        // blocks lane 2 only; runs first
  list.Update(0.016f);
  EXPECT_EQ(Take(), (Log{"top:OnStarted", "top:OnActivated", "top:Update", "front:OnStarted",
                         "front:OnActivated", "front:Update"}))
      << "the middle is blocked by the top's lane 2; a skipped action blocks nothing";
  EXPECT_FALSE(list.GetLastRunActions().contains(middle));
  (void)front;
}

TEST_F(ActionListTest, FinishedTopReleasesTheActionBelowInTheSameUpdate) {
  Back("A");
  Recorder* b = Back("B");
  list.Update(0.016f);
  // A has not run yet, so being blocked from the start earns it no OnBlocked.
  EXPECT_EQ(Take(), (Log{"B:OnStarted", "B:OnActivated", "B:Update"}));

  b->SetFinished();
  // The finished B gets OnRemoved in this update and no longer blocks lane 1, so A starts without
  // losing a frame. B itself is still in the list.
  list.Update(0.016f);
  EXPECT_EQ(Take(), (Log{"B:OnRemoved", "A:OnStarted", "A:OnActivated", "A:Update"}));
  EXPECT_EQ(list.Size(), 2u) << "a finished action leaves at the start of the next update";

  // B is taken out and destroyed before the walk, which is why its entry comes ahead of A's
  // Update.
  list.Update(0.016f);
  EXPECT_EQ(Take(), (Log{"B:destroyed", "A:Update"}));
  EXPECT_EQ(Names(), std::vector<std::string>{"A"});
}

TEST_F(ActionListTest, ActionThatStopsRunningIsBlockedOnceAndResumesWithAllHooks) {
  Recorder* a = Back("A");
  list.Update(0.016f);
  Take();
  Recorder* b = Back("B");
  EXPECT_EQ(list.Back(), b);
  // A ran in the previous update and does not in this one; that change is what calls OnBlocked.
  list.Update(0.016f);
  EXPECT_EQ(Take(), (Log{"B:OnStarted", "B:OnActivated", "B:Update", "A:OnBlocked"}));
  EXPECT_TRUE(a->IsBlocked());
  EXPECT_FALSE(a->IsActivated());
  list.Update(0.016f);
  EXPECT_EQ(Take(), Log{"B:Update"}) << "OnBlocked only once";

  b->SetFinished();
  list.Update(0.016f);
  // On resuming, OnActivated comes before OnStarted, the reverse of a first run. OnStarted can
  // therefore run more than once in an action's life.
  EXPECT_EQ(Take(),
            (Log{"B:OnRemoved", "A:OnUnblocked", "A:OnActivated", "A:OnStarted", "A:Update"}));
  EXPECT_FALSE(a->IsBlocked());
  EXPECT_TRUE(a->IsActivated());
}

TEST_F(ActionListTest, PausedActionIsSkippedAndBlocksNothing) {
  Recorder* front = Back("front");
  Recorder* top = Back("top");
  list.Update(0.016f);
  Take();

  // Pausing calls its hook right away, outside any update.
  top->SetPaused(true);
  top->SetPaused(true);
  EXPECT_EQ(Take(), Log{"top:OnPaused"}) << "pausing a paused action calls no hook";
  list.Update(0.016f);
  // The top is visited first, yet its OnBlocked follows the front's Update: blocked hooks come
  // after the updates of the actions that run.
  EXPECT_EQ(Take(), (Log{"front:OnStarted", "front:OnActivated", "front:Update", "top:OnBlocked"}));

  // Resuming also calls its hook at once, but OnUnblocked waits until the action really runs again
  // in the next update.
  top->SetPaused(false);
  EXPECT_EQ(Take(), Log{"top:OnResumed"});
  list.Update(0.016f);
  EXPECT_EQ(Take(), (Log{"top:OnUnblocked", "top:OnActivated", "top:OnStarted", "top:Update",
                         "front:OnBlocked"}));
  (void)front;
}

TEST_F(ActionListTest, PushFrontOrderDependsOnWhetherChangesAreDeferred) {
  for (bool deferred : {true, false}) {
    SCOPED_TRACE(deferred);
    Log local;  // outlives the list, whose destruction still writes to it
    ActionList<TestAction> own;
    own.PushBack(std::make_unique<Recorder>(&own, "front", &local, 1, 1));
    // "front" is already in the list at this point, so the setting affects X and Y alone.
    own.SetDeferred(deferred);
    own.PushFront(std::make_unique<Recorder>(&own, "X", &local, 1, 1));
    own.PushFront(std::make_unique<Recorder>(&own, "Y", &local, 1, 1));
    own.Update(0.016f);
    std::vector<std::string> names;
    for (const auto& a : own.GetActions())
      names.push_back(dynamic_cast<DefaultAction<TestAction>&>(*a).GetName());
    // Immediate pushes each go to the very front, so the later Y ends up before X. Deferred ones
    // keep their call order and land together ahead of "front".
    EXPECT_EQ(names, deferred ? (std::vector<std::string>{"X", "Y", "front"})
                              : (std::vector<std::string>{"Y", "X", "front"}));
  }
}

TEST_F(ActionListTest, InsertsPlaceActionsByReference) {
  struct Case {
    const char* what;
    std::function<void(ActionList<TestAction>&, TestAction* reference, std::unique_ptr<TestAction>)>
        insert;
    bool useStrangerReference;
    std::vector<std::string> expected;
  };
  // Built but not inserted anywhere, so it serves as a reference that the list under test cannot
  // find.
  Recorder stranger(&list, "stranger", &log, 1, 1);
  // An unknown reference does not lose the new action: both kinds of insert then put it at the
  // back.
  const std::vector<Case> cases = {
      {"after",
       [](auto& l, TestAction* r, auto a) { l.InsertAfter(std::move(a), r); },
       false,
       {"A", "B", "N", "C"}},
      {"before",
       [](auto& l, TestAction* r, auto a) { l.InsertBefore(std::move(a), r); },
       false,
       {"A", "N", "B", "C"}},
      {"after unknown",
       [](auto& l, TestAction* r, auto a) { l.InsertAfter(std::move(a), r); },
       true,
       {"A", "B", "C", "N"}},
      {"before unknown",
       [](auto& l, TestAction* r, auto a) { l.InsertBefore(std::move(a), r); },
       true,
       {"A", "B", "C", "N"}},
  };
  for (bool deferred : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (deferred ? " deferred" : ""));
      Log local;
      ActionList<TestAction> own;
      own.PushBack(std::make_unique<Recorder>(&own, "A", &local, 1, 1));
      auto b = std::make_unique<Recorder>(&own, "B", &local, 1, 1);
      // Read before b is moved into the list; the object itself stays where it is, so the pointer
      // remains a valid reference afterwards.
      TestAction* reference =
          c.useStrangerReference ? static_cast<TestAction*>(&stranger) : b.get();
      own.PushBack(std::move(b));
      own.PushBack(std::make_unique<Recorder>(&own, "C", &local, 1, 1));
      own.SetDeferred(deferred);
      c.insert(own, reference, std::make_unique<Recorder>(&own, "N", &local, 1, 1));
      // While deferred, N is still waiting and the size stays 3; otherwise it has joined and makes
      // it 4.
      EXPECT_EQ(own.Size(), deferred ? 3u : 4u);
      own.Update(0.0f);
      std::vector<std::string> names;
      for (const auto& a : own.GetActions())
        names.push_back(dynamic_cast<DefaultAction<TestAction>&>(*a).GetName());
      EXPECT_EQ(names, c.expected);
    }
  }
  log.clear();
}

TEST_F(ActionListTest, RemoveAllWaitsForTheNextUpdateAndRemovesEachOnce) {
  Back("A");
  Back("B");
  // Waits although the list is not deferred, unlike Remove and RemoveAllOfType, which act at once
  // in that state.
  list.RemoveAll();
  EXPECT_EQ(list.Size(), 2u);
  EXPECT_TRUE(log.empty()) << "no hook before the next update";
  list.Update(0.016f);
  EXPECT_TRUE(list.Empty());
  // Each action is destroyed right after its hook, before the next one's hook runs.
  EXPECT_EQ(Take(), (Log{"A:OnRemoved", "A:destroyed", "B:OnRemoved", "B:destroyed"}));
}

// An update applies every queued insert, then every queued removal; RemoveAll
// and RemoveAllOfType take the actions that are in the list when called, so
// actions still waiting for insertion stay.
TEST_F(ActionListTest, QueuedInsertsApplyBeforeQueuedRemovals) {
  // The changes run on a list that holds just "old" and is deferred, unless the case itself turns
  // that off.
  struct Case {
    const char* name;
    std::function<void(ActionListTest&)> changes;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"push, push, RemoveAll, push",
       [](ActionListTest& t) {
         // A and B are still queued when RemoveAll is called, so it takes just "old" and they
         // survive along with Death.
         t.list.PushBack(t.Make("A"));
         t.list.PushBack(t.Make("B"));
         t.list.RemoveAll();
         t.list.PushBack(t.Make("Death"));
       },
       {"A", "B", "Death"}},
      {"RemoveAll, push",
       [](ActionListTest& t) {
         t.list.RemoveAll();
         t.list.PushBack(t.Make("Death"));
       },
       {"Death"}},
      {"push, RemoveAllOfType, push",
       [](ActionListTest& t) {
         t.list.PushBack(t.Make<OtherRecorder>("o1"));
         t.list.RemoveAllOfType(TypeIdOf<OtherRecorder>());
         t.list.PushBack(t.Make<OtherRecorder>("o2"));
       },
       {"old", "o1", "o2"}},
      {"RemoveAllOfType of an action in the list, push",
       [](ActionListTest& t) {
         t.list.RemoveAllOfType(TypeIdOf<Recorder>());
         t.list.PushBack(t.Make("new"));
       },
       {"new"}},
      {"RemoveAll, then Remove outside the update, push",
       [](ActionListTest& t) {
         t.list.SetDeferred(false);
         // RemoveAll queues the removal of "old", then Remove destroys it at once. The update must
         // cope with a queued removal whose action is already gone, and must still keep "new".
         t.list.RemoveAll();
         t.list.Remove(dynamic_cast<Recorder*>(t.list.Front()));
         t.list.PushBack(t.Make("new"));
       },
       {"new"}},
      {"Remove, then RemoveAll: one removal",
       [](ActionListTest& t) {
         // The same action is asked to go twice, and the second request must not cost the newly
         // pushed "front" its place.
         t.list.Remove(dynamic_cast<Recorder*>(t.list.Front()));
         t.list.RemoveAll();
         t.list.PushFront(t.Make("front"));
       },
       {"front"}},
      {"insert after a queued push, then remove it",
       [](ActionListTest& t) {
         auto a = t.Make("A");
         Recorder* raw = a.get();
         t.list.PushBack(std::move(a));
         // The reference is itself still queued. Inserts apply in call order, so A is in the list
         // when B looks for it; the removal of A comes last and leaves B behind "old".
         t.list.InsertAfter(t.Make("B"), raw);
         t.list.Remove(raw);
       },
       {"old", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops actions and queued changes of the previous case, so that each case starts from "old"
    // alone.
    list.Clear();
    Back("old");
    list.SetDeferred(true);
    c.changes(*this);
    list.SetDeferred(false);
    list.Update(0.125f);
    EXPECT_EQ(Names(), c.expected);
  }
  list.Clear();
  log.clear();
}

TEST_F(ActionListTest, RemoveRunsItsHookAtOnceAndOnlyOnce) {
  Back("A");
  Recorder* b = Back("B");
  list.SetDeferred(true);
  list.Remove(b);
  EXPECT_EQ(Take(), Log{"B:OnRemoved"}) << "the hook runs at once even while deferred";
  EXPECT_EQ(list.Size(), 2u);
  list.Remove(b);
  EXPECT_TRUE(log.empty()) << "no second OnRemoved";
  list.SetDeferred(false);
  // B leaves before the walk, so A is no longer blocked and starts in this same update.
  list.Update(0.016f);
  EXPECT_EQ(Take(), (Log{"B:destroyed", "A:OnStarted", "A:OnActivated", "A:Update"}));

  Recorder* a = dynamic_cast<Recorder*>(list.Front());
  // Destroys the action during the call; the pointer must not be used afterwards.
  list.Remove(a);
  EXPECT_EQ(Take(), (Log{"A:OnRemoved", "A:destroyed"})) << "outside an update: at once";
  EXPECT_TRUE(list.Empty());
}

TEST_F(ActionListTest, RemoveAllOfTypeRemovesMatchingActionsAndKeepsTheOthersInOrder) {
  Back("a1");
  Back<OtherRecorder>("o1");
  Back<OtherRecorder>("o2");
  Back("a2");
  Back<OtherRecorder>("o3");
  // The list is not deferred, so the actions are gone when the call returns; no update is needed
  // before checking the names.
  list.RemoveAllOfType(TypeIdOf<OtherRecorder>());
  EXPECT_EQ(Names(), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(Take(), (Log{"o1:OnRemoved", "o1:destroyed", "o2:OnRemoved", "o2:destroyed",
                         "o3:OnRemoved", "o3:destroyed"}));

  Back<OtherRecorder>("o4");
  list.SetDeferred(true);
  list.RemoveAllOfType(TypeIdOf<OtherRecorder>());
  EXPECT_TRUE(log.empty()) << "while deferred the hook waits for the removal";
  list.SetDeferred(false);
  list.Update(0.016f);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a1", "a2"}));
  // Just the first entry matters: the removal comes before any hook of the actions that run in
  // this update.
  EXPECT_EQ(log.front(), "o4:OnRemoved");
}

// All actions here block no lane, so each action in the list runs in every update and the log
// shows exactly when a change takes effect.
TEST_F(ActionListTest, ChangesMadeDuringAnUpdateApplyAtTheNextOne) {
  Recorder* top = Back("top", 1, 0);
  Recorder* front = nullptr;
  // Outside an update the push takes effect at once, so Front() returns the new action.
  list.PushFront(Make("front", 1, 0));
  front = dynamic_cast<Recorder*>(list.Front());
  bool changed = false;
  top->onUpdate = [&](auto&) {
    // The second update calls this again, when front has been destroyed; without the flag, Remove
    // would get a dangling pointer and another action would be pushed.
    if (!std::exchange(changed, true)) {
      list.PushBack(Make("pushed", 1, 0));
      list.Remove(front);  // hook now; still visited later in this walk
    }
  };
  list.Update(0.016f);
  // The front starts and updates even after its OnRemoved, because the removal does not take it
  // out of the running walk.
  EXPECT_EQ(Take(), (Log{"top:OnStarted", "top:OnActivated", "top:Update", "front:OnRemoved",
                         "front:OnStarted", "front:OnActivated", "front:Update"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"front", "top"}));

  // Queued changes are applied first: "pushed" joins at the back and "front" is destroyed. The
  // walk then begins with "pushed", the new top.
  list.Update(0.016f);
  EXPECT_EQ(Names(), (std::vector<std::string>{"top", "pushed"}));
  EXPECT_EQ(Take(), (Log{"front:destroyed", "pushed:OnStarted", "pushed:OnActivated",
                         "pushed:Update", "top:Update"}));
}

TEST_F(ActionListTest, LastRunActionsAreThoseThatRanInTheLatestUpdate) {
  Recorder* front = Back("front");
  Recorder* side = Back("side", 2, 2);
  Recorder* top = Back("top");
  list.Update(0.016f);
  // The top blocks lane 1, which stops the front, while side needs lane 2 and runs.
  EXPECT_EQ(list.GetLastRunActions(), (std::set<TestAction*>{side, top}));
  top->SetFinished();
  list.Update(0.016f);
  // The finished top is still in the list during this update, but it did not run and so is missing
  // from the set.
  EXPECT_EQ(list.GetLastRunActions(), (std::set<TestAction*>{side, front}));
}

TEST_F(ActionListTest, ClearTakesEveryActionOutAtOnceAndDropsQueuedChanges) {
  Back("A");
  Recorder* b = Back("B");
  list.Update(0.016f);
  Take();
  list.SetDeferred(true);
  list.Remove(b);  // hook now, removal queued
  list.PushBack(Make("queued"));
  EXPECT_EQ(Take(), Log{"B:OnRemoved"});
  // Acts at once even though the list is deferred. B already had its OnRemoved and is just
  // destroyed.
  list.Clear();
  // Front to back, each hook once, each destroyed right after; the queued
  // action never joins the list.
  EXPECT_EQ(Take(), (Log{"A:OnRemoved", "A:destroyed", "B:destroyed", "queued:destroyed"}));
  EXPECT_TRUE(list.Empty());
  // The set holds raw pointers, so entries left over would point to destroyed actions.
  EXPECT_TRUE(list.GetLastRunActions().empty());
  // The list goes on as a new one: a new action starts afresh, and the
  // queued removal of the old B is gone with it.
  list.SetDeferred(false);
  Back("C");
  list.Update(0.016f);
  EXPECT_EQ(Take(), (Log{"C:OnStarted", "C:OnActivated", "C:Update"}));
  EXPECT_EQ(Names(), std::vector<std::string>{"C"});
}

TEST_F(ActionListTest, DestructionRemovesBackToFrontThenDestroysFrontToBack) {
  {
    // Uses the fixture's log, which outlives this scope and so can be read after the list is gone.
    ActionList<TestAction> own;
    own.PushBack(std::make_unique<Recorder>(&own, "A", &log, 1, 1));
    own.PushBack(std::make_unique<Recorder>(&own, "B", &log, 1, 1));
    own.PushBack(std::make_unique<Recorder>(&own, "C", &log, 1, 1));
    own.SetDeferred(true);
    own.Remove(own.Back());  // C's hook runs now; its removal waits
    own.PushBack(std::make_unique<Recorder>(&own, "queued", &log, 1, 1));
    EXPECT_EQ(Take(), Log{"C:OnRemoved"});
  }
  // Unlike Clear, destruction runs the outstanding hooks before it destroys anything. C had its
  // hook already and gets no second one; the queued action, which had not joined, is destroyed
  // without any.
  EXPECT_EQ(Take(), (Log{"B:OnRemoved", "A:OnRemoved", "queued:destroyed", "A:destroyed",
                         "B:destroyed", "C:destroyed"}));
}

}  // namespace
}  // namespace vantorq::actionlist
