#include "gamestate/states/mainmenuviewaction.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include "config/configloader.h"
#include "core/coreinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/components/misc/soundevents.h"
#include "game/components/system/guievents.h"
#include "game/gameobject/gameobjectlist.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/menuinput.h"
#include "gamestate/states/loadaction.h"
#include "gamestate/states/logosandcredits.h"
#include "gamestate/states/mainmenustandin.h"
#include "gamestate/states/playaction.h"
#include "mainloop/mainloopinterface.h"
#include "physics/physicsworld.h"
#include "scenebuilders/biotope/biotopescene.h"
#include "window/cursorlist.h"

namespace vantorq {

namespace {
using Id = GameStateActionId;
}  // namespace

void TearDownWorld(CoreInterface& core) {
  core.GetGameObjectList().ReleaseNonPersistentGameObjects();
  physics::PhysicsWorld& physics = core.GetPhysicsWorld();
  b2Body* body = physics.GetWorld().GetBodyList();
  while (body != nullptr) {
    b2Body* next = body->GetNext();
    physics.DestroyBody(body);
    body = next;
  }
}

MainMenuViewAction::MainMenuViewAction(GameStateList* owner, GameStateData* data)
    : DefaultGameStateAction(owner, "MainMenuAction", data),
      SystemEventHandler(data->core->GetSystemEventQueue(), 0) {}

MainMenuViewAction::~MainMenuViewAction() = default;

MainMenuViewAction* MainMenuViewAction::Create(GameStateList& list, GameStateData* data) {
  return PushNewScreen<MainMenuViewAction>(list, data);
}

void MainMenuViewAction::OnActivated() {
  if (scene_) {
    ShowMainMenu();
    return;
  }
  GetGameState().ShowView("NONE");
  GetGameState().EnableHud(false);
  scene_ = std::make_unique<BiotopeScene>(
      "menu_world", &GetCore(), [this] { OnMenuWorldLoaded(); }, [](float) {});
  scene_->LayoutWorld();
  scene_->PrepareResourceLoad(BiotopeScene::kMapResources);
  // Before the start: an empty batch builds the world inside it, and what is
  // built reads the world's information.
  GetCore().SetWorldInfo(biotope::MakeWorldInfo(scene_->GetWorld()));
  scene_->StartResourceLoad();
}

void MainMenuViewAction::OnMenuWorldLoaded() {
  if (!scene_) return;
  scene_->BuildWorld();
  GameObjectList& objects = GetCore().GetGameObjectList();
  objects.HandleObjectChanges();
  objects.NotifyWorldBuild();
  ShowMainMenu();
}

void MainMenuViewAction::ShowMainMenu() {
  GetGameState().ShowView("MAIN_MENU");
  GetGameState().EnableHud(false);
  PlayMenuMusic();
  eventsystem::QueueGlobalEvent(WWiseSetState(kMusicStateGroup, kMusicState));
  GetCore().GetCursorList().SetCursor(GetSharedData()->menuCursor);
  QueueMainMenuInit();
  busy = false;
}

void MainMenuViewAction::PlayMenuMusic() {
  if (musicStarted_) return;
  eventsystem::QueueGlobalEvent(WWiseSetState(kMusicStateGroup, kMusicState));
  eventsystem::QueueGlobalEvent(WWisePlayEvent(kMusicEvent));
  musicStarted_ = true;
}

void MainMenuViewAction::ReleaseWorld() {
  TearDownWorld(GetCore());
  scene_.reset();
}

bool MainMenuViewAction::HandleGameAction(int id) {
  if (busy) return false;
  GameStateList* list = GetOwner();
  switch (static_cast<Id>(id)) {
    case Id::StartSession:
      ReleaseWorld();
      list->PushBack(std::make_unique<LoadAction>(list, GetSharedData(), SelectStartWorld(), true));
      busy = true;
      return true;
    default:
      return HandleCreditsAndExit(id, *list, GetSharedData(), busy);
  }
}

bool MainMenuViewAction::HandleBrowserMessage(const std::string& id,
                                              const rapidjson::Document& doc) {
  if (id != "mainMenu.difficultyChanged") return false;
  ApplyDifficultyMessage(doc);
  return true;
}

void MainMenuViewAction::OnSystemEvent(SystemEvent& event) {
  ForwardMenuNavigation(event, GetCore());
}

void MainMenuViewAction::OnRemoved() { ReleaseWorld(); }

GameStateScreens DefaultGameStateScreens() {
  GameStateScreens screens;
  screens.pushMainMenu = [](GameStateList& list, GameStateData* data) -> MainMenuScreen* {
    return MainMenuViewAction::Create(list, data);
  };
  screens.makeWorldLoad = [](GameStateList& list, GameStateData* data, const std::string& world) {
    return std::unique_ptr<GameStateActionBase>(
        std::make_unique<LoadAction>(&list, data, world, true));
  };
  screens.playType = actionlist::TypeIdOf<PlayAction>();
  return screens;
}

}  // namespace vantorq
