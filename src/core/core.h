/*
 * Serves two callers: the main loop steps it through CoreUpdateInterface, and the rest of the game
 * fetches parts through CoreInterface. The accessors of owned parts dereference the owning
 * pointer, so they work only between the construction and the teardown of that part, and a caller
 * must not keep the reference longer. The time scale, the game time and the world info are values
 * the core stores itself.
 */
#pragma once
// The engine core: owns the engine's parts for the whole run, loads the core
// resources, starts the game proper once they are there, and runs the
// per-frame update and render. Created and owned by the main loop.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "coreinterface/coreinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/world/worldinfo.h"
#include "gamestate/globalgamestate.h"

namespace vantorq {

// Incomplete types suffice here because the constructor and destructor are defined in core.cpp,
// where the classes held by unique_ptr are complete.
class BatchLoader;
class CefGui;
struct StatsChangedEvent;

class Core final : public CoreUpdateInterface, public CoreInterface {
 public:
  // The owner must outlive the core and already have its window, since the constructor asks for
  // the window's size.
  explicit Core(MainLoopInterface* owner);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // CoreUpdateInterface
  void OnFrameBegin() override;
  void OnInputProcessed() override;
  void Update(float dt) override;
  void Render() override;
  void OnFrameEnd() override;
  void OnHalt() override {}
  void OnSystemEvent(SystemEvent& event) override;

  // CoreInterface
  ResourceLists& GetResourceLists() override { return *resourceLists_; }
  rendering::Camera& GetCamera() override { return *camera_; }
  // Not inline: turning CefGui into its interface needs the full class.
  CefGuiInterface& GetGui() override;
  physics::PhysicsWorld& GetPhysicsWorld() override { return *physicsWorld_; }
  GameObjectList& GetGameObjectList() override { return *gameObjectList_; }
  CursorList& GetCursorList() override;
  MainLoopInterface* GetMainLoop() override { return mainLoop_; }
  SystemEventQueue& GetSystemEventQueue() override { return *systemEventQueue_; }
  WindowInterface* GetWindow() override;
  WWiseSound& GetSound() override { return *sound_; }
  rendering::RenderPipeline& GetRenderPipeline() override { return *renderPipeline_; }
  StartupBarrier& GetStartupBarrier() override { return *startupBarrier_; }
  const WorldInfo& GetWorldInfo() const override { return worldInfo_; }
  void SetWorldInfo(const WorldInfo& info) override { worldInfo_ = info; }
  // Narrows the return type of the interface. The compiler must see that GlobalGameState derives
  // from GameStateInterface, so its header is included above.
  GlobalGameState& GetGlobalGameState() override { return *globalGameState_; }
  tasksystem::TaskScheduler& GetTaskScheduler() override { return *taskScheduler_; }
  std::unique_ptr<AreaIndex>& GetAreaIndex() override { return areaIndex_; }
  glm::ivec2 GetWindowSize() override;
  // The process-wide queue, not a part the core owns.
  eventsystem::GlobalEventQueue& GetEventQueue() override;
  EntityFactory& GetEntityFactory() override { return *entityFactory_; }
  // Holds until the next change of the common global stats, which overwrites it in OnStatsChanged.
  void SetTimeScale(float scale) override { timeScale_ = scale; }
  float GetTimeScale() const override { return timeScale_; }
  float GetGameTime() const override { return gameTime_; }

  void LoadCoreResources();
  // Runs once, when the core resources have loaded.
  void StartCore();
  void OnStatsChanged(const StatsChangedEvent& event);

  BatchLoader& GetCoreBatchLoader() { return *coreBatchLoader_; }

 private:
  void PostFrameStage_(FrameStage stage);

  // In construction order; the destructor tears them down explicitly.
  std::unique_ptr<SystemEventQueue> systemEventQueue_;
  // Not owned; the destructor leaves it alone.
  MainLoopInterface* mainLoop_;
  std::unique_ptr<CefGui> gui_;
  std::unique_ptr<WWiseSound> sound_;
  std::unique_ptr<ResourceLists> resourceLists_;
  std::unique_ptr<physics::PhysicsWorld> physicsWorld_;
  std::unique_ptr<tasksystem::TaskScheduler> taskScheduler_;
  std::unique_ptr<GlobalGameState> globalGameState_;
  std::unique_ptr<rendering::Camera> camera_;
  std::unique_ptr<StartupBarrier> startupBarrier_;
  std::unique_ptr<BatchLoader> coreBatchLoader_;
  std::unique_ptr<EntityFactory> entityFactory_;
  std::unique_ptr<rendering::RenderPipeline> renderPipeline_;
  std::unique_ptr<GameObjectList> gameObjectList_;
  std::unique_ptr<AreaIndex> areaIndex_;
  WorldInfo worldInfo_;
  float timeScale_ = 1.0f;
  // Sum of the scaled frame times; it stands still while the startup barrier has a blocker.
  float gameTime_ = 0.0f;
  eventsystem::ScopedConnection statsChanged_;
  eventsystem::ScopedConnection progressUpdates_;  // the global progress handler, from StartCore on
};

// assets/common/fonts/<file>
std::filesystem::path GetFontPath(const std::string& file);

}  // namespace vantorq
