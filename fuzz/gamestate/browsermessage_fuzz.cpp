// What the page sends the game state: arbitrary bytes as page messages, with
// the game's screens on the list. The first byte picks the start (the logos
// over the main menu, the main menu alone, the credits over it, the merchant's
// shop or the upgrade merchant's shop over it, with a player); the rest is
// one message after another, separated by NUL bytes, with one list update
// between two messages. Nothing may crash or hang, no link may be opened
// for real, and the list must keep the main menu at its bottom with at most
// two screens above it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/log/log.h"
#include "config/commandline.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "core/coreinterface.h"
#include "eventsystem/eventqueue.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/states/mainmenustandin.h"
#include "gamestate/states/merchantviewactions.h"
#include "gui/cefgui/cefgui.h"
#include "input/systemeventqueue.h"
#include "mainloop/mainloopinterface.h"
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
  WWiseSound& GetSound() override { std::abort(); }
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
  const int start = data[0] % 5;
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
  GlobalGameState gameState(core, MenuOnlyGameStateScreens());
  gameState.SetLinkOpener([](const std::string&) {});
  gameState.Start();
  if (start == 2) gameState.HandleGameAction(GameStateActionId::OpenCredits);
  auto& list = gameState.GetActionList();
  GameStateData* shared = &gameState.GetSharedData();
  if (start == 3) {
    list.PushBack(std::make_unique<MerchantViewAction>(&list, shared));
    GamestateInitializeMerchant init;
    init.offers.resize(3);
    init.merchant.Watch(&merchant);
    gameState.GetEventDispatcher().Dispatch(init);
  } else if (start == 4) {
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
    if (list.Empty() || list.Size() > 3) std::abort();
    const auto* bottom =
        dynamic_cast<actionlist::DefaultAction<GameStateActionBase>*>(list.Front());
    if (bottom == nullptr || bottom->GetName() != "MainMenuAction") std::abort();
    from = to + 1;
  }
  return 0;
}
