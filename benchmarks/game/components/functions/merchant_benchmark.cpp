// Opening a merchant as the player does: the use re-prices the four offers
// (a weapon, an item, an ammo pack and a heal orb) for the player, asks the
// game state for the shop, which pushes the real shop screen, hands the
// screen the offers and the screen writes them out as the page's JSON. The
// shop is closed again (Back, two list updates) inside the timing: one
// iteration is one visit.
//
// Target: one visit at most 1 ms. Run from the repository's root: the
// weapons and effects are read from assets/config.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "benchmarktargets.h"
#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "game/components/functions/merchantcomponents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/states/merchantviewactions.h"
#include "gui/cefgui/cefgui.h"
#include "headlesscore.h"
#include "window/cursorlist.h"

namespace vantorq {
namespace {

// The play screen's part in a visit: it opens the shop.
class ShopFloor : public DefaultGameStateAction<ShopFloor>, public MainMenuScreen {
 public:
  ShopFloor(GameStateList* list, GameStateData* data)
      : DefaultGameStateAction(list, "ShopFloor", data) {}
  bool HandleGameAction(int id) override {
    if (id == static_cast<int>(GameStateActionId::OpenMerchant)) {
      GetOwner()->PushBack(std::make_unique<MerchantViewAction>(GetOwner(), GetSharedData()));
    }
    return true;
  }
  void PlayMenuMusic() override {}
};

class ShopCore : public bench::HeadlessCore {
 public:
  CefGuiInterface& GetGui() override { return gui; }
  CursorList& GetCursorList() override { return cursors; }
  GlobalGameState& GetGlobalGameState() override { return *state; }

  // The interface without its page: the scripts for it go nowhere.
  CefGui gui{glm::ivec2(64, 64), std::make_unique<DefaultMessageRouter>()};
  CursorList cursors;
  std::unique_ptr<GlobalGameState> state;
};

const auto kVisit = bench::Target::TimeAtMostMs("merchant_open_ms", 1.0);
void BM_MerchantVisit(benchmark::State& state) {
  config::detail::ResetToDefaults(config::LiveConfig);
  config::commandLineSwitches[config::option::kSkipLogos] = true;
  ShopCore core;
  GameStateScreens screens;
  screens.pushMainMenu = [](GameStateList& list, GameStateData* data) -> MainMenuScreen* {
    auto floor = std::make_unique<ShopFloor>(&list, data);
    ShopFloor* made = floor.get();
    list.PushBack(std::move(floor));
    return made;
  };
  core.state = std::make_unique<GlobalGameState>(core, std::move(screens));
  core.state->Start();
  auto& list = core.state->GetActionList();
  list.Update(1.0f / 60.0f);
  GameObject* player = core.Spawn({}, {0.0f, 0.0f}, rendering::DrawLayer::Actor, "player");
  GlobalObjectRegistry::Get().player.Watch(player);
  GameObject* merchant =
      core.Spawn({{"@MerchantComponent",
                   {{"initialItems", "<pistol, \"Rusty Knuckles\", ammo.small, healorb.large>"},
                    {"ammoPacksPerWeaponBuy", "2"}}}},
                 {100.0f, 0.0f}, rendering::DrawLayer::Merchant, "merchant");
  core.GetGameObjectList().HandleObjectChanges();
  if (merchant->GetComponent<MerchantComponent>()->GetStore().size() != 4) {
    state.SkipWithError("the merchant has not its four offers (run from the repository's root)");
    return;
  }
  for (auto _ : state) {
    merchant->PostEvent(ExecuteObjectUseEvent(player));
    list.Update(1.0f / 60.0f);
    core.state->HandleGameAction(GameStateActionId::Back);
    list.Update(1.0f / 60.0f);
    list.Update(1.0f / 60.0f);
  }
  if (list.Size() != 1) state.SkipWithError("the shop did not close");
  kVisit.ReportTime(state);
  GlobalObjectRegistry::Get().player.Reset();
  core.state.reset();
  config::commandLineSwitches.clear();
}
BENCHMARK(BM_MerchantVisit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorq
