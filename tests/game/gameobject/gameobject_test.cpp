/*
 * Checks the life of a GameObject: the order of its components, changes to them during an update,
 * its events, its destruction and its place under a parent transform. Named components write to a
 * log shared with the fixture, so a test can compare the sequence of hooks and destructors with an
 * expected list. Failing is the one class in this program's component table, which lets the tests
 * tell a registered name from an unknown one in error texts. The last test uses no fixture and
 * follows the transform numbers through moving and detaching the parent.
 */
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "fakecore.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"
#include "probe.h"

namespace vantorq {

// Records its name into a shared log on its hooks and when it dies.
class Named : public GameComponent<Named> {
 public:
  // The two orders are inherited members, so they are assigned in the body. They are in place
  // before AddComponent sorts the component in.
  Named(const ComponentCreationData& data, std::vector<std::string>* log, std::string name,
        std::int32_t order = 0, std::int32_t destroy = 0)
      : GameComponent<Named>(data), log(log), name(std::move(name)) {
    updateOrder = order;
    destroyOrder = destroy;
  }
  // Writes to the log while dying, so the log has to outlive the component.
  ~Named() override { log->push_back("~" + name); }
  // The name is logged before the callback runs, so whatever the callback causes comes later in
  // the log.
  void Update(float) override {
    log->push_back(name);
    if (onUpdate) onUpdate();
  }
  void OnWorldBuildComplete() override {
    log->push_back("build " + name);
    // The hook is logged first, so a failing call still leaves its "build" entry.
    if (failBuild) VANTORQ_THROW("cannot build " << name);
  }
  std::vector<std::string>* log;
  std::string name;
  std::function<void()> onUpdate;
  bool failBuild = false;
};

class Failing : public GameComponent<Failing> {
 public:
  using GameComponent<Failing>::GameComponent;
  void OnWorldBuildComplete() override { VANTORQ_THROW("no target in range"); }
};

namespace {

// The registry of this test program, handed to the factory before any test runs.
std::vector<ComponentRegistration> TestComponentTable() {
  return {BindComponent<Failing>("@Failing")};
}
[[maybe_unused]] const bool tableSet = (ComponentFactory::SetTable(&TestComponentTable), true);

struct ObjectFixture : ::testing::Test {
  ObjectFixture() {
    GameObjectCreationInfo info;
    info.core = &core;
    object = std::make_unique<GameObject>("object", "type", info, 0);
  }
  ComponentCreationData Data() { return object->MakeComponentCreationData(); }
  // Returns a borrowed pointer, taken before the move; the object owns the component and may
  // destroy it.
  Named* Add(const std::string& name, std::int32_t order = 0, std::int32_t destroy = 0) {
    auto component = std::make_unique<Named>(Data(), &log, name, order, destroy);
    Named* raw = component.get();
    object->AddComponent(std::move(component));
    return raw;
  }
  // The cast is unchecked, so this may be called only while the object holds nothing but Named
  // components.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& c : object->GetComponents())
      names.push_back(static_cast<Named*>(c.get())->name);
    return names;
  }

  // Members die in reverse order: object goes first, while the log its components write to and the
  // core it points at still exist.
  test::FakeCore core;
  std::vector<std::string> log;
  std::unique_ptr<GameObject> object;
};

TEST_F(ObjectFixture, ComponentsKeepUpdateOrderTiesInOrderOfAddition) {
  Add("b", 1);
  Add("a", 0);
  Add("c", 1);
  Add("first", -5);
  // Adding null is ignored, so the list below has four names: order -5, then 0, then the two with
  // order 1 as they were added.
  object->AddComponent(nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"first", "a", "b", "c"}));
}

