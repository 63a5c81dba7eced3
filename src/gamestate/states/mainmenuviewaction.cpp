/*
 * Runs the main menu in front of a world of its own and starts sessions from it. The first
 * activation resets the camera and loads the menu world; the load's callback builds it and shows
 * the menu, and a later activation with the scene still present only shows the menu again.
 * Starting a session releases that world, so the next activation loads it anew. While busy is set
 * the menu refuses actions: starting a session, opening a screen or a failed world sets it, and
 * ShowMainMenu clears it.
 */
#include "gamestate/states/mainmenuviewaction.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include "common/platform/plainerror.h"
#include "config/configloader.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "coreinterface/mainloopinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/events/guievents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/menuinput.h"
#include "gamestate/states/loadaction.h"
#include "gamestate/states/logosandcredits.h"
#include "gamestate/states/mainmenucommon.h"
#include "gamestate/states/playaction.h"
#include "graphics/scenegraph/camera.h"
#include "physics/physicsworld.h"
#include "scenebuilders/biotope/biotopescene.h"
#include "window/cursorlist.h"

namespace vantorq {

namespace {
using Id = GameStateActionId;
}  // namespace

void TearDownWorld(CoreInterface& core) {
  // Persistent objects survive this, but the loop below takes each body in the physics world,
  // whoever made it.
  core.GetGameObjectList().ReleaseNonPersistentGameObjects();
  physics::PhysicsWorld& physics = core.GetPhysicsWorld();
  b2Body* body = physics.GetWorld().GetBodyList();
  while (body != nullptr) {
    // Read before the destruction, because a destroyed body can no longer be asked for its
    // successor.
    b2Body* next = body->GetNext();
    physics.DestroyBody(body);
    body = next;
  }
  // A biotope's light (the caverns' dusk) ends with its world: the next one
  // starts in the configured light.
  config::globalGamedata.ambientLight = config::GetValue("game.cvar.light.ambient").as<glm::vec3>();
}

MainMenuViewAction::MainMenuViewAction(GameStateList* owner, GameStateData* data)
    : DefaultGameStateAction(owner, "MainMenuAction", data),
      SystemEventHandler(data->core->GetSystemEventQueue(), 0) {}

MainMenuViewAction::~MainMenuViewAction() = default;

MainMenuViewAction* MainMenuViewAction::Create(GameStateList& list, GameStateData* data) {
  return PushNewScreen<MainMenuViewAction>(list, data);
}

void ResetCameraToWorldOrigin(CoreInterface& core) {
  rendering::Camera& camera = core.GetCamera();
  camera.SetOffset({0.0f, 0.0f});
  camera.SetView(std::make_unique<rendering::DefaultCameraView>(
      glm::vec2(0.0f, 0.0f), glm::vec2(core.GetWindowSize()), 1.0f));
  camera.UpdateViewMatrix();
  // Shake and zoom are reset by queued events, so unlike the view above they change only once the
  // global queue is delivered.
  eventsystem::QueueGlobalEvent(StopScreenShakeEvent{});
  eventsystem::QueueGlobalEvent(SetCameraZoomEvent{});
}

void MainMenuViewAction::OnActivated() {
  // The scene still exists after a failure, so without this check the next one would show the menu
  // over a broken world.
  if (worldFailed_) return;
  if (scene_) {
    ShowMainMenu();
    return;
  }
  GetGameState().ShowView("NONE");
  GetGameState().EnableHud(false);
  // A run leaves the camera where its player was: the menu's world is seen
  // from where the game's start sees it.
  ResetCameraToWorldOrigin(GetCore());
  scene_ = std::make_unique<BiotopeScene>(
      "menu_world", &GetCore(), [this] { OnMenuWorldLoaded(); }, [](float) {});
  // The scene can fail through this callback as well as by throwing below; FailWorld acts on
  // whichever comes first.
  scene_->SetErrorCallback([this](const std::string& error) { FailWorld(error); });
  try {
    scene_->LayoutWorld();
    scene_->PrepareResourceLoad(BiotopeScene::kMapResources);
    // Before the start: an empty batch builds the world inside it, and what is
    // built reads the world's information.
    GetCore().SetWorldInfo(biotope::MakeWorldInfo(scene_->GetWorld()));
    scene_->StartResourceLoad();
  } catch (const std::exception&) {
    FailWorld(ExceptionMessages(std::current_exception()));
  }
}

void MainMenuViewAction::OnMenuWorldLoaded() {
  // A load that completes after the scene was released or the world failed must build nothing.
  if (!scene_ || worldFailed_) return;
  try {
    scene_->BuildWorld();
  } catch (const std::exception&) {
    FailWorld(ExceptionMessages(std::current_exception()));
    return;
  }
  GameObjectList& objects = GetCore().GetGameObjectList();
  objects.HandleObjectChanges();
  objects.NotifyWorldBuild();
  ShowMainMenu();
}

void MainMenuViewAction::FailWorld(const std::string& reason) {
  if (worldFailed_) return;
  worldFailed_ = true;
  // Nothing here clears this again, since ShowMainMenu is no longer reached once the world has
  // failed.
  busy = true;
  EndWithWorldFailure(GetCore(), scene_ ? scene_->GetWorldName() : "menu_world", reason);
}

void MainMenuViewAction::ShowMainMenu() {
  GetGameState().ShowView("MAIN_MENU");
  GetGameState().EnableHud(false);
  PlayMenuMusic();
  // PlayMenuMusic does nothing after its first run, so the state is queued here too for each later
  // showing.
  eventsystem::QueueGlobalEvent(WWiseSetState(kMusicStateGroup, kMusicState));
  GetCore().GetCursorList().SetCursor(GetSharedData()->menuCursor);
  QueueMainMenuInit();
  // Also ends the busy state that opening the credits or the options began.
  busy = false;
}

void MainMenuViewAction::PlayMenuMusic() {
  if (musicStarted_) return;
  eventsystem::QueueGlobalEvent(WWiseSetState(kMusicStateGroup, kMusicState));
  eventsystem::QueueGlobalEvent(WWisePlayEvent(kMusicEvent));
  musicStarted_ = true;
}

// The world goes before the scene, whose stores its tile layers use. The empty scene pointer then
// tells OnActivated to load the menu world again.
void MainMenuViewAction::ReleaseWorld() {
  TearDownWorld(GetCore());
  scene_.reset();
}

bool MainMenuViewAction::HandleGameAction(int id) {
  // Returning false leaves the id unhandled rather than swallowing it.
  if (busy) return false;
  GameStateList* list = GetOwner();
  switch (static_cast<Id>(id)) {
    case Id::StartSession:
      // The menu's world has to go before the new one is built: TearDownWorld does not tell worlds
      // apart and would take both.
      ReleaseWorld();
      list->PushBack(std::make_unique<LoadAction>(list, GetSharedData(), SelectStartWorld(), true));
      busy = true;
      return true;
    default:
      // Passing busy as the opened flag blocks the menu while the credits or options lie above it;
      // Exit leaves it unset.
      return HandleCreditsAndExit(id, *list, GetSharedData(), busy);
  }
}

bool MainMenuViewAction::HandleBrowserMessage(const std::string& id,
                                              const rapidjson::Document& doc) {
  if (id != "mainMenu.difficultyChanged") return false;
  ApplyDifficultyMessage(doc, GetGameState());
  return true;
}

void MainMenuViewAction::OnSystemEvent(SystemEvent& event) {
  // The result is ignored and the event is not stopped here, so even a key the page received
  // travels on.
  ForwardMenuNavigation(event, GetCore());
}

void MainMenuViewAction::OnRemoved() { ReleaseWorld(); }

GameStateScreens DefaultGameStateScreens() {
  GameStateScreens screens;
  // Only functions are stored here; no screen is created until one of them is called.
  screens.pushMainMenu = [](GameStateList& list, GameStateData* data) -> MainMenuScreen* {
    return MainMenuViewAction::Create(list, data);
  };
  screens.makeWorldLoad = [](GameStateList& list, GameStateData* data, const std::string& world) {
    return std::unique_ptr<GameStateActionBase>(
        std::make_unique<LoadAction>(&list, data, world, true));
  };
  // Has to match the screen type that LoadAction pushes when its world is built.
  screens.playType = actionlist::TypeIdOf<PlayAction>();
  return screens;
}

}  // namespace vantorq
