// What the page sends the game state: arbitrary bytes as page messages, with
// the game's screens on the list. The first byte picks the start (the logos
// over the main menu, the main menu alone, the credits or the options over
// it, or a run with the in-game menu, the inventory, the death, the win or
// the options screen on top, or the merchant's or the upgrade merchant's
// shop over it, with a player); the rest is one message after another,
// separated by NUL bytes, with one list update between two messages.
// Nothing may crash or hang, no link may be opened for real, and the list
// must keep the main menu at its bottom with a few screens at most above it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "coreinterface/coreinterface.h"
#include "coreinterface/mainloopinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/states/merchantviewactions.h"
#include "gamestate/states/optionsviewaction.h"
#include "gamestate/states/sessionscreens.h"
#include "gui/cefgui/cefgui.h"
#include "input/systemeventqueue.h"
#include "mainmenustandin.h"
#include "sound/engine/recordingbackend.h"
#include "sound/engine/soundengine.h"
#include "sound/wwisesound.h"
#include "window/cursorlist.h"

namespace {

using namespace vantorq;

// The parts of a core the game states reach; the others are never reached.
class FuzzCore : public CoreInterface, public MainLoopInterface {
 public:
  ResourceLists& GetResourceLists() override { std::abort(); }
  rendering::Camera& GetCamera() override { std::abort(); }
  CefGuiInterface& GetGui() override { return gui; }
  physics::PhysicsWorld& GetPhysicsWorld() override { std::abort(); }
  GameObjectList& GetGameObjectList() override { std::abort(); }
  CursorList& GetCursorList() override { return cursors; }
  MainLoopInterface* GetMainLoop() override { return this; }
  SystemEventQueue& GetSystemEventQueue() override { return events; }
  WindowInterface* GetWindow() override { return nullptr; }
  WWiseSound& GetSound() override {
    // A recording engine: the options apply their volumes to it.
    static const bool engine = [] {
      soundengine::ReplaceBackend(std::make_unique<soundengine::RecordingBackend>(true));
      return true;
    }();
    (void)engine;
    static WWiseSound sound;
    return sound;
  }
  rendering::RenderPipeline& GetRenderPipeline() override { std::abort(); }
  StartupBarrier& GetStartupBarrier() override { std::abort(); }
  const WorldInfo& GetWorldInfo() const override { std::abort(); }
  void SetWorldInfo(const WorldInfo&) override { std::abort(); }
  GlobalGameState& GetGlobalGameState() override { std::abort(); }
  tasksystem::TaskScheduler& GetTaskScheduler() override { std::abort(); }
  std::unique_ptr<AreaIndex>& GetAreaIndex() override { std::abort(); }
  glm::ivec2 GetWindowSize() override { return {64, 64}; }
  eventsystem::GlobalEventQueue& GetEventQueue() override {
    return eventsystem::GlobalEventQueue::Get();
  }
  EntityFactory& GetEntityFactory() override { std::abort(); }
  void SetTimeScale(float) override {}
  float GetTimeScale() const override { return 1.0f; }
  float GetGameTime() const override { return 0.0f; }

  void RequestHalt() override {}