TEST_F(ObjectFixture, ChangesDuringUpdateWaitForTheEndOfTheWalk) {
  struct Case {
    const char* name;
    // Runs inside the update of a, when the object is in the middle of its walk over the
    // components.
    std::function<void(ObjectFixture&, Named* a, Named* b, Named* c)> duringA;
    std::vector<std::string> updated;
    std::vector<std::string> after;
  } cases[] = {
      {"an added component is not updated in that pass",
       [](ObjectFixture& f, Named*, Named*, Named*) { f.Add("new", 0); },
       {"a", "b", "c"},
       {"a", "b", "new", "c"}},
      {"a removed later component is still updated, then destroyed",
       [](ObjectFixture& f, Named*, Named*, Named* c) { f.object->RemoveComponent(c); },
       {"a", "b", "c", "~c"},
       {"a", "b"}},
      {"removing twice destroys once",
       [](ObjectFixture& f, Named*, Named* b, Named*) {
         f.object->RemoveComponent(b);
         f.object->RemoveComponent(b);
       },
       {"a", "b", "c", "~b"},
       {"a", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Outside an update a removal takes effect at once, so the list shrinks on each pass and the
    // loop ends. The "~" entries this writes are cleared before the case starts.
    while (!object->GetComponents().empty())
      object->RemoveComponent(object->GetComponents().back().get());
    Named* a = Add("a", 0);
    Named* b = Add("b", 0);
    Named* cc = Add("c", 1);
    log.clear();
    // The lambda refers to locals of this pass, so it is reset after the update and before they go
    // out of scope.
    a->onUpdate = [&] { c.duringA(*this, a, b, cc); };
    object->Update(0.016f);
    EXPECT_EQ(log, c.updated);
    a->onUpdate = nullptr;
    // The new component has order 0 and so lands behind a and b but ahead of c, which has order 1.
    EXPECT_EQ(Names(), c.after);
    object->RemoveComponent(nullptr);
    // Built with this object's data but never added. It dies at the end of the pass, after the
    // checks, and its log entry is cleared by the next case.
    Named stranger(Data(), &log, "stranger");
    object->RemoveComponent(&stranger);  // not held: nothing happens
  }
}

TEST_F(ObjectFixture, QueuedEventsArriveAtTheNextUpdate) {
  struct Ping : eventsystem::Event<Ping, 0> {};
  struct Receiver {
    void On(const Ping&) { ++count; }
    int count = 0;
  } receiver;
  // Declared after receiver, so the connection ends before the receiver it points to is destroyed.
  eventsystem::ScopedConnection connection =
      object->GetEventQueue().Connect(&receiver, &Receiver::On);
  object->QueueEvent(Ping());
  EXPECT_EQ(receiver.count, 0);
  // LateUpdate delivers what QueueEvent stored, even with a time step of zero. PostEvent below
  // reaches the receiver within the call.
  object->LateUpdate(0.0f);
  EXPECT_EQ(receiver.count, 1);
  object->PostEvent(Ping());
  EXPECT_EQ(receiver.count, 2);
}

TEST_F(ObjectFixture, DestructionOrderFollowsDestroyOrderFromTheBack) {
  Add("contact handler", 0, 1);
  Add("second");
  Add("third");
  struct Watcher {
    void On(const OnBeforeGameObjectDestroyed& e) {
      events->push_back("before destroyed " + e.object->GetName());
    }
    std::vector<std::string>* events;
  } watcher{&log};
  auto connection = object->GetEventQueue().Connect(&watcher, &Watcher::On);
  object->AddDestroyListener([this](GameObject* o) { log.push_back("listener " + o->GetName()); });
  object.reset();
  // The destroy listeners run first, then the event, then the components. The higher destroy order
  // 1 goes first; the two with order 0 follow from the back, third before second.
  EXPECT_EQ(log, (std::vector<std::string>{"listener object", "before destroyed object",
                                           "~contact handler", "~third", "~second"}));
}

// A listener that ends another watcher of the same object must not leave the
// destructor walking a stale entry.
TEST_F(ObjectFixture, ADestroyListenerMayRemoveAnotherOne) {
  std::vector<std::uint64_t> ids;
  int calls = 0;
  for (int i = 0; i < 8; ++i) {
    // ids is captured by reference and is complete by the time a listener runs. Whichever is
    // called first removes the other seven, so calls ends at 1 in any order.
    ids.push_back(object->AddDestroyListener([&, i](GameObject* o) {
      ++calls;
      for (int j = 0; j < 8; ++j) {
        if (j != i) o->RemoveDestroyListener(ids[j]);
      }
    }));
  }
  EXPECT_EQ(ids.front(), 0u);
  EXPECT_EQ(ids.back(), 7u);
  object->RemoveDestroyListener(ids[3]);
  object->RemoveDestroyListener(12345);                           // unknown: ignored
  EXPECT_EQ(object->AddDestroyListener([](GameObject*) {}), 8u);  // ids are not reused
  // An empty listener is passed over: calling it would throw out of the
  // destructor and end the process.
  EXPECT_EQ(object->AddDestroyListener({}), 9u);
  object.reset();
  EXPECT_EQ(calls, 1);
}

TEST_F(ObjectFixture, WorldBuildFailureNamesTheRegisteredComponent) {
  Named* a = Add("a");
  // The three components share order 0, so they are called as added: a succeeds, this one throws,
  // and the last is not reached.
  object->AddComponent(std::make_unique<Failing>(Data()));
  Add("after");
  try {
    object->OnWorldBuildComplete();
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(), "unable to complete component Failing");
    try {
      // Throws the stored cause if there is one; reaching the next line means the original error
      // was lost.
      std::rethrow_if_nested(error);
      FAIL() << "no nested error";
    } catch (const RuntimeError& inner) {
      EXPECT_STREQ(inner.what(), "no target in range");
    }
  }
  EXPECT_EQ(log, (std::vector<std::string>{"build a"}));  // later components are not called
  // Now a fails before Failing is reached. Named is not in the table, so the message has to make
  // do with "unknown".
  a->failBuild = true;
  // Returning a std::string copies the text before the exception that owns it is destroyed.
  const std::string second = [&]() -> std::string {
    try {
      object->OnWorldBuildComplete();
    } catch (const RuntimeError& error) {
      return error.what();
    }
    return "no error";
  }();
  EXPECT_EQ(second, "unable to complete component unknown");
}

TEST_F(ObjectFixture, AnObjectWithoutDrawingHasEmptyBounds) {
  const AABB box = object->GetAABB();
  // Without anything drawn the box is inverted, with min above max, and not a point at the
  // object's position.
  EXPECT_EQ(box.min, glm::vec2(1, 1));
  EXPECT_EQ(box.max, glm::vec2(-1, -1));
  EXPECT_EQ(object->GetObjectNode()->name, "<object_node>");
}

TEST(GameObject, FollowsItsParentThenStaysWhereItIsWhenDetached) {
  test::FakeCore core;
  rendering::Transform parent({100, 50}, 0.0f, {2, 2});
  GameObjectCreationInfo info;
  info.core = &core;
  info.parent = &parent;
  info.position = {10, 0};
  info.angle = 0.5f;
  info.scale = {1.5f, 1.5f};
  GameObject object("child", "type", info, 0);
  rendering::Transform* transform = object.GetTransform();
  EXPECT_EQ(transform->GetParent(), &parent);
  EXPECT_EQ(transform->GetPosition(), glm::vec2(10, 0));
  EXPECT_EQ(transform->GetAngle(), 0.5f);
  EXPECT_EQ(transform->GetScale(), glm::vec2(1.5f, 1.5f));
  // The parent's scale applies to the offset: 100 + 2 * 10 = 120 and 50 + 2 * 0 = 50. Moving the
  // parent to x = 200 gives 220 below.
  EXPECT_EQ(transform->GetWorldPosition(), glm::vec2(120, 50));
  parent.SetPosition({200, 50});
  EXPECT_EQ(transform->GetWorldPosition(), glm::vec2(220, 50));

  object.DetachFromParent();
  // Detaching keeps the same Transform, so pointers to it that are held elsewhere stay valid.
  EXPECT_EQ(object.GetTransform(), transform);
  EXPECT_EQ(transform->GetParent(), nullptr);
  EXPECT_TRUE(parent.GetChildren().empty());
  EXPECT_EQ(transform->GetWorldPosition(), glm::vec2(220, 50));
  parent.SetPosition({0, 0});
  EXPECT_EQ(transform->GetWorldPosition(), glm::vec2(220, 50));
  // The parent's scale is not copied: the matrix keeps it only until the next
  // setter rebuilds it with the object's own scale.
  const auto unitLength = [transform] {
    // Sends the local point (1, 0) through the world matrix and measures its distance from the
    // origin of the object. The rotation of 0.5 does not change that length, so it shows the scale
    // alone.
    const glm::vec4 corner = transform->GetWorldMatrix() * glm::vec4(1, 0, 0, 1);
    return glm::length(glm::vec2(corner) - transform->GetWorldPosition());
  };
  EXPECT_EQ(transform->GetScale(), glm::vec2(1.5f, 1.5f));
  // Still the product of both scales, 1.5 * 2 = 3.
  EXPECT_NEAR(unitLength(), 3.0f, 1e-4f);
  // Reads back the position that detaching stored, 220, and adds 1. The setter rebuilds the
  // matrix, and the unit length drops from 3 to 1.5.
  transform->SetPosition(transform->GetPosition() + glm::vec2(1, 0));
  EXPECT_EQ(transform->GetWorldPosition(), glm::vec2(221, 50));
  EXPECT_FLOAT_EQ(transform->GetWorldScale().x, 1.5f);
  EXPECT_NEAR(unitLength(), 1.5f, 1e-4f);
  object.DetachFromParent();  // no parent: nothing happens
  EXPECT_EQ(object.GetTransform(), transform);
}

}  // namespace
}  // namespace vantorq
