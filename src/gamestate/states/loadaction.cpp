/*
 * Loads a named world and hands it to a new play screen. Activation gives the task to the
 * scheduler; the scene's callbacks then report progress and completion, and completion builds the
 * world and pushes a PlayAction that takes over the scene's map and tileset stores. Failures of
 * the task, the scene and the build all end in Fail. Two flags record what OnRemoved still has to
 * undo: a scheduled task and a world not yet handed over.
 */
#include "gamestate/states/loadaction.h"

#include "common/log/log.h"
#include "common/platform/plainerror.h"
#include "common/platform/platform.h"
#include "common/tasksystem/taskscheduler.h"
#include "coreinterface/coreinterface.h"
#include "coreinterface/mainloopinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/events/guievents.h"
#include "game/gameobject/gameobjectlist.h"
#include "gamestate/states/mainmenuviewaction.h"
#include "gamestate/states/playaction.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "scenebuilders/biotope/biotopescene.h"

namespace vantorq {

LoadAction::LoadAction(GameStateList* owner, GameStateData* data, std::string world,
                       bool showLoadingScreen)
    : DefaultGameStateAction(owner, "LoadAction", data), showLoadingScreen_(showLoadingScreen) {
  VANTORQ_LOG_DEBUG("creating load action for world '" << world << "'");
  // The scene comes first because the task keeps working on it; the members' order also destroys
  // the task before the scene.
  scene_ = std::make_unique<BiotopeScene>(
      std::move(world), data->core, [this] { OnWorldLoaded(); },
      [this](float progress) { OnLoadProgress(progress); });
  scene_->SetErrorCallback([this](const std::string& error) { Fail(error); });
  task_ = std::make_unique<BiotopeSceneLoadTask>(
      *scene_, BiotopeScene::kAllResources,
      [this](std::exception_ptr failure) { Fail(ExceptionMessages(failure)); });
}

LoadAction::~LoadAction() = default;

void LoadAction::OnActivated() {
  if (showLoadingScreen_) {
    GetGameState().ShowView("LOADING");
    GetGameState().EnableHud(false);
  }
  GetCore().GetTaskScheduler().AddTask(*task_);
  taskAdded_ = true;
}

void LoadAction::OnRemoved() {
  if (taskAdded_) {
    taskAdded_ = false;
    GetCore().GetTaskScheduler().Cancel(*task_);
  }
  if (worldBuildStarted_) {
    worldBuildStarted_ = false;
    TearDownWorld(GetCore());
  }
}

void LoadAction::OnLoadProgress(float progress) {
  if (failed_) return;
  GuiLoadProgress event;
  event.progress = progress;
  eventsystem::QueueGlobalEvent(event);
}

void LoadAction::OnWorldLoaded() {
  if (failed_) return;
  // Set before the build, so that a build that throws halfway still leaves its objects for
  // OnRemoved to tear down.
  worldBuildStarted_ = true;
  try {
    scene_->BuildWorld();
  } catch (const std::exception&) {
    Fail(ExceptionMessages(std::current_exception()));
    return;
  }
  GameObjectList& objects = GetCore().GetGameObjectList();
  objects.HandleObjectChanges();
  objects.NotifyWorldBuild();
  GameStateList* list = GetOwner();
  // The flag stays set until the push has returned: if it throws, OnRemoved still clears the world
  // away.
  list->PushBack(std::make_unique<PlayAction>(list, GetSharedData(),
                                              std::move(scene_->GetTmxStore()),
                                              std::move(scene_->GetTilesetStore())));
  // The play screen owns the world now.
  worldBuildStarted_ = false;
  SetFinished();
}

void EndWithWorldFailure(CoreInterface& core, const std::string& world, const std::string& reason) {
  const std::string text = "The world '" + world + "' cannot be loaded:\n" + reason;
  // Logged before the box is shown, so the reason is kept even when the box cannot show the text.
  VANTORQ_LOG_ERROR("[gamestate] " << text);
  try {
    platform::ShowErrorMessageBox(text, platform::kStartErrorCaption);
  } catch (const std::exception&) {
    // Text that is no valid UTF-8 stays in the log only.
  }
  if (MainLoopInterface* loop = core.GetMainLoop()) loop->RequestFailureHalt();
}

void LoadAction::Fail(const std::string& message) {
  // Only the first failure counts; a later one would show the player a second box.
  if (failed_) return;
  failed_ = true;
  EndWithWorldFailure(GetCore(), scene_->GetWorldName(), message);
}

}  // namespace vantorq
