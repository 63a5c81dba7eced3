/*
 * Separates the calls that move a frame along from the accessors of the parts, so code that holds
 * a CoreInterface cannot step the engine. The parts are only declared by name, which keeps their
 * headers out of the files that include this one; a caller includes the header of the part it
 * uses.
 */
#pragma once
// The engine core as the rest of the game reaches it (CoreInterface) and as
// the main loop drives it (CoreUpdateInterface). Neither is ever used to
// delete the core.

#include <glm/vec2.hpp>
#include <memory>

#include "input/systemevent.h"

namespace vantorq {

class AreaIndex;
class CefGuiInterface;
class CursorList;
class EntityFactory;
class GameObjectList;
class GameStateInterface;
class MainLoopInterface;
class StartupBarrier;
class SystemEventQueue;
class WWiseSound;
class WindowInterface;
struct ResourceLists;
struct WorldInfo;
namespace eventsystem {
struct GlobalEventQueue;
}
namespace physics {
class PhysicsWorld;
}
namespace rendering {
class Camera;
class RenderPipeline;
}  // namespace rendering
namespace tasksystem {
class TaskScheduler;
}

class CoreUpdateInterface {
 public:
  virtual void OnFrameBegin() = 0;
  virtual void OnInputProcessed() = 0;
  // dt comes in unscaled; Core applies the time scale itself.
  virtual void Update(float dt) = 0;
  virtual void Render() = 0;
  virtual void OnFrameEnd() = 0;
  virtual void OnHalt() = 0;
  virtual void OnSystemEvent(SystemEvent& event) = 0;

 protected:
  ~CoreUpdateInterface() = default;
};

class CoreInterface {
 public:
  virtual ResourceLists& GetResourceLists() = 0;
  virtual rendering::Camera& GetCamera() = 0;
  virtual CefGuiInterface& GetGui() = 0;
  virtual physics::PhysicsWorld& GetPhysicsWorld() = 0;
  virtual GameObjectList& GetGameObjectList() = 0;
  virtual CursorList& GetCursorList() = 0;
  virtual MainLoopInterface* GetMainLoop() = 0;
  virtual SystemEventQueue& GetSystemEventQueue() = 0;
  virtual WindowInterface* GetWindow() = 0;
  virtual WWiseSound& GetSound() = 0;
  virtual rendering::RenderPipeline& GetRenderPipeline() = 0;
  virtual StartupBarrier& GetStartupBarrier() = 0;
  // Refers to the core's own copy, so a kept reference shows what the next SetWorldInfo writes.
  virtual const WorldInfo& GetWorldInfo() const = 0;
  virtual void SetWorldInfo(const WorldInfo& info) = 0;
  virtual GameStateInterface& GetGlobalGameState() = 0;
  virtual tasksystem::TaskScheduler& GetTaskScheduler() = 0;
  // Hands out the owning pointer itself, so a caller can put another index in its place or empty
  // it; it can therefore be null.
  virtual std::unique_ptr<AreaIndex>& GetAreaIndex() = 0;
  virtual glm::ivec2 GetWindowSize() = 0;
  virtual eventsystem::GlobalEventQueue& GetEventQueue() = 0;
  virtual EntityFactory& GetEntityFactory() = 0;
  // 1 is normal speed; 0 halts game time while frames go on.
  virtual void SetTimeScale(float scale) = 0;
  virtual float GetTimeScale() const = 0;
  virtual float GetGameTime() const = 0;

 protected:
  ~CoreInterface() = default;
};

}  // namespace vantorq
