#pragma once
// A core without a window for benchmarks of game objects: a real physics
// world, object list, camera view and system event queue; every other part
// of the engine is absent and asking for it ends the program.

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/componentfactory.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/world/areaindex.h"
#include "game/world/worldinfo.h"
#include "graphics/pipeline/renderpipeline.h"
#include "graphics/scenegraph/camera.h"
#include "input/systemeventqueue.h"
#include "physics/bodybuilders.h"
#include "physics/physicsworld.h"

namespace vantorq::bench {

// The properties of a physics body component, every one set: a dynamic body
// of the kind, outline, role and layer given, that does not turn and does not
// bounce.
inline PropertyMap BodyProperties(const std::string& type, const std::string& shapeData,
                                  const std::string& fixture, const std::string& collisionLayer,
                                  const std::string& gravityScale = "1",
                                  const std::string& friction = "0") {
  return {{"kickTimeout", "0"},
          {"updateFromGameTransform", "false"},
          {"type", type},
          {"shapeData", shapeData},
          {"radius", "10"},
          {"fixture", fixture},
          {"collisionLayer", collisionLayer},
          {"asSensor", "false"},
          {"sensorFixture", "UNUSED"},
          {"sensorCollisionLayer", "Unused"},
          {"bodyType", "b2_dynamicBody"},
          {"allowSleep", "true"},
          {"gravityScale", gravityScale},
          {"linearDamping", "0"},
          {"angularDamping", "0"},
          {"fixedRotation", "true"},
          {"bullet", "false"},
          {"restitution", "0"},
          {"density", "1"},
          {"friction", friction},
          {"setGravity", "0"}};
}

// A damage router that scales nothing.
inline PropertyMap RouterProperties() {
  return {{"scaleByPosition", "false"}, {"scaleFactor", "1"}};
}

// Entity stats of a target that is not the player, with the hit points and
// armour given and no other reduction.
inline PropertyMap StatsProperties(const std::string& hp, const std::string& armor,
                                   bool allowKill = false) {
  return {{"hp", hp},
          {"maxHp", "0"},
          {"isActor", "false"},
          {"fakeDeath", "false"},
          {"allowKillEvent", allowKill ? "true" : "false"},
          {"scaleByPosition", "false"},
          {"scaleFactor", "1"},
          {"armor", armor},
          {"piercingReduction", "0"},
          {"critChanceReduction", "0"},
          {"critDamageReduction", "0"},
          {"damageMultiplier", "1"}};
}

// A static wall: x, y of its lower left corner, then width and height.
inline void AddWall(physics::PhysicsWorld& world, glm::vec4 box) {
  physics::PhysicsBodySetupData data;
  data.position = {box.x, box.y};
  data.shapeData = {{0, 0}, {0, box.w}, {box.z, box.w}, {box.z, 0}};
  data.fixture = FixtureID::WALL;
  data.collisionLayer = CollisionLayers::Wall;
  b2Body* body = nullptr;
  physics::detail::BuildPolygonBody(world, &body, data);
}

class HeadlessCore : public CoreInterface {
 public:
  HeadlessCore()
      : world_(0.0f, -43.0f),
        camera_(std::make_unique<rendering::DefaultCameraView>(glm::vec2(0, 0),
                                                               glm::vec2(1280, 720), 1.0f)),
        list_(std::make_unique<GameObjectList>(this)) {}
  ~HeadlessCore() {
    list_->Clear();
    list_.reset();
    factory_.reset();
  }

  ResourceLists& GetResourceLists() override { std::abort(); }
  rendering::Camera& GetCamera() override { return camera_; }
  CefGuiInterface& GetGui() override { std::abort(); }
  physics::PhysicsWorld& GetPhysicsWorld() override { return world_; }
  GameObjectList& GetGameObjectList() override { return *list_; }
  CursorList& GetCursorList() override { std::abort(); }
  MainLoopInterface* GetMainLoop() override { return nullptr; }
  SystemEventQueue& GetSystemEventQueue() override { return queue_; }
  WindowInterface* GetWindow() override { return nullptr; }
  WWiseSound& GetSound() override { std::abort(); }
  rendering::RenderPipeline& GetRenderPipeline() override { std::abort(); }
  StartupBarrier& GetStartupBarrier() override { std::abort(); }
  const WorldInfo& GetWorldInfo() const override { return info_; }
  void SetWorldInfo(const WorldInfo& info) override { info_ = info; }
  GameStateInterface& GetGlobalGameState() override { std::abort(); }
  tasksystem::TaskScheduler& GetTaskScheduler() override { std::abort(); }
  // Empty until a benchmark fills it.
  std::unique_ptr<AreaIndex>& GetAreaIndex() override { return areaIndex_; }
  glm::ivec2 GetWindowSize() override { return {1280, 720}; }
  eventsystem::GlobalEventQueue& GetEventQueue() override { std::abort(); }
  // Made at the first call, without definitions until they are loaded.
  EntityFactory& GetEntityFactory() override {
    if (!factory_) factory_ = std::make_unique<EntityFactory>();
    return *factory_;
  }
  void SetTimeScale(float) override {}
  float GetTimeScale() const override { return 1.0f; }
  float GetGameTime() const override { return 0.0f; }

  // A render pipeline that draws this core's objects, as the core's does.
  std::unique_ptr<rendering::RenderPipeline> MakeRenderPipeline() {
    auto pipeline = std::make_unique<rendering::RenderPipeline>(this);
    pipeline->SetNodeQuery([this](const AABB& view, std::vector<rendering::BaseNode*>& nodes) {
      list_->CollectDrawNodes(view, nodes);
    });
    return pipeline;
  }

  // An object of these components, as the entity factory builds one (without
  // a shape); it joins the list with the next update or HandleObjectChanges.
  GameObject* Spawn(const std::vector<std::pair<std::string, PropertyMap>>& components,
                    glm::vec2 position, rendering::DrawLayer drawLayer = rendering::DrawLayer::Mobs,
                    const std::string& name = "thing") {
    GameObjectCreationInfo info;
    info.core = this;
    info.drawLayer = drawLayer;
    info.position = position;
    auto object = std::make_unique<GameObject>(name, name, info, 0);
    for (const auto& [key, properties] : components) {
      ComponentCreationData data = object->MakeComponentCreationData();
      data.properties = &properties;
      data.componentName = &key;
      object->AddComponent(ComponentFactory::CreateComponent_(data));
    }
    object->OnComponentsCreated();
    GameObject* raw = object.get();
    list_->AddGameObject(std::move(object));
    return raw;
  }

  void AddWall(glm::vec4 box) { bench::AddWall(world_, box); }

  // One frame as the core runs it: the world's step, then the object list.
  void Frame(float dt) {
    world_.Step(dt, 8, 3);
    list_->Update(dt);
  }

 private:
  physics::PhysicsWorld world_;
  SystemEventQueue queue_;
  rendering::Camera camera_;
  WorldInfo info_;
  std::unique_ptr<GameObjectList> list_;
  std::unique_ptr<EntityFactory> factory_;
  std::unique_ptr<AreaIndex> areaIndex_;
};

}  // namespace vantorq::bench
