// The frame simulation: a fake core with a 1280 x 720 camera at the origin and
// probe objects with settable bounds. Each row runs frames; actions run before
// a frame's update (additions and removals made then are applied at that
// frame's end, as if made during it). Rows compare the full hook log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "config/gamedata.h"
#include "fakecore.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "logcapture.h"
#include "probe.h"

namespace vantorq::test {
namespace {

using Group = GameObjectUpdateGroup;

AABB Box(float x0, float y0, float x1, float y1) { return AABB{{x0, y0}, {x1, y1}}; }

// The three boxes stand for the zones the rows rely on. The first overlaps the 1280 x 720 view,
// the second misses the view but lies inside the default update box that ends at (3072, 4096), and
// the third lies outside both.
const AABB kInView = Box(0, 0, 10, 10);
const AABB kInRangeOutOfView = Box(2000, 2000, 2010, 2010);
const AABB kFarAway = Box(50000, 50000, 50010, 50010);

// Records the frame stages that reach the core's system event queue.
class StageRecorder : public SystemEventHandler {
 public:
  explicit StageRecorder(SystemEventQueue& queue) : SystemEventHandler(queue, 0) {}
  void OnSystemEvent(SystemEvent& event) override {
    // Events of other types are skipped, so their codes cannot mix into the stages a test
    // compares.
    if (event.Is(SystemEventType::Frame)) stages.push_back(event.code);
  }
  std::vector<std::int32_t> stages;
};

// Members are destroyed in reverse order, so the log goes before the core. The destructor
// therefore clears the list first: probes write a "~" line when they die, and if they lived until
// the core's end they would write into a log that no longer exists.
class Harness {
 public:
  ~Harness() { core.GetGameObjectList().Clear(); }

  // Ownership goes to the list; only a raw probe pointer stays here under the name. The object is
  // merely queued after this call and joins the list at the next change pass. A second Add with
  // the same name replaces the map entry.
  Probe* Add(const std::string& name, Group group, AABB box, std::int32_t persistent = 0) {
    Probe* probe = nullptr;
    auto object = MakeProbeObject(&core, name, group, box, &log, &probe, persistent);
    probes[name] = probe;
    list().AddGameObject(std::move(object));
    return probe;
  }
  // Valid only while the object lives, because the map keeps its pointer after the object is
  // destroyed. An unknown name throws from at().
  GameObject* Object(const std::string& name) { return probes.at(name)->GetGameObject(); }
  GameObjectList& list() { return core.GetGameObjectList(); }

