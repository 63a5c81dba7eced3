#pragma once
// One world load, from a world name to a laid-out world whose resources are
// loaded: LayoutWorld lays the world of world.toml out into a fresh TMX
// store, PrepareResourceLoad queues what it needs on a fresh batch loader,
// StartResourceLoad starts the batch and reports progress, errors and the end
// through the callbacks. The build step after the load works on what the
// scene holds (the world, the TMX store, the tileset store it adds, the core).
//
// No lock: one thread at a time. A game world is laid out and prepared on a
// task runner (BiotopeSceneLoadTask) and started on the main thread; the
// callbacks run on the main thread, where the batch loader reports.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "common/tasksystem/task.h"
#include "game/world/worldinfo.h"
#include "scenebuilders/biotope/helper/tmxstore.h"
#include "scenebuilders/biotope/layouter/world.h"

namespace vantorq {

class BatchLoader;
class CoreInterface;
class TilesetStore;

class BiotopeScene {
 public:
  using LoadedCallback = std::function<void()>;
  using ProgressCallback = std::function<void(float fraction)>;

  // Resource kinds of PrepareResourceLoad: all, or tilesets and the
  // entities of map objects only (a world in the background of a menu).
  static constexpr std::int32_t kAllResources = -1;
  static constexpr std::int32_t kMapResources = 3;

  BiotopeScene(std::string worldName, CoreInterface* core, LoadedCallback loaded,
               ProgressCallback progress);
  ~BiotopeScene();
  BiotopeScene(const BiotopeScene&) = delete;
  BiotopeScene& operator=(const BiotopeScene&) = delete;

  // Reads "world.toml" (a regular file only; one that cannot be read is an
  // empty description) and lays the world out. Throws RuntimeError "world
  // not found [name:'<name>']"; the parser's and the layouter's errors pass
  // through as they are. After a failure the scene keeps its previous world
  // and store.
  void LayoutWorld();
  // Replaces the batch loader by one holding the laid-out world's resources
  // of the given kinds (see BiotopeResourceLoadAdder, whose errors pass
  // through).
  void PrepareResourceLoad(std::int32_t flags);
  // Main thread. Progress and completion go to the callbacks; a failed item
  // is logged and, without an error callback, thrown (as RuntimeError with
  // its error text) out of the batch's report. An empty batch completes
  // before this returns.
  void StartResourceLoad();
  // Takes the error text of each item that fails to load instead of the
  // throw; the loaded callback still follows once the batch has finished.
  void SetErrorCallback(std::function<void(const std::string& error)> callback) {
    error_ = std::move(callback);
  }
  // Main thread, once the resources have loaded: registers the maps'
  // tilesets in a new tileset store (replacing the scene's: the tile layers
  // of an earlier build must be gone by then) and builds the level (see
  // BiotopeWorldBuilder). The caller then applies the object list's
  // additions and tells the objects that the build is complete.
  void BuildWorld();

  const biotope::layout::World& GetWorld() const { return world_; }
  // Null before the first LayoutWorld. The owner may take the stores over.
  std::unique_ptr<TmxStore>& GetTmxStore() { return tmxStore_; }
  std::unique_ptr<TilesetStore>& GetTilesetStore() { return tilesetStore_; }
  CoreInterface* GetCore() const { return core_; }
  const std::string& GetWorldName() const { return worldName_; }

 private:
  // Destroyed in reverse: the name, the batch loader, the tileset store, the
  // TMX store, the world, the callbacks.
  ProgressCallback progress_;
  LoadedCallback loaded_;
  std::function<void(const std::string& error)> error_;
  biotope::layout::World world_;
  std::unique_ptr<TmxStore> tmxStore_;
  std::unique_ptr<TilesetStore> tilesetStore_;
  std::unique_ptr<BatchLoader> batchLoader_;
  CoreInterface* core_;
  std::string worldName_;
};

namespace biotope {
// The level bounds (0, 0) to (length, height), the length, the seed and each
// map's span.
WorldInfo MakeWorldInfo(const layout::World& world);
}  // namespace biotope

// Lays a scene's world out and prepares its resources on a task runner
// thread, then, back on the main thread, gives the core the world's
// information and starts the load. What the worker throws, and what the
// start throws, is handed to the failure callback on the main thread
// (rethrown there without one). The task must live until its OnComplete has
// run.
class BiotopeSceneLoadTask : public tasksystem::Task {
 public:
  using FailureCallback = std::function<void(std::exception_ptr)>;

  BiotopeSceneLoadTask(BiotopeScene& scene, std::int32_t flags, FailureCallback onFailure = {});

  void Execute() override;
  void OnComplete() override;

 private:
  BiotopeScene& scene_;
  std::int32_t flags_;
  FailureCallback onFailure_;
  std::exception_ptr failure_;
};

}  // namespace vantorq
