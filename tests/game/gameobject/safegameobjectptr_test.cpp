/*
 * Checks that a watching pointer reads null once its GameObject is destroyed, and that registry
 * entries vanish with the objects they name. Objects are built by the fixture on a fake core and
 * ended by resetting their unique_ptr, which triggers the destroy listeners under test. The first
 * test runs a table of lambdas covering watch, move, reset and destruction from inside a listener.
 * The second registers objects globally and destroys them one at a time.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fakecore.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/gameobject/safegameobjectptr.h"
#include "logcapture.h"

namespace vantorq {
namespace {

struct PtrFixture : ::testing::Test {
  std::unique_ptr<GameObject> Make(const char* name) {
    GameObjectCreationInfo info;
    info.core = &core;
    return std::make_unique<GameObject>(name, "type", info, 0);
  }
  // Objects are handed the address of this core, so they have to go before the fixture does; the
  // tests hold them in locals for that reason.
  test::FakeCore core;
};

// Each case gets the fixture and makes its own objects, so no state passes between cases.
// SCOPED_TRACE adds the case name to a failure, since all of them share one loop.
TEST_F(PtrFixture, WatchingThroughDestructionsMovesAndResets) {
  struct Case {
    const char* name;
    std::function<void(PtrFixture&)> run;
  } cases[] = {
      {"destroyed object reads null; a later reset touches nothing",
       [](PtrFixture& f) {
         auto a = f.Make("a");
         SafeGameObjectPtr ptr(a.get());
         EXPECT_EQ(ptr.Get(), a.get());
         a.reset();
         EXPECT_EQ(ptr.Get(), nullptr);
         // The watched object is already gone here, so a reset that still tried to unregister from
         // it would touch freed memory.
         ptr.Reset();
       }},
      {"watching B releases A",
       [](PtrFixture& f) {
         auto a = f.Make("a");
         auto b = f.Make("b");
         SafeGameObjectPtr ptr(a.get());
         // The watch on a has to end here. If it stayed, a.reset() below would clear ptr although
         // it now points at b.
         ptr.Watch(b.get());
         a.reset();
         EXPECT_EQ(ptr.Get(), b.get());
         b.reset();
         EXPECT_EQ(ptr.Get(), nullptr);
       }},
      {"watching null warns and keeps A",
       [](PtrFixture& f) {
         test::LogCapture capture;
         auto a = f.Make("a");
         SafeGameObjectPtr ptr(a.get());
         ptr.Watch(nullptr);
         EXPECT_TRUE(capture.Contains("invalid GameObject (null) for SafeGameObjectPtr"));
         EXPECT_EQ(ptr.Get(), a.get());
       }},
      {"a moved pointer keeps watching; the source is empty",
       [](PtrFixture& f) {
         auto a = f.Make("a");
         SafeGameObjectPtr source(a.get());
         SafeGameObjectPtr destination(std::move(source));
         EXPECT_EQ(source.Get(), nullptr);  // NOLINT(bugprone-use-after-move)
         EXPECT_EQ(destination.Get(), a.get());
         a.reset();
         EXPECT_EQ(destination.Get(), nullptr);
       }},
      {"move assignment drops B's watch first",
       [](PtrFixture& f) {
         auto a = f.Make("a");
         auto b = f.Make("b");
         SafeGameObjectPtr source(a.get());
         SafeGameObjectPtr destination(b.get());
         destination = std::move(source);
         b.reset();  // must not reach destination's old record
         EXPECT_EQ(destination.Get(), a.get());
         SafeGameObjectPtr& same = destination;
         destination = std::move(same);  // self-assignment: only the reset
         EXPECT_EQ(destination.Get(), nullptr);
       }},
      {"a pointer destroyed by another listener of the same object",
       [](PtrFixture& f) {
         auto a = f.Make("a");
         std::unique_ptr<SafeGameObjectPtr> first, second;
         int calls = 0;
         bool watchesStood = false;
         // Ends both pointers while their own watches may still wait to run
         // (the sanitizer sees a stale one reached). Added before and after
         // them, so that one of the two runs first whatever the order.
         auto endPointers = [&](GameObject* object) {
           // Evaluated on the first call alone: by the second call both unique_ptrs are empty, and
           // first->Get() would dereference null.
           if (calls++ == 0) watchesStood = first->Get() == object && second->Get() == object;
           first.reset();
           second.reset();
         };
         a->AddDestroyListener(endPointers);
         first = std::make_unique<SafeGameObjectPtr>(a.get());
         second = std::make_unique<SafeGameObjectPtr>(a.get());
         a->AddDestroyListener(endPointers);
         // Registered after both ending listeners, so it shows that listeners removed during the
         // destruction do not cost a remaining one its call.
         SafeGameObjectPtr survivor(a.get());
         a.reset();
         EXPECT_EQ(calls, 2);
         EXPECT_TRUE(watchesStood);
         EXPECT_EQ(survivor.Get(), nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.run(*this);
  }
}

TEST_F(PtrFixture, RegistryEntriesGoWithTheirObjects) {
  auto& registry = GlobalObjectRegistry::Get();
  EXPECT_EQ(GlobalObjectRegistry::GetSystemObject(4242), nullptr);
  auto gui = Make("<gui_drawer>");
  auto debug = Make("<global_debug_overlay>");
  registry.RegisterSystemObject(4, gui.get());
  // The same object stands under two ids, so its destruction has to clear both entries, not just
  // the first one found.
  registry.RegisterSystemObject(40, gui.get());
  auto* component = reinterpret_cast<DebugRenderComponent*>(debug.get());  // never dereferenced
  registry.RegisterDebugRenderComponent(component, debug.get());
  EXPECT_EQ(GlobalObjectRegistry::GetSystemObject(4), gui.get());
  gui.reset();
  EXPECT_EQ(GlobalObjectRegistry::GetSystemObject(4), nullptr);
  EXPECT_EQ(GlobalObjectRegistry::GetSystemObject(40), nullptr);
  // Destroying gui leaves this entry alone, because it is tied to debug, the object passed as its
  // owner.
  EXPECT_EQ(registry.debugRenderComponent, component);
  debug.reset();
  EXPECT_EQ(registry.debugRenderComponent, nullptr);
}

}  // namespace
}  // namespace vantorq
