/*
 * Creates components by their registry key on a bare game object and checks the effect each has
 * outside itself: events on the global queue, a node under the object's node, or a handler on the
 * core's system queue. The fixture installs the registration table and builds the object on a fake
 * core, and its Create method hands back a component that the test owns. Screen events are only
 * queued at creation, so a test starts a ScreenEventLog first, creates the component, then
 * dispatches the global queue before it looks at what was heard.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "fakecore.h"
#include "game/components/graphics/screeneffectcomponents.h"
#include "game/components/system/debuggameobjectrenderercomponent.h"
#include "game/components/system/testcomponent.h"
#include "game/events/screeneffectevents.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/registry/componenttable.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {
namespace {

// Hears the screen events that reach the global queue.
struct ScreenEventLog {
  ScreenEventLog()
      : shake(eventsystem::GlobalEventQueue::Connect(this, &ScreenEventLog::OnShake)),
        flash(eventsystem::GlobalEventQueue::Connect(this, &ScreenEventLog::OnFlash)) {
    // Drop what earlier tests left queued.
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    // The dispatch above delivers stale events to this log as well, since it is already connected,
    // so they are thrown away here.
    shakes.clear();
    flashes.clear();
  }
  void OnShake(const ScreenShakeEvent& e) { shakes.push_back(e); }
  void OnFlash(const ScreenFlashEvent& e) { flashes.push_back(e); }

  // Declared before the connections: members are built in this order and destroyed in reverse, so
  // the handlers never run without their vectors.
  std::vector<ScreenShakeEvent> shakes;
  std::vector<ScreenFlashEvent> flashes;
  eventsystem::ScopedConnection shake;
  eventsystem::ScopedConnection flash;
};

class RegistryComponentTest : public ::testing::Test {
 protected:
  // The table has to be set before the first Create, which looks the key up in it.
  RegistryComponentTest() {
    ComponentFactory::SetTable(&ComponentRegistrationTable);
    GameObjectCreationInfo info;
    info.core = &core_;
    info.position = {100, 200};
    info.drawLayer = rendering::DrawLayer::Actor;
    object_ = std::make_unique<GameObject>("object", "type", info, 0);
  }

  // Creates the component through the registry, as the entity factory does.
  std::unique_ptr<ComponentBase> Create(const std::string& key, const PropertyMap& properties) {
    // The data only points at the caller's properties and key, which therefore have to outlive the
    // creation call.
    ComponentCreationData data = object_->MakeComponentCreationData();
    data.properties = &properties;
    data.componentName = &key;
    return ComponentFactory::CreateComponent_(data);
  }

  // Declared before the object, so the core that the object was given is destroyed after it.
  test::FakeCore core_;
  std::unique_ptr<GameObject> object_;
};

TEST_F(RegistryComponentTest, ScreenShakeQueuesOneEventAtTheObject) {
  ScreenEventLog log;
  const auto component = Create("@ScreenShakeComponent", {{"strength", "10"}, {"duration", "0.5"}});
  EXPECT_EQ(component->GetClassId(), ClassIdOf<ScreenShakeComponent>());
  EXPECT_TRUE(log.shakes.empty()) << "queued, not posted";
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  ASSERT_EQ(log.shakes.size(), 1u);
  EXPECT_EQ(log.shakes[0].position, glm::vec2(100, 200));
  EXPECT_EQ(log.shakes[0].strength, 10.0f);
  EXPECT_EQ(log.shakes[0].duration, 0.5f);
  EXPECT_TRUE(log.flashes.empty());
}

// Channels from 0 to 255 are sent as fractions of 255, alpha included: 51 / 255 = 0.2 and 204 /
// 255 = 0.8.
TEST_F(RegistryComponentTest, ScreenFlashScalesItsColour) {
  const struct {
    const char* color;
    glm::vec4 sent;
  } cases[] = {
      {"(255, 0, 0, 255)", {1, 0, 0, 1}},
      {"(255, 255, 255, 255)", {1, 1, 1, 1}},
      {"(0, 0, 0, 0)", {0, 0, 0, 0}},
      {"(51, 102, 153, 204)", {0.2f, 0.4f, 0.6f, 0.8f}},
  };
  for (const auto& c : cases) {
    // A new log for each case, so the count of one below covers this case alone.
    ScreenEventLog log;
    // The returned component is dropped at the end of this statement, before the dispatch; its
    // queued event still arrives.
    Create("@ScreenFlashComponent", {{"duration", "0.2"}, {"color", c.color}});
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    ASSERT_EQ(log.flashes.size(), 1u) << c.color;
    EXPECT_EQ(log.flashes[0].duration, 0.2f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(log.flashes[0].color[i], c.sent[i]) << c.color;
  }
}

// The last row does have a colour, but with three channels instead of four; such a value ends the
// creation with an error that names the property, just like an absent one.
TEST_F(RegistryComponentTest, MissingPropertiesEndTheCreationWithoutAnEvent) {
  ScreenEventLog log;
  const struct {
    const char* key;
    PropertyMap properties;
    const char* missing;
  } cases[] = {
      {"@ScreenShakeComponent", {}, "strength"},
      {"@ScreenShakeComponent", {{"strength", "1"}}, "duration"},
      {"@ScreenFlashComponent", {{"color", "(1, 2, 3, 4)"}}, "duration"},
      {"@ScreenFlashComponent", {{"duration", "1"}, {"color", "(1, 2, 3)"}}, "color"},
  };
  for (const auto& c : cases) {
    try {
      Create(c.key, c.properties);
      ADD_FAILURE() << c.key << " was created";
    } catch (const RuntimeError& e) {
      EXPECT_NE(e.GetMessage().find(c.missing), std::string::npos) << e.GetMessage();
    }
  }
  // Without this dispatch the empty logs would prove nothing, as an event queued before the
  // failure would still be waiting.
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_TRUE(log.shakes.empty());
  EXPECT_TRUE(log.flashes.empty());
}

TEST_F(RegistryComponentTest, TestComponentHangsAGreenSquareOnItsObject) {
  const auto component = Create("@TestComponent", {});
  rendering::BaseNode* node = object_->GetObjectNode();
  ASSERT_EQ(node->children.size(), 1u);
  // A borrowed pointer: the node belongs to its parent's list of children.
  auto* square = dynamic_cast<rendering::DefaultVerticeRenderer*>(node->children[0].get());
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->drawLayer, rendering::DrawLayer::Actor);
  EXPECT_EQ(square->transform, object_->GetTransform());
  EXPECT_EQ(square->command.texture, nullptr);
  ASSERT_EQ(square->vertices.size(), 6u);
  EXPECT_EQ(square->bounds.min, glm::vec2(-128, -128));
  EXPECT_EQ(square->bounds.max, glm::vec2(128, 128));
  for (const Vertice& v : square->vertices) {
    EXPECT_EQ(v.color.rgba[0], 0);
    EXPECT_EQ(v.color.rgba[1], 255);
    EXPECT_EQ(v.color.rgba[2], 0);
    EXPECT_EQ(v.color.rgba[3], 128);
  }
  // The local box moved to the object's position: 100 - 128 = -28 and 200 - 128 = 72.
  EXPECT_EQ(square->GetWorldBounds().min, glm::vec2(-28, 72));
}

TEST_F(RegistryComponentTest, DebugRendererListensToSystemEventsWithAnEmptyOverlayNode) {
  // Counted before the creation, so handlers that were there already don't matter.
  const std::size_t handlers = core_.GetSystemEventQueue().HandlerCount();
  {
    const auto component = Create("@DebugGameObjectRendererComponent", {});
    auto* debug = dynamic_cast<DebugGameObjectRendererComponent*>(component.get());
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(core_.GetSystemEventQueue().HandlerCount(), handlers + 1);
    ASSERT_NE(debug->GetNode(), nullptr);
    EXPECT_EQ(debug->GetNode()->drawLayer, rendering::DrawLayer::SceneOverlay);
    EXPECT_TRUE(debug->GetNode()->vertices.empty());
    EXPECT_EQ(debug->GetNode()->parent, object_->GetObjectNode());
  }
  // The component died with the inner block and has to take its handler along, or the queue would
  // go on calling a destroyed object.
  EXPECT_EQ(core_.GetSystemEventQueue().HandlerCount(), handlers);
}

}  // namespace
}  // namespace vantorq
