/*
 * Checks how components are created by key, named by class id and found on a GameObject. A table
 * of test components is handed to ComponentFactory during static initialisation, and the first use
 * that needs the registry builds it from that table. The fixture creates components through the
 * factory with creation data that points at its core and object, and either keeps them loose or
 * adds them to the object. Listener makes lifetime visible, since its event subscriptions must end
 * with it. One test restarts the program in a child process because it needs a registry that was
 * not built yet.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "fakecore.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"
#include "logcapture.h"

namespace vantorq {
// The engine has components of these names too: the test's own stay in this
// file (one definition of each name in the program).
namespace {

class ShapeComponent : public GameComponent<ShapeComponent> {
 public:
  using GameComponent<ShapeComponent>::GameComponent;
};

// Bases are constructed in the order listed, so the ShapeComponent part exists when
// ClassIdOverwriteBase receives this. The finished object reports LightShapeComponent as its class
// id, yet IsA still accepts ShapeComponent.
class LightShapeComponent : public ShapeComponent,
                            private ClassIdOverwriteBase<LightShapeComponent, ShapeComponent> {
 public:
  explicit LightShapeComponent(const ComponentCreationData& data)
      : ShapeComponent(data), ClassIdOverwriteBase<LightShapeComponent, ShapeComponent>(this) {}
};

// Left out of the table on purpose of the name test: a lookup of its id gives "unknown", although
// the class derived from it is registered.
class PhysicsBodyBaseComponent : public GameComponent<PhysicsBodyBaseComponent> {
 public:
  using GameComponent<PhysicsBodyBaseComponent>::GameComponent;
};

class PhysicsBodyComponent
    : public PhysicsBodyBaseComponent,
      private ClassIdOverwriteBase<PhysicsBodyComponent, PhysicsBodyBaseComponent> {
 public:
  explicit PhysicsBodyComponent(const ComponentCreationData& data)
      : PhysicsBodyBaseComponent(data),
        ClassIdOverwriteBase<PhysicsBodyComponent, PhysicsBodyBaseComponent>(this) {}
};

// Three separate types give three type keys, so the connections can be counted for each event on
// its own.
struct PingA : eventsystem::Event<PingA, 0> {};
struct PingB : eventsystem::Event<PingB, 0> {};
struct PingC : eventsystem::Event<PingC, 0> {};

// Owns one subscription for each of three events.
class Listener : public GameComponent<Listener> {
 public:
  // Subscribing happens in the constructor, so a component hears events even before it is added to
  // the object. The connections go into an inherited member and end with the component, which is
  // why no destructor is needed here.
  explicit Listener(const ComponentCreationData& data) : GameComponent<Listener>(data) {
    auto& queue = data.gameObject->GetEventQueue();
    connections.push_back(queue.Connect(this, &Listener::On<PingA>));
    connections.push_back(queue.Connect(this, &Listener::On<PingB>));
    connections.push_back(queue.Connect(this, &Listener::On<PingC>));
  }
  // One body serves the three events; the explicit template argument in Connect picks the instance
  // for each.
  template <typename E>
  void On(const E&) {
    ++heard;
  }
  // Sums the calls for all three events, so one post of each gives 3.
  int heard = 0;
};

// Stands for a class the table does not know; its name lookup must answer "unknown" instead of
// failing.
class Unregistered : public GameComponent<Unregistered> {
 public:
  using GameComponent<Unregistered>::GameComponent;
};

// Counts the calls of the table function, including one that throws, because the increment comes
// first.
int tableBuilds = 0;
bool failTableBuild = false;

// The registry of this test program, in place of the engine's, handed to the
// factory before any test runs.
std::vector<ComponentRegistration> TestComponentTable() {
  ++tableBuilds;
  if (failTableBuild) VANTORQ_THROW("table not ready");
  return {
      BindComponent<ShapeComponent>("@ShapeComponent"),
      BindComponent<LightShapeComponent>("@LightShapeComponent"),
      BindComponent<PhysicsBodyComponent>("@PhysicsBodyComponent"),
      BindComponent<Listener>("@Listener"),
  };
}

// The comma expression calls SetTable while globals are initialised, before main starts the tests.
// The stored true has no use of its own.
[[maybe_unused]] const bool tableSet = (ComponentFactory::SetTable(&TestComponentTable), true);

struct Fixture : ::testing::Test {
  Fixture() {
    GameObjectCreationInfo info;
    info.core = &core;
    object = std::make_unique<GameObject>("object", "type", info, 0);
  }
  // The data keeps a pointer to key, so key has to live until the factory returns. The component
  // is not added to the object; the caller owns it.
  std::unique_ptr<ComponentBase> Create(const std::string& key) {
    ComponentCreationData data;
    data.core = &core;
    data.gameObject = object.get();
    data.componentName = &key;
    return ComponentFactory::CreateComponent_(data);
  }
  // The raw pointer is taken before the move because the unique_ptr is empty afterwards. It stays
  // valid as long as the object holds the component.
  ComponentBase* Add(const std::string& key) {
    auto component = Create(key);
    ComponentBase* raw = component.get();
    object->AddComponent(std::move(component));
    return raw;
  }
  // Declared before object, so it is destroyed after it: the object was given a pointer to this
  // core.
  test::FakeCore core;
  std::unique_ptr<GameObject> object;
};

// The registry is built once per process, so the case runs in a fresh one
// (the test program started again for it alone), whatever ran before here.
TEST(ComponentFactoryFirstUse, AThrowingBuildLeavesTheRegistryUnbuiltAndTheNextUseRetries) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child collects its findings in one line and prints it to stderr, where the pattern below
  // is matched. It leaves through std::_Exit, which skips the destructors of globals.
  EXPECT_EXIT(
      {
        std::ostringstream out;
        out << "builds before " << tableBuilds;
        // Without a table a use fails by name; a name lookup still answers.
        ComponentFactory::SetTable(nullptr);
        try {
          ComponentFactory::Get();
          out << ", no throw";
        } catch (const RuntimeError& error) {
          out << ", threw '" << error.what() << "'";
        }
        out << ", name " << ComponentFactory::GetComponentName(ClassIdOf<ShapeComponent>());
        ComponentFactory::SetTable(&TestComponentTable);
        failTableBuild = true;
        try {
          // With a table set, a name lookup does build the registry, so the table's error reaches
          // the caller. This failed attempt makes tableBuilds 1 and the successful one below makes
          // it 2; the use without a table adds nothing.
          ComponentFactory::GetComponentName(ClassIdOf<ShapeComponent>());
          out << ", no throw";
        } catch (const RuntimeError& error) {
          out << ", threw '" << error.what() << "'";
        }
        failTableBuild = false;
        // The first name lookup builds the registry, no component created yet.
        out << ", name " << ComponentFactory::GetComponentName(ClassIdOf<ShapeComponent>());
        out << ", builds " << tableBuilds << ".";
        std::fprintf(stderr, "%s\n", out.str().c_str());
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "builds before 0, threw 'no component table was handed to the component factory', "
      "name unknown, threw 'table not ready', name ShapeComponent, builds 2\\.");
}

// GetComponent accepts derived classes and returns the first match, while HasComponent wants the
// exact class. In the second case the light shape at index 1 is returned for ShapeComponent, but
// HasComponent<ShapeComponent> is true because of the plain shape at index 2.
TEST_F(Fixture, LookupsByClass) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    int getShape;  // index of the component GetComponent<ShapeComponent> finds, -1 none
    bool hasShape;
    bool hasLight;
  } cases[] = {
      {"a derived class is found for its base but is not exactly it",
       {"@LightShapeComponent"},
       0,
       false,
       true},
      {"the earlier of two candidates wins",
       {"@Listener", "@LightShapeComponent", "@ShapeComponent"},
       1,
       true,
       true},
      {"exact class", {"@ShapeComponent"}, 0, true, false},
      {"none", {"@Listener"}, -1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameObjectCreationInfo info;
    info.core = &core;
    // A new object for each case drops the components of the case before; otherwise an earlier
    // shape could be the first match.
    object = std::make_unique<GameObject>("object", "type", info, 0);
    std::vector<ComponentBase*> added;
    for (const auto& key : c.keys) added.push_back(Add(key));
    ShapeComponent* shape = object->GetComponent<ShapeComponent>();
    // Both sides are compared as ComponentBase pointers. The cast keeps null as null, which the
    // case without a match relies on.
    EXPECT_EQ(static_cast<ComponentBase*>(shape), c.getShape < 0 ? nullptr : added[c.getShape]);
    EXPECT_EQ(object->HasComponent<ShapeComponent>(), c.hasShape);
    EXPECT_EQ(object->HasComponent<LightShapeComponent>(), c.hasLight);
  }
}

TEST_F(Fixture, ClassIdsAndBounds) {
  ComponentBase* light = Add("@LightShapeComponent");
  EXPECT_EQ(light->GetClassId(), ClassIdOf<LightShapeComponent>());
  EXPECT_TRUE(light->IsExactClass(ClassIdOf<LightShapeComponent>()));
  EXPECT_FALSE(light->IsExactClass(ClassIdOf<ShapeComponent>()));
  EXPECT_TRUE(light->IsA(ClassIdOf<ShapeComponent>()));
  EXPECT_FALSE(light->IsA(ClassIdOf<Listener>()));
  ComponentBase* body = Add("@PhysicsBodyComponent");
  // The derived body is found for its base class, but the exact test on the next line rejects it.
  EXPECT_EQ(object->GetComponent<PhysicsBodyBaseComponent>(), body);
  EXPECT_FALSE(object->HasComponent<PhysicsBodyBaseComponent>());
  const AABB bounds = static_cast<ShapeComponent*>(light)->GetBounds();
  // The default bounds are inverted, min (1, 1) above max (-1, -1), which is what marks them as
  // empty.
  EXPECT_TRUE(bounds.IsEmpty());
  EXPECT_EQ(bounds.min, glm::vec2(1, 1));
  EXPECT_EQ(bounds.max, glm::vec2(-1, -1));
  EXPECT_EQ(static_cast<ShapeComponent*>(light)->GetGameObjectList(), &core.GetGameObjectList());
  EXPECT_EQ(light->GetUpdateOrder(), 0);
  EXPECT_EQ(light->GetDestroyOrder(), 0);
}

// A key must match in full, with its leading @ and in the same case. The class name returned by
// the lookup comes without the @.
TEST_F(Fixture, RegistryKeysAndNames) {
  struct Case {
    std::string key;
    const char* error;  // null: created
  } cases[] = {
      {"@PhysicsBodyComponent", nullptr},
      {"PhysicsBodyComponent", "unknown component [name: 'PhysicsBodyComponent']"},
      {"@physicsBodyComponent", "unknown component [name: '@physicsBodyComponent']"},
      {"", "unknown component [name: '']"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.error == nullptr) {
      auto component = Create(c.key);
      EXPECT_EQ(component->GetClassId(), ClassIdOf<PhysicsBodyComponent>());
      EXPECT_EQ(static_cast<PhysicsBodyComponent&>(*component).GetGameObject(), object.get());
      continue;
    }
    try {
      Create(c.key);
      ADD_FAILURE() << "created";
    } catch (const RuntimeError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
  auto light = Create("@LightShapeComponent");
  EXPECT_EQ(ComponentFactory::GetComponentName(light->GetClassId()), "LightShapeComponent");
  EXPECT_EQ(ComponentFactory::GetComponentName(ClassIdOf<Unregistered>()), "unknown");
  // Registering PhysicsBodyComponent gives no name to its base class: names belong to the exact
  // class ids in the table.
  EXPECT_EQ(ComponentFactory::GetComponentName(ClassIdOf<PhysicsBodyBaseComponent>()), "unknown");
}

TEST_F(Fixture, EachCreationIsAComponentOfItsOwnWithItsOwnSubscriptions) {
  auto first = Create("@Listener");
  auto second = Create("@Listener");
  auto& queue = object->GetEventQueue();
  queue.Post(PingA());
  EXPECT_EQ(static_cast<Listener&>(*first).heard, 1);
  EXPECT_EQ(static_cast<Listener&>(*second).heard, 1);
  // Destroying the first component must end its subscriptions alone. The next post raises the
  // second count from 1 to 2, and one connection for PingB is left.
  first.reset();
  queue.Post(PingB());
  EXPECT_EQ(static_cast<Listener&>(*second).heard, 2);
  EXPECT_EQ(queue.ConnectionCount(eventsystem::TypeKeyOf<PingB>()), 1u);
}

TEST(ComponentFactory, ADuplicateKeyKeepsTheFirstEntryWithAWarning) {
  test::LogCapture capture;
  // A factory of its own, apart from the shared registry. The capture is opened first because the
  // duplicate is reported while the constructor reads the entries.
  const ComponentFactory factory({BindComponent<ShapeComponent>("@Shape"),
                                  BindComponent<Listener>("@Shape"),
                                  BindComponent<Listener>("@Listener")});
  EXPECT_EQ(factory.Size(), 2u);
  EXPECT_EQ(capture.Count("component name already in use, ignoring [name: '@Shape']"), 1u);
  EXPECT_EQ(factory.NameOf(ClassIdOf<ShapeComponent>()), "Shape");
  // The rejected "@Shape" entry leaves no trace for Listener: its name comes from its own later
  // entry, and the size is 2 out of three entries.
  EXPECT_EQ(factory.NameOf(ClassIdOf<Listener>()), "Listener");
  test::FakeCore core;
  GameObjectCreationInfo info;
  info.core = &core;
  GameObject object("object", "type", info, 0);
  ComponentCreationData data;
  data.core = &core;
  data.gameObject = &object;
  const std::string key = "@Shape";
  data.componentName = &key;
  EXPECT_EQ(factory.Create(data)->GetClassId(), ClassIdOf<ShapeComponent>());
}

TEST(EntityFactory, SystemObjectsTakeConsecutiveIdsAndPassComponentErrorsOut) {
  test::FakeCore core;
  EntityFactory& factory = core.GetEntityFactory();
  // A new core starts its ids at 0. The caller owns the returned object, which does not enter the
  // core's object list.
  std::unique_ptr<GameObject> first =
      factory.CreateSystemGameObject(&core, "<first>", {"@ShapeComponent", "@Listener"},
                                     rendering::DrawLayer::GUI, GameObjectUpdateGroup::Visible, 0);
  EXPECT_EQ(first->GetObjectId(), 0);
  EXPECT_EQ(first->GetType(), "<system>");
  EXPECT_EQ(first->GetState(), GameObjectState::ComponentsCreated);
  EXPECT_EQ(first->GetUpdateGroup(), GameObjectUpdateGroup::Visible);
  ASSERT_EQ(first->GetComponents().size(), 2u);
  EXPECT_TRUE(first->HasComponent<Listener>());
  try {
    // The first key is valid and the second is not, so the creation fails halfway. The factory's
    // error comes out unwrapped, and id 1 is spent.
    factory.CreateSystemGameObject(&core, "<broken>", {"@ShapeComponent", "@Missing"},
                                   rendering::DrawLayer::GUI, GameObjectUpdateGroup::Always, 1);
    ADD_FAILURE() << "created";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(), "unknown component [name: '@Missing']");
  }
  GameObject* added =
      factory.CreateAndAddSystemGameObject(&core, "<added>", {}, rendering::DrawLayer::Invisible);
  EXPECT_EQ(added->GetObjectId(), 2);  // the failed object used its id
  // With no further arguments the object gets a persistent value of 1 and the Always update group.
  EXPECT_EQ(added->GetPersistent(), 1);
  EXPECT_EQ(added->GetUpdateGroup(), GameObjectUpdateGroup::Always);
  // The added object is still queued in the list; the first object was returned to the caller and
  // is not counted.
  EXPECT_EQ(core.GetGameObjectList().GetQueuedCount(), 1u);
}

TEST_F(Fixture, AComponentDisconnectsItsThreeEventsWhenDestroyed) {
  auto* listener = static_cast<Listener*>(Add("@Listener"));
  auto& queue = object->GetEventQueue();
  queue.Post(PingA());
  queue.Post(PingB());
  queue.Post(PingC());
  EXPECT_EQ(listener->heard, 3);
  EXPECT_EQ(queue.ConnectionCount(eventsystem::TypeKeyOf<PingA>()), 1u);
  // Outside an update the removal destroys the component at once, so the connections are already
  // gone on the next lines and listener must not be used any more.
  object->RemoveComponent(listener);
  for (auto key : {eventsystem::TypeKeyOf<PingA>(), eventsystem::TypeKeyOf<PingB>(),
                   eventsystem::TypeKeyOf<PingC>()})
    EXPECT_EQ(queue.ConnectionCount(key), 0u);
  queue.Post(PingA());  // reaches nobody
}

}  // namespace
}  // namespace vantorq