  SystemEventQueue events;
  CefGui gui{glm::ivec2(64, 64), std::make_unique<DefaultMessageRouter>()};
  CursorList cursors;
};

// A run as the game's play screen holds it: ends with the run's ids and opens
// the screens over it; a new load of the start world is a screen that stays.
class PlayStandIn : public DefaultGameStateAction<PlayStandIn> {
 public:
  PlayStandIn(GameStateList* list, GameStateData* data)
      : DefaultGameStateAction(list, "play", data) {}
  bool HandleGameAction(int id) override {
    if (id == static_cast<int>(GameStateActionId::StartSession) ||
        id == static_cast<int>(GameStateActionId::LeaveSession)) {
      SetFinished();
      return true;
    }
    return OpenSessionScreen(id, *GetOwner(), GetSharedData());
  }
};
class LoadStandIn : public DefaultGameStateAction<LoadStandIn> {
 public:
  LoadStandIn(GameStateList* list, GameStateData* data)
      : DefaultGameStateAction(list, "load", data) {}
  bool HandleGameAction(int) override { return true; }
};

GameStateScreens FuzzScreens() {
  GameStateScreens screens = MenuOnlyGameStateScreens();
  screens.makeWorldLoad = [](GameStateList& list, GameStateData* data, const std::string&) {
    return std::unique_ptr<GameStateActionBase>(std::make_unique<LoadStandIn>(&list, data));
  };
  screens.playType = actionlist::TypeIdOf<PlayStandIn>();
  return screens;
}

constexpr int kStarts = 11;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    logging::RemoveAllOutputs();
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  config::detail::ResetToDefaults(config::LiveConfig);
  config::commandLineSwitches.clear();
  config::commandLineSwitches[config::option::kDisableTelemetry] = true;
  const int start = data[0] % kStarts;
  if (start != 0) config::commandLineSwitches[config::option::kSkipLogos] = true;

  static FuzzCore core;
  // The merchant the shops talk to, and the player who buys.
  static GameObject merchant(
      "merchant", "merchant",
      [] {
        GameObjectCreationInfo info;
        info.core = &core;
        return info;
      }(),
      0);
  GlobalObjectRegistry::Get().player.Watch(&merchant);
  // The menu without its live world: the messages' handling is the same,
  // and this core has no level to build one in.
  GlobalGameState gameState(core, FuzzScreens());
  gameState.SetLinkOpener([](const std::string&) {});
  gameState.Start();
  auto& list = gameState.GetActionList();
  using Id = GameStateActionId;
  if (start == 2) gameState.HandleGameAction(Id::OpenCredits);
  if (start == 3) gameState.HandleGameAction(Id::OpenOptions);
  if (start >= 4 && start < 9) {
    list.Update(1.0f / 60.0f);
    list.PushBack(std::make_unique<PlayStandIn>(&list, &gameState.GetSharedData()));
    list.Update(1.0f / 60.0f);
    const Id over[] = {Id::OpenIngameMenu, Id::OpenInventory, Id::PlayerDied, Id::Win};
    if (start < 8)
      gameState.HandleGameAction(over[start - 4]);
    else {
      gameState.HandleGameAction(Id::OpenIngameMenu);
      list.Update(1.0f / 60.0f);
      gameState.HandleGameAction(Id::OpenOptions);
    }
  }
  GameStateData* shared = &gameState.GetSharedData();
  if (start == 9) {
    list.PushBack(std::make_unique<MerchantViewAction>(&list, shared));
    GamestateInitializeMerchant init;
    init.offers.resize(3);
    init.merchant.Watch(&merchant);
    gameState.GetEventDispatcher().Dispatch(init);
  } else if (start == 10) {
    list.PushBack(std::make_unique<UpgradeMerchantViewAction>(&list, shared));
    GamestateInitializeUpgradeMerchant init;
    init.offers.resize(2);
    init.merchant.Watch(&merchant);
    gameState.GetEventDispatcher().Dispatch(init);
  }
  list.Update(1.0f / 60.0f);

  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t from = 0;
  while (from <= input.size()) {
    std::size_t to = input.find('\0', from);
    if (to == std::string::npos) to = input.size();
    core.gui.GetBrowserInstance().RouteQuery(1, input.substr(from, to - from));
    list.Update(1.0f / 60.0f);
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();
    if (list.Empty() || list.Size() > 6) std::abort();
    const auto* bottom =
        dynamic_cast<actionlist::DefaultAction<GameStateActionBase>*>(list.Front());
    if (bottom == nullptr || bottom->GetName() != "MainMenuAction") std::abort();
    from = to + 1;
  }
  return 0;
}
