// The two shop screens on the real game state with a recording page: what
// they send the page, how they take the page's purchases (outside input of
// any shape), the ids that close them, and the merchant object they talk to
// with its own queue.

#include "gamestate/states/merchantviewactions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/commandline.h"
#include "game/events/guievents.h"
#include "game/events/soundevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "gamestatetestcore.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using Id = GameStateActionId;

// An object of the world with its own queue, and what reaches it.
struct Recorded {
  // The handlers are connected to this very object's address, so a Recorded must stay where it was
  // built. A moved one would leave the connections pointing at the old place.
  Recorded(CoreInterface& core, const char* name) {
    GameObjectCreationInfo info;
    info.core = &core;
    info.drawLayer = rendering::DrawLayer::Actor;
    object = std::make_unique<GameObject>(name, name, info, 0);
    eventsystem::EventQueue& queue = object->GetEventQueue();
    connections.push_back(queue.Connect(this, &Recorded::OnBought));
    connections.push_back(queue.Connect(this, &Recorded::OnUpgrade));
    connections.push_back(queue.Connect(this, &Recorded::OnSound));
    connections.push_back(queue.Connect(this, &Recorded::OnInit));
    connections.push_back(queue.Connect(this, &Recorded::OnUpdate));
  }
  void OnBought(const GamestateMerchantBoughtItem& e) {
    heard.push_back("buy " + std::to_string(e.slot));
  }
  void OnUpgrade(const GamestateUpgradeMerchantBuyItem& e) { heard.push_back("upgrade " + e.id); }
  void OnSound(const WWisePlayEvent& e) { heard.push_back("sound " + std::to_string(e.eventId)); }
  void OnInit(const GuiInitializeMerchant& e) { heard.push_back("merchant.init " + e.data); }
  void OnUpdate(const GuiUpdateMerchant& e) { heard.push_back("merchant.item.update " + e.data); }
  // Hands over the entries and leaves an empty list, so each expectation covers only what arrived
  // since the last Take.
  std::vector<std::string> Take() { return std::exchange(heard, {}); }

  std::unique_ptr<GameObject> object;
  std::vector<std::string> heard;
  std::vector<eventsystem::ScopedConnection> connections;
};

// OnSound records the event id as decimal text, so the ids have to pass through std::to_string to
// be comparable. The first is heard when a shop receives its offers, the second when it closes.
const std::string kOpen = "sound " + std::to_string(0xB3ACB1EEu);
const std::string kClose = "sound " + std::to_string(0x0EEF5714u);

class ShopScreens : public ::testing::Test {
 protected:
  // The switch has to be set before Start, so that the main menu is the only screen and a shop
  // pushed later lies directly on it. The gui object is registered under 4 before a shop opens,
  // because the lists are expected in its queue. The last TakeScripts discards the menu's own
  // scripts.
  ShopScreens() {
    config::commandLineSwitches[config::option::kSkipLogos] = true;
    core.CreateGameState();
    core.GetGlobalGameState().Start();
    core.Frame();
    GlobalObjectRegistry::Get().RegisterSystemObject(4, gui.object.get());
    core.TakeScripts();
  }
  // The registry is shared beyond this fixture, so a player watched by one test must not remain
  // for the next: the upgrade test begins by expecting that there is none.
  ~ShopScreens() override { GlobalObjectRegistry::Get().player.Reset(); }

  template <typename Screen>
  Screen* Push() {
    // The list owns the screen after PushBack. The returned pointer may be used only until the
    // list drops the screen, which happens in the frames after it finishes.
    auto& state = core.GetGlobalGameState();
    auto screen = std::make_unique<Screen>(&state.GetActionList(), &state.GetSharedData());
    Screen* made = screen.get();
    state.GetActionList().PushBack(std::move(screen));
    return made;
  }
  void Message(const std::string& data) {
    // The data is inserted as it stands, so it must be JSON text itself; a string payload brings
    // its own quotes.
    core.PageMessage(R"({"messageId":"merchant.item.buy","data":)" + data + "}");
  }
  float TimeScale() { return statsystem::GlobalModifiers::commonStats.Get().timeScale; }

  // Must come before gui and merchant, which are built from it.
  test::GameStateTestCore core;
  Recorded gui{core, "gui"};
  Recorded merchant{core, "merchant"};
};

