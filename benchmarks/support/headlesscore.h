#pragma once
// A core without a window for benchmarks of game objects: a real physics
// world, object list, camera view, system event queue and resource lists
// (empty until a benchmark loads into them); every other part of the engine
// is absent and asking for it ends the program. Its body lives
// in headlesscore.cpp, so that each benchmark compiles only what it uses.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "common/enums/drawlayer.h"
#include "coreinterface/coreinterface.h"
#include "game/gameobject/componentcreationdata.h"

namespace vantorq {
class AreaIndex;
class EntityFactory;
class GameObject;
class GameObjectList;
class SystemEventQueue;
struct WorldInfo;
namespace physics {
class PhysicsWorld;
}  // namespace physics
namespace rendering {
class Camera;
class RenderPipeline;
}  // namespace rendering
}  // namespace vantorq

namespace vantorq::bench {

// The properties of a physics body component, every one set: a dynamic body
// of the kind, outline, role and layer given, that does not turn and does not
// bounce.
PropertyMap BodyProperties(const std::string& type, const std::string& shapeData,
                           const std::string& fixture, const std::string& collisionLayer,
                           const std::string& gravityScale = "1",
                           const std::string& friction = "0");

// A damage router that scales nothing.
PropertyMap RouterProperties();

// Entity stats of a target that is not the player, with the hit points and
// armour given and no other reduction.
PropertyMap StatsProperties(const std::string& hp, const std::string& armor,
                            bool allowKill = false);

// A static wall: x, y of its lower left corner, then width and height.
void AddWall(physics::PhysicsWorld& world, glm::vec4 box);

class HeadlessCore : public CoreInterface {
 public:
  HeadlessCore();
  ~HeadlessCore();

  // Made at the first call, empty until a benchmark loads what its objects
  // need.
  ResourceLists& GetResourceLists() override;
  rendering::Camera& GetCamera() override;
  CefGuiInterface& GetGui() override;
  physics::PhysicsWorld& GetPhysicsWorld() override;
  GameObjectList& GetGameObjectList() override;
  CursorList& GetCursorList() override;
  MainLoopInterface* GetMainLoop() override;
  SystemEventQueue& GetSystemEventQueue() override;
  WindowInterface* GetWindow() override;
  WWiseSound& GetSound() override;
  rendering::RenderPipeline& GetRenderPipeline() override;
  StartupBarrier& GetStartupBarrier() override;
  const WorldInfo& GetWorldInfo() const override;
  void SetWorldInfo(const WorldInfo& info) override;
  GameStateInterface& GetGlobalGameState() override;
  tasksystem::TaskScheduler& GetTaskScheduler() override;
  // Empty until a benchmark fills it.
  std::unique_ptr<AreaIndex>& GetAreaIndex() override;
  glm::ivec2 GetWindowSize() override;
  eventsystem::GlobalEventQueue& GetEventQueue() override;
  // Made at the first call, without definitions until they are loaded.
  EntityFactory& GetEntityFactory() override;
  void SetTimeScale(float) override;
  float GetTimeScale() const override;
  float GetGameTime() const override;

  // A render pipeline that draws this core's objects, as the core's does.
  std::unique_ptr<rendering::RenderPipeline> MakeRenderPipeline();

  // An object of these components, as the entity factory builds one (without
  // a shape); it joins the list with the next update or HandleObjectChanges.
  GameObject* Spawn(const std::vector<std::pair<std::string, PropertyMap>>& components,
                    glm::vec2 position, rendering::DrawLayer drawLayer = rendering::DrawLayer::Mobs,
                    const std::string& name = "thing");

  void AddWall(glm::vec4 box);

  // The atlas file's frames under the id, as a level's resource group loads
  // them, without the texture: nothing is drawn here.
  void LoadAtlasFrames(const std::string& id, const std::string& path);

  // One frame as the core runs it: the world's step, then the object list.
  void Frame(float dt);

 private:
  // Before the object list: objects hold what the lists own.
  std::unique_ptr<ResourceLists> lists_;
  std::unique_ptr<physics::PhysicsWorld> world_;
  std::unique_ptr<SystemEventQueue> queue_;
  std::unique_ptr<rendering::Camera> camera_;
  std::unique_ptr<WorldInfo> info_;
  std::unique_ptr<GameObjectList> list_;
  std::unique_ptr<EntityFactory> factory_;
  std::unique_ptr<AreaIndex> areaIndex_;
};

}  // namespace vantorq::bench