  FakeCore core;
  StageRecorder recorder{core.GetSystemEventQueue()};
  ProbeLog log;
  std::map<std::string, Probe*> probes;
};

// An expected line holds the frame number, the object's name and the hook, with "~" for
// destruction. The last two members have defaults, so a row can end after its hook log; one that
// needs a check but no record counts passes {} between them.
struct Row {
  const char* name;
  int frames;
  // Runs before the update of every frame, with the frame's number.
  std::function<void(Harness&, int)> before;
  std::vector<std::string> expected;
  // Log texts and how many records contain them.
  std::vector<std::pair<std::string, std::size_t>> records = {};
  // Checked after the last frame.
  std::function<void(Harness&)> check = nullptr;
};

void RunRow(const Row& row) {
  SCOPED_TRACE(row.name);
  LogCapture capture;
  Harness h;
  for (int frame = 0; frame < row.frames; ++frame) {
    // Set before the actions run, so that lines they cause at once, such as those of a shutdown
    // dispatch, carry the same number as the update that follows.
    h.log.frame = frame;
    if (row.before) row.before(h, frame);
    h.core.Frame(0.016f);
  }
  // Compared while the harness is still alive, so the "~" lines from its closing Clear are not
  // part of any row's expected log.
  EXPECT_EQ(h.log.lines, row.expected);
  for (const auto& [text, count] : row.records) EXPECT_EQ(capture.Count(text), count) << text;
  if (row.check) row.check(h);
}

TEST(GameObjectList, ObjectListRows) {
  const Row rows[] = {
      {"an object added in frame N is activated at its end and first updated in N+1",
       2,
       [](Harness& h, int f) {
         if (f == 0) h.Add("a", Group::InUpdateRange, kInView);
       },
       {"0 a OnActivate", "1 a Update", "1 a LateUpdate"}},
      {"an object removed during a frame is updated to its end, then released and destroyed",
       2,
       [](Harness& h, int f) {
         if (f == 0) h.Add("a", Group::Always, kInView);
         if (f == 1) h.list().RemoveGameObject(h.Object("a"));
       },
       {"0 a OnActivate", "1 a Update", "1 a LateUpdate", "1 a OnRelease", "1 a ~"}},
      {"a double remove is reported once and destroys once",
       2,
       [](Harness& h, int f) {
         if (f == 0) h.Add("a", Group::Always, kInView);
         if (f == 1) {
           // Both calls reach a live object, since destruction waits for the frame's end. The
           // second call brings the double remove record; at the change pass one request releases
           // the object and the other ends as the unknown gameobject record.
           h.list().RemoveGameObject(h.Object("a"));
           h.list().RemoveGameObject(h.Object("a"));
         }
       },
       {"0 a OnActivate", "1 a Update", "1 a LateUpdate", "1 a OnRelease", "1 a ~"},
       {{"double remove in same frame for 'a', type: 'probe'", 1},
        {"unable to release unknown gameobject", 1}}},
      {"an object that removes itself twice in a frame is passed on twice: reported, destroyed "
       "once",
       2,
       [](Harness& h, int f) {
         if (f == 0) h.Add("a", Group::Always, kInView);
         if (f == 1) {
           h.Object("a")->Remove();
           h.Object("a")->Remove();
         }
       },
       {"0 a OnActivate", "1 a Update", "1 a LateUpdate", "1 a OnRelease", "1 a ~"},
       {{"double remove in same frame for 'a', type: 'probe'", 1},
        {"unable to release unknown gameobject", 1}}},
      {"a Visible object in range but out of view is activated, then disabled",
       3,
       [](Harness& h, int f) {
         // Being within the update range is enough for activation at insertion. The view counts
         // from frame 1 on and disables the object before any Update. Frame 2 adds no line, so the
         // deactivation is not repeated.
         if (f == 0) h.Add("v", Group::Visible, kInRangeOutOfView);
       },
       {"0 v OnActivate", "1 v OnDeactivate"}},
      {"a Never object in range is activated at insertion and disabled next frame",
       2,
       [](Harness& h, int f) {
         if (f == 0) h.Add("n", Group::Never, kInView);
       },
       {"0 n OnActivate", "1 n OnDeactivate"}},
      {"an object out of range is disabled at insertion and never updated",
       2,
       [](Harness& h, int f) {
         if (f == 0) h.Add("far", Group::InUpdateRange, kFarAway);
       },
       {"0 far OnDeactivate"}},
      {"the default update box reaches (3072, 4096), touching counts",
       1,
       [](Harness& h, int f) {
         if (f != 0) return;
         // "edge" shares only the corner point (3072, 4096) with the update box, and that is
         // enough. "out" starts at x = 3073, one unit past the side, and is disabled although its
         // y range fits. "low" tests the opposite corner at (-3072, -4096).
         h.Add("edge", Group::InUpdateRange, Box(3072, 4096, 3080, 4100));
         h.Add("out", Group::InUpdateRange, Box(3073, 0, 3080, 10));
         h.Add("low", Group::InUpdateRange, Box(-3080, -4100, -3072, -4096));
       },
       {"0 edge OnActivate", "0 out OnDeactivate", "0 low OnActivate"},
       {},
       [](Harness& h) {
         // The box is symmetric about the camera's offset, here (0, 0), and not about the middle
         // of the view.
         const AABB box = h.list().GetUpdateQueryBox();
         EXPECT_EQ(box.min, glm::vec2(-3072, -4096));
         EXPECT_EQ(box.max, glm::vec2(3072, 4096));
       }},
      {"an object that draws nothing is updated from the always list until it draws",
       3,
       [](Harness& h, int f) {
         if (f == 0) {
           // A default AABB is null and cannot be hashed, so the object goes to the always list in
           // spite of its InUpdateRange group.
           Probe* p = h.Add("e", Group::InUpdateRange, AABB{});
           p->onUpdate = [&h](Probe& self) {
             if (h.log.frame == 1) self.SetBounds(kInView);
           };
         }
         if (f == 1) {
           EXPECT_TRUE(h.list().IsInAlwaysUpdateList(h.Object("e")));
         }
       },
       // Hashed during frame 1's update, it is not in that frame's query: no late update.
       {"0 e OnActivate", "1 e Update", "2 e Update", "2 e LateUpdate"},
       {},
       [](Harness& h) {
         EXPECT_FALSE(h.list().IsInAlwaysUpdateList(h.Object("e")));
         // Leaving the always list has to go with entering the hash. An object in both could be
         // updated twice in a frame, and one in neither would be missed.
         EXPECT_EQ(h.list().GetSpatialHashSize(), 1u);
       }},
      {"a Visible object leaving the view in its own update is not late-updated",
       3,
       [](Harness& h, int f) {
         if (f == 0) {
           Probe* p = h.Add("v", Group::Visible, kInView);
           // The bounds change during Update in frame 1 and already cost the object that frame's
           // LateUpdate, so visibility is judged again after the update. The deactivation itself
           // follows in frame 2.
           p->onUpdate = [](Probe& self) { self.SetBounds(kInRangeOutOfView); };
         }
       },
       {"0 v OnActivate", "1 v Update", "2 v OnDeactivate"}},
      {"an object moving out of range is disabled and re-hashed",
       3,
       [](Harness& h, int f) {
         if (f == 0) {
           Probe* p = h.Add("m", Group::InUpdateRange, kInView);
           // Unlike the Visible object above, this one still gets its LateUpdate in the frame in
           // which it moves away. It is disabled in frame 2, when its box at 50000 is out of
           // range.
           p->onUpdate = [](Probe& self) { self.SetBounds(kFarAway); };
         }
       },
       {"0 m OnActivate", "1 m Update", "1 m LateUpdate", "2 m OnDeactivate"}},
      {"releasing the non-persistent objects keeps the persistent ones",
       2,
       [](Harness& h, int f) {
         if (f == 0) {
           h.Add("keep", Group::Always, kInView, 1);
           Probe* gone = h.Add("gone", Group::Always, kInView);
           // This hook runs in the middle of the release, when additions are refused. "late" gets
           // no OnActivate line, and its "~" comes after that of "gone", so the refused object is
           // dropped only once the one being released has been destroyed.
           gone->onRelease = [&h](Probe& self) {
             auto late = MakeProbeObject(&h.core, "late", Group::Always, kInView, &h.log);
             h.list().AddGameObject(std::move(late));
             (void)self;
           };
         }
         if (f == 1) {
           // The 9 is a marker that sets the lines of the direct release call apart from those of
           // frame 1; the real number is put back before the update runs.
           h.log.frame = 9;
           h.list().ReleaseNonPersistentGameObjects();
           h.log.frame = 1;
         }
       },
       {"0 keep OnActivate", "0 gone OnActivate", "9 gone OnRelease", "9 gone ~", "9 late ~",
        "1 keep Update", "1 keep LateUpdate"},
       {{"unable to add objects while clearing list, ignoring object: 'late'", 1}},
       [](Harness& h) {
         ASSERT_EQ(h.list().GetObjects().size(), 1u);
         EXPECT_EQ(h.list().GetAlwaysUpdateListSize(), 1u);
       }},
      {"a release goes in list order around the persistent ones; each object is gone before the "
       "next one's hooks run",
       2,
       [](Harness& h, int f) {
         if (f == 0) {
           // "a" and "c" belong to the always list, "keep" and "b" to the hash. The expected order
           // a, b, c therefore shows that the release follows the main list and does not empty one
           // container after the other.
           h.Add("a", Group::Always, kInView);
           h.Add("keep", Group::InUpdateRange, kInView, 1);
           Probe* b = h.Add("b", Group::InUpdateRange, kInRangeOutOfView);
           h.Add("c", Group::Always, kInView);
           // Runs while "b" is being released but still exists. A release hook can look up its own
           // object and later ones, and gets null for one destroyed before it.
           b->onRelease = [&h](Probe& self) {
             EXPECT_EQ(h.list().FindGameObjectByName("a"), nullptr);
             EXPECT_EQ(h.list().FindGameObjectByName("b"), self.GetGameObject());
             EXPECT_EQ(h.list().FindGameObjectByName("c"), h.Object("c"));
             EXPECT_EQ(h.list().FindGameObjectByName("keep"), h.Object("keep"));
           };
         }
         if (f == 1) {
           h.log.frame = 9;
           h.list().ReleaseNonPersistentGameObjects();
           h.log.frame = 1;
         }
       },
       {"0 a OnActivate", "0 keep OnActivate", "0 b OnActivate", "0 c OnActivate", "9 a OnRelease",
        "9 a ~", "9 b OnRelease", "9 b ~", "9 c OnRelease", "9 c ~", "1 keep Update",
        "1 keep LateUpdate"},
       {},
       [](Harness& h) {
         // A fatal assertion, because front() on an empty list would be undefined.
         ASSERT_EQ(h.list().GetObjects().size(), 1u);
         EXPECT_EQ(h.list().GetObjects().front().get(), h.Object("keep"));
         EXPECT_EQ(h.list().GetAlwaysUpdateListSize(), 0u);
         EXPECT_EQ(h.list().GetSpatialHashSize(), 1u);
       }},
      {"a queued object is not found by name",
       1,
       [](Harness& h, int) {
         h.Add("q", Group::Always, kInView);
         // The lookup falls between the queueing and the change pass, hence null. The check after
         // the frame finds the same object.
         EXPECT_EQ(h.list().FindGameObjectByName("q"), nullptr);
       },
       {"0 q OnActivate"},
       {},
       [](Harness& h) { EXPECT_EQ(h.list().FindGameObjectByName("q"), h.Object("q")); }},
      {"a failing world build is logged and removes the object; the others still hear it",
       2,
       [](Harness& h, int f) {
         if (f == 0) {
           Probe* bad = h.Add("bad", Group::Always, kInView);
           // The hook line of "bad" is expected although the callback throws, so the probe must
           // log before it calls the callback.
           bad->onWorldBuild = [](Probe&) { VANTORQ_THROW("broken"); };
           // Added after "bad" and out of range, so it shows two things: the exception does not
           // end the notification loop, and a disabled object is notified too.
           h.Add("good", Group::InUpdateRange, kFarAway);
         }
         // Called ahead of frame 1's update. The removal of "bad" takes effect at the frame's end,
         // which is why it still gets one Update and one LateUpdate.
         if (f == 1) h.list().NotifyWorldBuild();
       },
       {"0 bad OnActivate", "0 good OnDeactivate", "1 bad OnWorldBuildComplete",
        "1 good OnWorldBuildComplete", "1 bad Update", "1 bad LateUpdate", "1 bad OnRelease",
        "1 bad ~"},
       {{"unable to finish entity creation (OnWorldBuild) [name: 'bad', type: 'probe']", 1},
        {"<because> ", 1},
        {"broken", 1}}},
  };
  for (const Row& row : rows) RunRow(row);
}

TEST(GameObjectList, ShutdownHandshakeRows) {
  // Makes the action for a plain shutdown: add in frame 0, start in frame 1. The name is captured
  // as a pointer, so it has to outlive the row, as a string literal does.
  auto start = [](const char* name) {
    return [name](Harness& h, int f) {
      if (f == 0) h.Add(name, Group::Always, kInView);
      if (f == 1) h.Object(name)->StartShutdown();
    };
  };
  const Row rows[] = {
      {"nobody waits: handed over during the start dispatch",
       2,
       start("a"),
       // The activation pass sets a shutting-down object back to Active.
       {"0 a OnActivate", "1 a ShutdownComponentEvent", "1 a OnActivate", "1 a Update",
        "1 a LateUpdate", "1 a OnRelease", "1 a ~"}},
      {"one waiter holds the object until it completes",
       4,
       [](Harness& h, int f) {
         if (f == 0) h.Add("w", Group::Always, kInView)->waitOnShutdown = true;
         if (f == 1) h.Object("w")->StartShutdown();
         // Completion comes before frame 3's update, yet the object is still updated in that
         // frame, since the handover only queues a removal for the frame's end.
         if (f == 3) h.probes["w"]->Complete();
       },
       {"0 w OnActivate", "1 w ShutdownComponentEvent", "1 w OnActivate", "1 w Update",
        "1 w LateUpdate", "2 w Update", "2 w LateUpdate", "3 w Update", "3 w LateUpdate",
        "3 w OnRelease", "3 w ~"}},
      {"two waiters: handed over when the second completes, in either order",
       3,
       [](Harness& h, int f) {
         if (f == 0) {
           // Built by hand because Add hands back a single probe and this object needs two. Both
           // write under the name "two", so each hook line is expected twice.
           auto object = MakeProbeObject(&h.core, "two", Group::Always, kInView, &h.log);
           // Taken before the object moves into the list. Moving the unique_ptr does not move the
           // object, so this pointer and those to the probes stay valid.
           GameObject* raw = object.get();
           auto component = std::make_unique<Probe>(raw->MakeComponentCreationData(), &h.log);
           Probe* second = component.get();
           raw->AddComponent(std::move(component));
           auto* first = static_cast<Probe*>(raw->GetComponents()[0].get());
           first->waitOnShutdown = second->waitOnShutdown = true;
           h.probes["first"] = first;
           h.probes["second"] = second;
           h.list().AddGameObject(std::move(object));
         }
         if (f == 1) {
           h.probes["first"]->GetGameObject()->StartShutdown();
           // The first probe is still waiting, so this completion hands nothing over and frame 1
           // ends without a release. The last completion, in frame 2, does it.
           h.probes["second"]->Complete();
           EXPECT_EQ(h.list().GetObjects().size(), 1u);
         }
         if (f == 2) h.probes["first"]->Complete();
       },
       {"0 two OnActivate", "0 two OnActivate", "1 two ShutdownComponentEvent",
        "1 two ShutdownComponentEvent", "1 two OnActivate", "1 two OnActivate", "1 two Update",
        "1 two Update", "1 two LateUpdate", "1 two LateUpdate", "2 two Update", "2 two Update",
        "2 two LateUpdate", "2 two LateUpdate", "2 two OnRelease", "2 two OnRelease", "2 two ~",
        "2 two ~"},
       {{"double remove", 0}}},
      {"waiting and completing inside the dispatch hands over exactly once",
       2,
       [](Harness& h, int f) {
         if (f == 0) {
           Probe* p = h.Add("quick", Group::Always, kInView);
           // The probe registers and completes within the same event, so no waiter is left when
           // the dispatch ends. The completion and the end of the dispatch could each hand the
           // object over; the expected zero for "double remove" makes sure that only one does.
           p->waitOnShutdown = p->completeInShutdown = true;
         }
         if (f == 1) h.Object("quick")->StartShutdown();
       },
       {"0 quick OnActivate", "1 quick ShutdownComponentEvent", "1 quick OnActivate",
        "1 quick Update", "1 quick LateUpdate", "1 quick OnRelease", "1 quick ~"},
       {{"double remove", 0}}},
      {"a second start while shutting down does nothing; after reactivation it starts again",
       3,
       [](Harness& h, int f) {
         // This probe never completes, so the object stays in the list for all three frames and no
         // OnRelease line appears.
         if (f == 0) h.Add("s", Group::Always, kInView)->waitOnShutdown = true;
         if (f == 1) {
           h.Object("s")->StartShutdown();
           // Frame 1 logs a single ShutdownComponentEvent, so this repeated call sends no second
           // event.
           h.Object("s")->StartShutdown();
         }
         // The list's activation pass has set the object active again.
         if (f == 2) h.Object("s")->StartShutdown();
       },
       {"0 s OnActivate", "1 s ShutdownComponentEvent", "1 s OnActivate", "1 s Update",
        "1 s LateUpdate", "2 s ShutdownComponentEvent", "2 s OnActivate", "2 s Update",
        "2 s LateUpdate"},
       {},
       [](Harness& h) { EXPECT_TRUE(h.Object("s")->IsShuttingDown()); }},
      {"completing without waiting is a warning and hands nothing over",
       2,
       [](Harness& h, int f) {
         if (f == 0) h.Add("c", Group::Always, kInView);
         if (f == 1) h.probes["c"]->Complete();
       },
       {"0 c OnActivate", "1 c Update", "1 c LateUpdate"},
       {{"component never called WaitForComponentShutdown", 1}}},
      {"completing twice is a warning",
       2,
       [](Harness& h, int f) {
         if (f == 0) h.Add("t", Group::Always, kInView)->waitOnShutdown = true;
         if (f == 1) {
           h.Object("t")->StartShutdown();
           h.probes["t"]->Complete();
           // The object still exists here because its removal waits for the frame's end. Only the
           // first completion counts, and one OnRelease follows.
           h.probes["t"]->Complete();
         }
       },
       {"0 t OnActivate", "1 t ShutdownComponentEvent", "1 t OnActivate", "1 t Update",
        "1 t LateUpdate", "1 t OnRelease", "1 t ~"},
       {{"component already called ComponentShutdownComplete", 1}}},
      {"a waiter registered outside a shutdown hands over when it completes",
       2,
       [](Harness& h, int f) {
         if (f == 0) h.Add("early", Group::Always, kInView);
         if (f == 1) {
           // StartShutdown is not called, so no ShutdownComponentEvent is logged. The completion
           // of the only waiter is enough to have the object removed.
           h.probes["early"]->Wait();
           h.probes["early"]->Complete();
         }
       },
       {"0 early OnActivate", "1 early Update", "1 early LateUpdate", "1 early OnRelease",
        "1 early ~"}},
      {"Remove of a released object is refused",
       2,
       [](Harness& h, int f) {
         if (f == 0)
           h.Add("r", Group::Always, kInView)->onRelease = [](Probe& self) {
             // The release is already under way here, so the call is refused with a record. Before
             // its release an object accepts repeated Remove calls, as the row with two of them
             // shows.
             self.GetGameObject()->Remove();
           };
         if (f == 1) h.Object("r")->Remove();
       },
       {"0 r OnActivate", "1 r Update", "1 r LateUpdate", "1 r OnRelease", "1 r ~"},
       {{"gameobject 'r' is already waiting for destruction", 1}}},
  };
  for (const Row& row : rows) RunRow(row);
}

TEST(GameObjectList, FramePostsItsStagesAndCounts) {
  Harness h;
  h.Add("a", Group::Always, kInView);
  h.Add("r", Group::InUpdateRange, Box(100, 100, 110, 110));
  h.core.Frame(0.016f);
  // Compared after one frame, since the recorder appends and a second frame would add its own
  // stages.
  EXPECT_EQ(h.recorder.stages, (std::vector<std::int32_t>{4, 5, 6, 7, 8}));
  EXPECT_EQ(h.list().GetAddedCount(), 2u);
  h.core.Frame(0.016f);
  EXPECT_EQ(h.list().GetAlwaysUpdatedCount(), 1u);
  EXPECT_EQ(h.list().GetRangeUpdatedCount(), 1u);
  // The counters describe the latest frame only: the two additions of the first frame are gone
  // from the count after the second.
  EXPECT_EQ(h.list().GetAddedCount(), 0u);
}

TEST(GameObjectList, VisibleAreaSettingTriplesTheView) {
  Harness h;
  // The setting is global and shared with other tests in the process, so it is put back right
  // after the query, before the expectations.
  config::globalGamedata.updateVisibleArea = true;
  h.core.GetCamera().offset = {10, 0};
  const AABB box = h.list().GetUpdateQueryBox();
  config::globalGamedata.updateVisibleArea = false;
  // The view covers (10, 0) to (1290, 720), and one view size is added on each side. That gives x
  // from 10 - 1280 = -1270 to 1290 + 1280 = 2570, and y from -720 to 1440.
  EXPECT_EQ(box.min, glm::vec2(10 - 1280, -720));
  EXPECT_EQ(box.max, glm::vec2(10 + 2 * 1280, 2 * 720));
}

TEST(GameObjectList, ABoundingBoxTooLargeToHashIsUpdatedAlways) {
  LogCapture capture;
  Harness h;
  h.Add("huge", Group::InUpdateRange, Box(0, 0, 1e7f, 10));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  h.Add("nan", Group::InUpdateRange, Box(nan, 0, 10, 10));
  h.core.Frame(0.016f);
  // The first frame only takes the objects in and this one updates them. The log's frame number is
  // not advanced here, so the one LateUpdate line reads 0. The warning count of 1 also shows that
  // it is not repeated in each frame.
  h.core.Frame(0.016f);
  EXPECT_TRUE(h.list().IsInAlwaysUpdateList(h.Object("huge")));
  EXPECT_EQ(h.list().GetSpatialHashSize(), 0u);
  EXPECT_EQ(capture.Count("very large object, check bounding box. name: 'huge'"), 1u);
  EXPECT_EQ(std::count(h.log.lines.begin(), h.log.lines.end(), "0 huge LateUpdate"), 1);
}

TEST(GameObjectList, ClearEmptiesEverythingAndRefusesAdditions) {
  LogCapture capture;
  Harness h;
  // One object for the hash and one for the always list, so that Clear has both to empty.
  h.Add("a", Group::InUpdateRange, kInView);
  h.Add("b", Group::Always, kInView);
  h.core.Frame(0.016f);
  // A destructor that adds an object while the list clears.
  h.probes["b"]->GetGameObject()->AddDestroyListener([&h](GameObject*) {
    // Runs while "b" is being destroyed. The refused object is the last to go, after "a".
    h.list().AddGameObject(MakeProbeObject(&h.core, "late", Group::Always, kInView, &h.log));
  });
  h.list().Clear();
  EXPECT_TRUE(h.list().GetObjects().empty());
  EXPECT_EQ(h.list().GetSpatialHashSize(), 0u);
  EXPECT_EQ(h.list().GetAlwaysUpdateListSize(), 0u);
  EXPECT_EQ(h.list().GetQueuedCount(), 0u);
  EXPECT_EQ(capture.Count("unable to add objects while clearing list, ignoring object: 'late'"),
            1u);
  // No OnRelease on teardown; the objects go last first.
  EXPECT_EQ(h.log.lines, (std::vector<std::string>{"0 a OnActivate", "0 b OnActivate", "0 b ~",
                                                   "0 a ~", "0 late ~"}));
  // The list works on after a clear.
  h.Add("c", Group::InUpdateRange, kInView);
  // The refusal of additions must end with the clear. The hash then holds "c" alone, with nothing
  // left from "a".
  h.core.Frame(0.016f);
  EXPECT_EQ(h.list().GetSpatialHashSize(), 1u);
}

// The one query behind the drawn objects and the debug boxes: the objects in
// the view and those kept outside the hash, whatever their bounds.
TEST(GameObjectList, CollectInViewFindsTheViewAndTheObjectsOutsideTheHash) {
  Harness h;
  h.Add("seen", Group::InUpdateRange, kInView);
  h.Add("aside", Group::InUpdateRange, kInRangeOutOfView);
  h.Add("always", Group::Always, kFarAway);
  h.Add("far", Group::Visible, kFarAway);
  h.core.Frame(0.016f);
  // Starts with an entry that does not belong to the first result, to show that the call empties
  // the vector before filling it.
  std::vector<GameObject*> found{h.Object("aside")};
  h.list().CollectInView(Box(-5, -5, 20, 20), found);
  EXPECT_THAT(found, ::testing::UnorderedElementsAre(h.Object("seen"), h.Object("always")));
  // "always" is found again although its box at 50000 is far from both query boxes, because it is
  // kept outside the hash. "far" has the same bounds but is hashed, so it is in neither result.
  h.list().CollectInView(Box(1990, 1990, 2020, 2020), found);
  EXPECT_THAT(found, ::testing::UnorderedElementsAre(h.Object("aside"), h.Object("always")));
}

}  // namespace
}  // namespace vantorq::test