TEST_F(ShopScreens, TheMerchantListsItsOffersAndPassesOnValidPurchasesOnly) {
  Push<MerchantViewAction>();
  EXPECT_EQ(core.TakeScripts(),
            std::vector<std::string>{
                R"(GameState.injectMessage("interface.showView", { view: "MERCHANT" });)"});
  GamestateInitializeMerchant init;
  init.offers.resize(2);
  init.offers[0].displayId = "gun_a";
  init.offers[0].price = 10;
  // The quote in the id checks the escaping: h"p has to appear as h\"p in the list, or the JSON
  // would break.
  init.offers[1].displayId = "h\"p";
  init.offers[1].price = 5;
  init.offers[1].bought = true;
  init.merchant.Watch(merchant.object.get());
  // One dispatch has two receivers: the merchant's own queue gets the opening sound and the gui
  // object gets the list.
  core.GetGlobalGameState().GetEventDispatcher().Dispatch(init);
  EXPECT_EQ(merchant.Take(), std::vector<std::string>{kOpen});
  EXPECT_EQ(gui.Take(), std::vector<std::string>{
                            R"(merchant.init [{"displayid":"gun_a","price":10,"bought":false},)"
                            R"({"displayid":"h\"p","price":5,"bought":true}])"});
  core.Frame();
  // The open shop slows time to 0.005 once a frame has run; the next test expects 1 again after
  // closing.
  EXPECT_FLOAT_EQ(TimeScale(), 0.005f);

  test::LogCapture log;
  // With two offers, slots 0 and 1 pass, while 2 and -1 are proper integers outside the list and
  // are named in the warning. Text, fractions, a missing idx, an array and 4294967296, which is
  // 2^32 and too big for an int, count as malformed data instead.
  const struct {
    const char* data;
    std::vector<std::string> heard;
    const char* warning;
  } cases[] = {
      {R"({"idx":0})", {"buy 0"}, nullptr},
      {R"({"idx":1})", {"buy 1"}, nullptr},  // a bought one too: the merchant decides
      {R"({"idx":2})", {}, "invalid buy slot: 2"},
      {R"({"idx":-1})", {}, "invalid buy slot: -1"},
      {R"({"idx":"1"})", {}, "invalid data for message 'merchant.item.buy'"},
      {R"({"idx":1.5})", {}, "invalid data for message 'merchant.item.buy'"},
      {R"({"idx":4294967296})", {}, "invalid data for message 'merchant.item.buy'"},
      {R"({"id":"x"})", {}, "invalid data for message 'merchant.item.buy'"},
      {R"([0])", {}, "invalid data for message 'merchant.item.buy'"},
  };
  for (const auto& c : cases) {
    // Without this, a warning left by an earlier row could satisfy the check of this one.
    log.Clear();
    Message(c.data);
    EXPECT_EQ(merchant.Take(), c.heard) << c.data;
    if (c.warning != nullptr) {
      EXPECT_TRUE(log.Contains(c.warning)) << c.data;
    }
  }
  // An empty store lists nothing; the merchant gone, purchases go nowhere,
  // not to the merchant of the earlier list.
  GamestateInitializeMerchant empty;
  log.Clear();
  // No merchant is watched in this event, which causes the null warning. The empty list also
  // replaces the two offers, so slot 0, valid a moment ago, is now out of range.
  core.GetGlobalGameState().GetEventDispatcher().Dispatch(empty);
  EXPECT_TRUE(log.Contains("invalid GameObject (null) for SafeGameObjectPtr"));
  EXPECT_EQ(gui.Take(), std::vector<std::string>{"merchant.init []"});
  log.Clear();
  Message(R"({"idx":0})");
  EXPECT_TRUE(log.Contains("invalid buy slot: 0"));
  EXPECT_EQ(merchant.Take(), std::vector<std::string>{});
}

TEST_F(ShopScreens, IdsKeysAndTheMerchantsSounds) {
  const struct {
    Id id;
    bool finishes;
    std::vector<std::string> below;  // the screens left after two updates
  } cases[] = {
      {Id::LeaveSession, false, {"MainMenuAction", "MerchantViewAction"}},
      {Id::StartSession, false, {"MainMenuAction", "MerchantViewAction"}},
      {Id::Back, true, {"MainMenuAction"}},
      {Id::Resume, true, {"MainMenuAction"}},
      {Id::OpenIngameMenu, true, {"MainMenuAction"}},
  };
  for (const auto& c : cases) {
    Push<MerchantViewAction>();
    GamestateInitializeMerchant init;
    init.merchant.Watch(merchant.object.get());
    core.GetGlobalGameState().GetEventDispatcher().Dispatch(init);
    core.Frames(2);
    // Discards the opening sound, so that only a closing sound can appear in the comparison below.
    merchant.Take();
    core.GetGlobalGameState().HandleGameAction(c.id);
    core.Frames(2);
    EXPECT_EQ(core.ScreenNames(), c.below) << test::GameStateActionName(static_cast<int>(c.id));
    EXPECT_EQ(merchant.Take(),
              c.finishes ? std::vector<std::string>{kClose} : std::vector<std::string>{});
    // A shop that stayed open is closed here, so the next row starts from the main menu alone and
    // the time scale can be checked the same way for all rows.
    if (!c.finishes) {
      core.GetGlobalGameState().HandleGameAction(Id::Back);
      core.Frames(2);
      merchant.Take();
    }
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
  }
  // Death closes the shop and goes on below.
  auto* screen = Push<MerchantViewAction>();
  core.Frames(2);
  core.GetGlobalGameState().HandleGameAction(Id::PlayerDied);
  // Checked before another frame runs, since the list may then destroy the screen and leave the
  // pointer dangling.
  EXPECT_TRUE(screen->IsFinished());
  // The back key closes; navigation keys go to the page; gameplay keys stop.
  Push<UpgradeMerchantViewAction>();
  core.Frames(2);
  core.TakeScripts();
  core.MenuKey(MenuAction::MENU_DOWN);
  EXPECT_EQ(core.TakeScripts(),
            std::vector<std::string>{
                R"(GameState.injectMessage("input.menu.navigation", { action: "MENU_DOWN" });)"});
  SystemEvent game(SystemEventType::GameActionInput);
  // The event is passed by reference, so the stop flag set by the shop can be read back from the
  // local variable.
  core.GetSystemEventQueue().PostSystemEvent(game);
  EXPECT_TRUE(game.stop);
  core.MenuKey(MenuAction::MENU_BACK);
  core.Frames(2);
  EXPECT_EQ(core.ScreenNames(), std::vector<std::string>{"MainMenuAction"});
  // A merchant gone while its shop is open: no sound at the close.
  Push<MerchantViewAction>();
  GamestateInitializeMerchant init;
  init.merchant.Watch(merchant.object.get());
  core.GetGlobalGameState().GetEventDispatcher().Dispatch(init);
  core.Frames(2);
  // Only the world object goes; the heard list belongs to Recorded and can still be read. It holds
  // the opening sound and nothing after it.
  merchant.object.reset();
  core.GetGlobalGameState().HandleGameAction(Id::Back);
  core.Frames(2);
  EXPECT_TRUE(merchant.heard.size() == 1 && merchant.heard[0] == kOpen);
}

