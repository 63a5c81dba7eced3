#pragma once
// A CoreInterface with the real game object list, camera, system event queue,
// entity factory, area index and resource lists (made at the first use; nothing loads
// into them without GL, but resources made in the test can be added), and
// nothing else: no window, GL, sound, physics or GUI. Reaching one of the
// missing parts fails the test and throws.
//
//   vantorq::test::FakeCore core;          // camera 1280 x 720 at (0, 0)
//   core.GetGameObjectList().AddGameObject(...);
//   core.Frame(0.016f);                     // the list's update

#include <memory>
#include <vector>

#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/world/worldinfo.h"
#include "graphics/scenegraph/camera.h"
#include "input/systemeventqueue.h"

namespace vantorq::test {

class FakeCore : public CoreInterface {
 public:
  // Sets the built-in difficulty keys and reads the run's difficulty into
  // config::globalGamedata, as the game does before it builds anything.
  explicit FakeCore(glm::ivec2 windowSize = {1280, 720});
  // Cores of tests derive from it and are deleted through it.
  virtual ~FakeCore();
  FakeCore(const FakeCore&) = delete;
  FakeCore& operator=(const FakeCore&) = delete;

  // The game object list's update, as the core runs it each frame.
  void Frame(float dt) { gameObjectList_->Update(dt); }

  ResourceLists& GetResourceLists() override;
  rendering::Camera& GetCamera() override { return *camera_; }
  CefGuiInterface& GetGui() override;
  physics::PhysicsWorld& GetPhysicsWorld() override;
  GameObjectList& GetGameObjectList() override { return *gameObjectList_; }
  CursorList& GetCursorList() override;
  MainLoopInterface* GetMainLoop() override { return nullptr; }
  SystemEventQueue& GetSystemEventQueue() override { return *systemEventQueue_; }
  WindowInterface* GetWindow() override { return nullptr; }
  WWiseSound& GetSound() override;
  rendering::RenderPipeline& GetRenderPipeline() override;
  StartupBarrier& GetStartupBarrier() override;
  const WorldInfo& GetWorldInfo() const override { return worldInfo_; }
  void SetWorldInfo(const WorldInfo& info) override { worldInfo_ = info; }
  GameStateInterface& GetGlobalGameState() override;
  tasksystem::TaskScheduler& GetTaskScheduler() override;
  std::unique_ptr<AreaIndex>& GetAreaIndex() override { return areaIndex_; }
  glm::ivec2 GetWindowSize() override { return windowSize_; }
  eventsystem::GlobalEventQueue& GetEventQueue() override;
  EntityFactory& GetEntityFactory() override { return *entityFactory_; }
  void SetTimeScale(float scale) override { timeScale_ = scale; }
  float GetTimeScale() const override { return timeScale_; }
  float GetGameTime() const override { return gameTime_; }

  glm::ivec2 windowSize_;
  WorldInfo worldInfo_;
  float timeScale_ = 1.0f;
  float gameTime_ = 0.0f;

 private:
  std::unique_ptr<SystemEventQueue> systemEventQueue_;
  std::unique_ptr<rendering::Camera> camera_;
  std::unique_ptr<EntityFactory> entityFactory_;
  // Before the objects: they go first and may use resources until then.
  std::unique_ptr<ResourceLists> resourceLists_;
  std::unique_ptr<GameObjectList> gameObjectList_;
  std::unique_ptr<AreaIndex> areaIndex_;
};

}  // namespace vantorq::test