namespace vantorq::test {
namespace {

// What a walk over every object finds, in the list's order.
std::vector<GameObject*> Walk(const GameObjectList& list, const std::string& name,
                              const std::string& type) {
  std::vector<GameObject*> found;
  for (const auto& object : list.GetObjects()) {
    // An empty name or type matches nothing rather than everything. Both conditions sit in one
    // test, so an object that fits both is added once.
    if ((!name.empty() && object->GetName() == name) ||
        (!type.empty() && object->GetType() == type)) {
      found.push_back(object.get());
    }
  }
  return found;
}

TEST(GameObjectList, ObjectsAreFoundByNameOrTypeInTheListsOrder) {
  FakeCore core;
  GameObjectList& list = core.GetGameObjectList();
  std::map<std::string, GameObject*> made;
  auto add = [&](const std::string& id, const std::string& name, const std::string& type) {
    GameObjectCreationInfo info;
    info.core = &core;
    info.drawLayer = rendering::DrawLayer::Actor;
    auto object = std::make_unique<GameObject>(name, type, info, 0);
    made[id] = object.get();
    list.AddGameObject(std::move(object));
  };
  // Checks the collected objects against the full walk, then returns their ids as one string in
  // the order found: "13" is object 1 followed by object 3.
  auto ids = [&](const std::string& name, const std::string& type) {
    std::vector<GameObject*> found;
    list.CollectByNameOrType(name, type, found);
    EXPECT_EQ(found, Walk(list, name, type)) << name << " " << type;
    std::string text;
    for (GameObject* object : found) {
      for (const auto& [id, pointer] : made) {
        if (pointer == object) text += id;
      }
    }
    return text;
  };
  add("1", "door", "gate");
  add("2", "lamp", "gate");
  add("3", "door", "crate");
  add("4", "box", "crate");
  add("5", "gate", "box");
  EXPECT_EQ(ids("door", ""), "");  // not in the list before its change pass
  list.HandleObjectChanges();
  EXPECT_EQ(ids("door", ""), "13");
  // Object 5 is left out, because "gate" is its name and not its type.
  EXPECT_EQ(ids("", "gate"), "12");
  EXPECT_EQ(ids("door", "gate"), "123");  // the first in both comes once
  // The name matches object 5 and the type matches 3 and 4. The result follows the list, not name
  // matches first.
  EXPECT_EQ(ids("gate", "crate"), "345");
  EXPECT_EQ(ids("", ""), "");
  EXPECT_EQ(ids("nobody", "nothing"), "");
  list.RemoveGameObject(made["1"]);
  // The pointer is about to dangle, and a later object at the same address would be reported under
  // both ids.
  made.erase("1");
  add("6", "door", "gate");
  list.HandleObjectChanges();
  EXPECT_EQ(ids("door", "gate"), "236");
  list.ReleaseNonPersistentGameObjects();
  EXPECT_EQ(ids("door", "gate"), "");
  // Fills the list again so that Clear is tested as well as the release. Either path must also
  // empty the name and type lookup, or it would return destroyed objects.
  add("7", "door", "gate");
  list.HandleObjectChanges();
  list.Clear();
  EXPECT_EQ(ids("door", "gate"), "");
}

}  // namespace
}  // namespace vantorq::test