TEST_F(ShopScreens, TheUpgradeMerchantRefreshesAndBuysByIdForAPlayer) {
  Push<UpgradeMerchantViewAction>();
  EXPECT_EQ(core.TakeScripts(),
            std::vector<std::string>{
                R"(GameState.injectMessage("interface.showView", { view: "UPGRADE_MERCHANT" });)"});
  // In order: id, price 100, level 1, tier 0, maxLevel 5, buyable and progress, as the expected
  // JSON shows. 0.1f has no exact binary form, so it is printed as 0.10000000149011612.
  UpgradeMerchantEntry entry{"game.cvar.progress.a", 100, 1, 0, 5, true, 0.1f};
  GamestateInitializeUpgradeMerchant init;
  init.offers = {entry};
  init.merchant.Watch(merchant.object.get());
  core.GetGlobalGameState().GetEventDispatcher().Dispatch(init);
  GamestateUpgradeMerchantUpdateItems update;
  entry.level = 2;
  entry.buyable = false;
  update.offers = {entry};
  core.GetGlobalGameState().GetEventDispatcher().Dispatch(update);
  EXPECT_EQ(gui.Take(),
            (std::vector<std::string>{
                R"(merchant.init [{"id":"game.cvar.progress.a","price":100,"level":1,"tier":0,)"
                R"("maxLevel":5,"buyable":true,"progress":0.10000000149011612}])",
                R"(merchant.item.update [{"id":"game.cvar.progress.a","price":100,"level":2,)"
                R"("tier":0,"maxLevel":5,"buyable":false,"progress":0.10000000149011612}])"}));
  // One opening sound for both dispatches: an update refreshes the page's list but does not count
  // as opening the shop again.
  EXPECT_EQ(merchant.Take(), std::vector<std::string>{kOpen});
  core.Frame();

  test::LogCapture log;
  // The id is valid and listed, so the missing player is the only reason for the refusal.
  Message(R"({"id":"game.cvar.progress.a"})");
  EXPECT_TRUE(log.Contains("no actor to buy item"));
  EXPECT_TRUE(merchant.Take().empty());
  Recorded player(core, "player");
  GlobalObjectRegistry::Get().player.Watch(player.object.get());
  // With a player present, these can fail only for their payload: an id that is a number, the idx
  // of the other shop, and a bare string.
  for (const char* bad : {R"({"id":3})", R"({"idx":0})", R"("x")"}) {
    log.Clear();
    Message(bad);
    EXPECT_TRUE(log.Contains("invalid data for message 'merchant.item.buy'")) << bad;
  }
  Message(R"({"id":"game.cvar.progress.a"})");
  // The merchant's list was not emptied after the malformed messages, so this single entry also
  // proves that none of them reached it.
  EXPECT_EQ(merchant.Take(), std::vector<std::string>{"upgrade game.cvar.progress.a"});

  // A progress that is no number would leave the list unreadable: it goes as 0.
  for (float progress : {std::numeric_limits<float>::infinity(), std::nanf("")}) {
    entry.progress = progress;
    // JSON has no form for infinity or NaN. The entry is reused, so level 2 and buyable false
    // still come from the update above.
    EXPECT_EQ(FormatUpgradeOffers({entry}),
              R"([{"id":"game.cvar.progress.a","price":100,"level":2,"tier":0,"maxLevel":5,)"
              R"("buyable":false,"progress":0.0}])");
  }
}

}  // namespace
}  // namespace vantorq
