// Merchants on the headless game with the shipped definitions and the shipped
// robot as the player: prices, offers, purchases of every kind and the
// upgrade merchant, against the real game state with the real shop screens
// on a stand-in of the play screen.

#include "game/components/functions/merchantcomponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <cpptoml.h>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/guievents.h"
#include "game/events/pickupevents.h"
#include "game/events/soundevents.h"
#include "game/mechanics/actor/userinputcomponent.h"
#include "gameplaytest.h"
#include "gamestate/globalgamestate.h"
#include "gamestate/states/merchantviewactions.h"
#include "gamestate/states/sessionscreens.h"
#include "gamestatetestcore.h"
#include "input/keynames.h"
#include "input/mapping/usercontrolsmapping.h"
#include "logcapture.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

using merchant::MerchantEntry;

// The bottom of the list in place of the play screen: it opens the shops and
// the in-game menu as the play screen does and writes down every id it is
// offered.
class ShopFloor : public DefaultGameStateAction<ShopFloor>, public MainMenuScreen {
 public:
  ShopFloor(GameStateList* list, GameStateData* data, std::vector<int>* ids)
      : DefaultGameStateAction(list, "ShopFloor", data), ids_(ids) {}
  bool HandleGameAction(int id) override {
    ids_->push_back(id);
    GameStateList* list = GetOwner();
    if (id == static_cast<int>(GameStateActionId::OpenMerchant)) {
      list->PushBack(std::make_unique<MerchantViewAction>(list, GetSharedData()));
    } else if (id == static_cast<int>(GameStateActionId::OpenUpgradeMerchant)) {
      list->PushBack(std::make_unique<UpgradeMerchantViewAction>(list, GetSharedData()));
    } else {
      OpenSessionScreen(id, *list, GetSharedData());
    }
    return true;
  }
  void PlayMenuMusic() override {}

 private:
  std::vector<int>* ids_;
};

// The test core with a game state and a page that records its scripts.
class ShopCore : public test::TestCore {
 public:
  ShopCore() { config::detail::ResetToDefaults(config::LiveConfig); }
  ~ShopCore() {
    state.reset();
    config::commandLineSwitches.clear();
  }
  CefGuiInterface& GetGui() override { return gui; }
  CursorList& GetCursorList() override { return cursors; }
  MainLoopInterface* GetMainLoop() override { return &loop; }
  GlobalGameState& GetGlobalGameState() override { return *state; }

  test::RecordingGui gui;
  CursorList cursors;
  test::RecordingMainLoop loop;
  std::unique_ptr<GlobalGameState> state;
};

// What reaches an object's own queue.
template <typename E>
struct Heard {
  explicit Heard(GameObject* object)
      : connection(object->GetEventQueue().Connect(this, &Heard::On)) {}
  void On(const E& event) { events.push_back(event); }
  std::vector<E> events;
  eventsystem::ScopedConnection connection;
};

class Merchants : public test::GameplayOn<ShopCore> {
 protected:
  Merchants() {
    core.Workdir().CopyFromSource("assets/config/config.json");
    GameStateScreens screens;
    screens.pushMainMenu = [this](GameStateList& list, GameStateData* data) -> MainMenuScreen* {
      auto floor = std::make_unique<ShopFloor>(&list, data, &ids);
      ShopFloor* made = floor.get();
      list.PushBack(std::move(floor));
      return made;
    };
    config::commandLineSwitches[config::option::kSkipLogos] = true;
    core.state = std::make_unique<GlobalGameState>(core, std::move(screens));
    core.state->Start();
    core.state->GetActionList().Update(1.0f / 60.0f);
    gui = core.Spawn("gui", {});
    GlobalObjectRegistry::Get().RegisterSystemObject(4, gui);
    robot = Robot({0.0f, 10.0f});
    core.Frame();
    weapons = robot->GetComponent<SpineWeaponComponent>();
    effects = robot->GetComponent<EffectSystemComponent>();
  }

  GameObject* Merchant(const std::string& items, const std::string& packs = "2") {
    return core.Spawn("merchant", {{"@MerchantComponent",
                                    {{"initialItems", items}, {"ammoPacksPerWeaponBuy", packs}}}});
  }
  // Uses the merchant; its store as the screen was handed it.
  std::vector<MerchantEntry> Open(GameObject* merchant) {
    merchant->PostEvent(ExecuteObjectUseEvent(robot));
    core.state->GetActionList().Update(1.0f / 60.0f);
    return merchant->GetComponent<MerchantComponent>()->GetStore();
  }
  void Buy(GameObject* merchant, std::uint64_t slot) {
    merchant->PostEvent(GamestateMerchantBoughtItem(slot));
  }
  // Finished screens leave the list in the update after the one that finds them.
  void Updates() {
    for (int i = 0; i < 2; ++i) core.state->GetActionList().Update(1.0f / 60.0f);
  }
  std::vector<std::string> Top() {
    std::vector<std::string> names;
    for (const auto& action : core.state->GetActionList().GetActions()) {
      names.push_back(
          dynamic_cast<actionlist::DefaultAction<GameStateActionBase>&>(*action).GetName());
    }
    return names;
  }

  std::vector<int> ids;
  GameObject* gui = nullptr;
  GameObject* robot = nullptr;
  SpineWeaponComponent* weapons = nullptr;
  EffectSystemComponent* effects = nullptr;
};

TEST_F(Merchants, PricesFollowTheFormulaInSinglePrecision) {
  const merchant::PriceModel model;
  // The pickups with the shipped settings at no deviation.
  const std::pair<const char*, std::int32_t> pickups[] = {
      {"ammo.small", 300},    {"ammo.medium", 1560},    {"ammo.large", 2820},
      {"healorb.small", 750}, {"healorb.medium", 3899}, {"healorb.large", 7049}};
  for (const auto& [id, price] : pickups) {
    const auto entry = model.CreateEntry(id, 0.0f);
    ASSERT_TRUE(entry) << id;
    EXPECT_EQ(entry->price, price) << id;
    EXPECT_EQ(entry->goods.price, price) << id;
  }
  struct Case {
    const char* what;
    merchant::PriceParameters parameters;
    float base, level, roll, discount;
    std::int32_t price;
  } cases[] = {
      {"weapon at level 1", model.Weapon(), 1000.0f, 1.0f, 0.0f, 1.0f, 2500},
      {"weapon at level 2 rolled up", model.Weapon(), 1000.0f, 2.0f, 0.2f, 1.0f, 4800},
      {"item at level 0", model.Item(), 500.0f, 0.0f, 0.0f, 1.0f, 500},
      {"item at level 2 rolled up", model.Item(), 500.0f, 2.0f, 0.7f, 1.0f, 1700},
      {"discounted", model.Ammo(), 300.0f, 0.0f, 0.0f, 0.9f, 270},
      {"discounted and truncated", model.Ammo(), 333.0f, 0.0f, 0.0f, 0.9f, 299},
      // A definition price below 0 read as unsigned is beyond 32 bits.
      {"beyond 32 bits", model.Item(), 4294967295.0f, 0.0f, 0.0f, 1.0f, 2147483647},
      {"a deviation below -1 pays no one", {0.0f, 0.0f, 3.0f}, 100.0f, 0.0f, -3.0f, 1.0f, 0},
      {"a discount beyond 100 % pays no one", model.Ammo(), 300.0f, 0.0f, 0.0f, -0.5f, 0},
      {"no number", model.Item(), 100.0f, 0.0f, std::nanf(""), 1.0f, 0},
  };
  for (Case& c : cases) {
    float roll = c.roll;
    EXPECT_EQ(merchant::ComputePrice(c.parameters, c.base, c.level, roll, false, c.discount),
              c.price)
        << c.what;
  }
  // A drawn roll stays within the deviation and is the one given back.
  for (int i = 0; i < 100; ++i) {
    float roll = 5.0f;
    const std::int32_t price = merchant::ComputePrice(model.Heal(), 750.0f, 0.0f, roll, true, 1.0f);
    EXPECT_LE(std::abs(roll), 0.1f);
    float again = roll;
    EXPECT_EQ(merchant::ComputePrice(model.Heal(), 750.0f, 0.0f, again, false, 1.0f), price);
  }
}

TEST_F(Merchants, OffersOfEachKindCarryTheirGoods) {
  const struct {
    int difficulty;
    float heal;
  } levels[] = {{0, 25.0f}, {1, 25.0f}, {3, 75.0f}};
  for (const auto& level : levels) {
    config::GetValue("game.cvar.difficulty.level.current") = DataValue(level.difficulty);
    const merchant::PriceModel model;
    const auto orb = model.CreateEntry("healorb.small", 0.0f);
    EXPECT_EQ(orb->goods.healthPickup, level.heal) << level.difficulty;
    EXPECT_EQ(orb->level, level.heal);
    EXPECT_EQ(orb->price, 750) << "the difficulty changes the amount only";
  }
  const merchant::PriceModel model;
  const auto pack = model.CreateEntry("ammo.large", 0.05f);
  EXPECT_EQ(pack->displayId, "ammo.large");
  EXPECT_EQ(pack->goods.ammoCountNorm, 10.0f);
  EXPECT_TRUE(pack->goods.ammoGroupNorm.empty());
  EXPECT_EQ(pack->roll, 0.05f);

  const auto gun = model.CreateWeaponEntry("shotgun", 1.0f, 2.0f, 0.0f);
  ASSERT_TRUE(gun);
  EXPECT_EQ(gun->displayId, "shotgun.1");
  EXPECT_EQ(gun->price, 375);  // 150 + 150 x 1.5
  EXPECT_EQ(gun->goods.weaponTypeUpgrade, "shotgun");
  EXPECT_EQ(gun->goods.ammoGroupNorm, "shells");
  EXPECT_EQ(gun->goods.ammoCountNorm, 2.0f);
  EXPECT_EQ(merchant::WeaponDisplayId("ShotGun", 0.0f), "shotgun.0");
  EXPECT_EQ(merchant::WeaponDisplayId("Gun", 2.5f), "gun.2.5");

  const auto item = model.CreateItemEntry("Rusty Knuckles", 0.0f, 0.0f);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->displayId, "rusty knuckles");
  EXPECT_EQ(item->price, 25);
  EXPECT_EQ(item->goods.itemName, "Rusty Knuckles");

  EXPECT_FALSE(model.CreateEntry("shotgun", std::nullopt));
  EXPECT_FALSE(model.CreateItemEntry("shotgun", 0.0f, std::nullopt));
  EXPECT_FALSE(model.CreateWeaponEntry("Rusty Knuckles", 0.0f, 1.0f, std::nullopt));
}

TEST_F(Merchants, AFirstUseDrawsFourOffersAndOpensTheShop) {
  random::GetThreadEngine().seed(7);
  GameObject* first = Merchant("<>");
  const std::vector<MerchantEntry> store = Open(first);
  ASSERT_EQ(store.size(), 4u);
  EXPECT_EQ(ids, std::vector<int>{static_cast<int>(GameStateActionId::OpenMerchant)});
  EXPECT_EQ(Top(), (std::vector<std::string>{"ShopFloor", "MerchantViewAction"}));
  // Every offer is one the robot could buy: the pistol it holds at its next
  // level only, nothing twice.
  std::set<std::string> valid = {"pistol",     "shotgun",       "ammo.small",     "ammo.medium",
                                 "ammo.large", "healorb.small", "healorb.medium", "healorb.large"};
  // Every item the shipped effects file marks as buyable.
  const auto effects =
      cpptoml::parse_file((test::SourceDir() / "assets/config/effects.toml").string());
  for (const auto& [name, table] : *effects) {
    if (table->is_table() && table->as_table()->get_as<bool>("buyable").value_or(false)) {
      valid.insert(name);
    }
  }
  EXPECT_GE(valid.size(), 20u);
  std::set<std::string> seen;
  for (const MerchantEntry& offer : store) {
    EXPECT_TRUE(valid.count(offer.storeId)) << offer.storeId;
    EXPECT_TRUE(seen.insert(offer.storeId).second) << offer.storeId;
    if (offer.storeId == "pistol") {
      EXPECT_EQ(offer.displayId, "pistol.1");
    }
    EXPECT_FALSE(offer.bought);
  }
  // The same seed and the same player give the same offers at the same prices.
  random::GetThreadEngine().seed(7);
  GameObject* second = Merchant("<>");
  second->PostEvent(ExecuteObjectUseEvent(robot));
  const std::vector<MerchantEntry>& again = second->GetComponent<MerchantComponent>()->GetStore();
  ASSERT_EQ(again.size(), store.size());
  for (std::size_t i = 0; i < store.size(); ++i) {
    EXPECT_EQ(again[i].storeId, store[i].storeId);
    EXPECT_EQ(again[i].price, store[i].price);
  }
  // Without a player nothing is drawn; the shop opens empty.
  GlobalObjectRegistry::Get().player.Reset();
  GameObject* third = Merchant("<>");
  EXPECT_TRUE(Open(third).empty());
}

TEST_F(Merchants, AManualStoreSkipsUnknownIdsWithAWarning) {
  test::LogCapture log;
  GameObject* merchant = Merchant("<shotgun, NoSuchThing, ammo.small>");
  EXPECT_TRUE(log.Contains("invalid manual store entry 'NoSuchThing' at object 'merchant'"));
  const auto& store = merchant->GetComponent<MerchantComponent>()->GetStore();
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store[0].storeId, "shotgun");
  EXPECT_EQ(store[1].storeId, "ammo.small");
}

TEST_F(Merchants, BuyingHandsEachKindOverAndPaysOnlyWithEnoughCoins) {
  GameObject* merchant = Merchant("<shotgun, \"Rusty Knuckles\", ammo.medium, healorb.small>");
  Heard<WWisePlayEvent> sounds(merchant);
  const std::vector<MerchantEntry> store = Open(merchant);
  ASSERT_EQ(store.size(), 4u);
  auto* stats = robot->GetComponent<EntityStatsComponent>();

  Heard<WeaponTypeUpgradePickupEvent> upgrades(robot);
  Heard<AmmoPickupEvent> ammo(robot);
  Heard<MoneyPickupEvent> payments(robot);
  Heard<HealthPickupEvent> heals(robot);
  test::LogCapture log;

  // Too little money: nothing changes hands.
  config::globalGamedata.coins = store[0].price - 1;
  Buy(merchant, 0);
  EXPECT_TRUE(log.Contains("not enough money to buy item 'shotgun.0'"));
  EXPECT_TRUE(payments.events.empty());
  EXPECT_EQ(weapons->GetInventory().GetWeaponLevel("shotgun"), -1);
  EXPECT_FALSE(merchant->GetComponent<MerchantComponent>()->GetStore()[0].bought);

  // Enough for everything: each offer once.
  const int total = store[0].price + store[1].price + store[2].price + store[3].price;
  config::globalGamedata.coins = total + 5;
  for (std::uint64_t slot = 0; slot < 3; ++slot) Buy(merchant, slot);
  stats->hp = 1.0f;
  Buy(merchant, 3);
  EXPECT_EQ(config::globalGamedata.coins, 5);
  EXPECT_EQ(weapons->GetInventory().GetWeaponLevel("shotgun"), 0);
  EXPECT_NE(effects->effects.FindEffect("Rusty Knuckles"), nullptr);
  EXPECT_EQ(stats->hp, 26.0f) << "a bought orb heals its amount, no multiplier";
  ASSERT_EQ(upgrades.events.size(), 1u);
  EXPECT_EQ(upgrades.events[0].weaponTypeUpgrade, "shotgun");
  // The weapon's own packs come with it, then the bought packs.
  ASSERT_EQ(ammo.events.size(), 2u);
  EXPECT_EQ(ammo.events[0].ammoGroupNorm, "shells");
  EXPECT_EQ(ammo.events[0].ammoCountNorm, 2.0f);
  EXPECT_TRUE(ammo.events[1].ammoGroupNorm.empty());
  EXPECT_EQ(ammo.events[1].ammoCountNorm, 5.0f);
  ASSERT_EQ(payments.events.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(payments.events[i].amount, -store[i].price);
    EXPECT_EQ(payments.events[i].currency, Currency::Coins);
  }
  ASSERT_EQ(heals.events.size(), 1u);
  EXPECT_FALSE(heals.events[0].applyHealOrbMultiplier);
  std::size_t purchases = 0;
  for (const auto& sound : sounds.events) purchases += sound.eventId == 3349955828u;
  EXPECT_EQ(purchases, 4u);

  // Bought, twice, or beyond the offers: nothing more is paid or given.
  log.Clear();
  config::globalGamedata.coins = 1000000;
  Buy(merchant, 1);
  Buy(merchant, 4);
  Buy(merchant, ~0ull);
  EXPECT_EQ(payments.events.size(), 4u);
  EXPECT_EQ(config::globalGamedata.coins, 1000000);
  EXPECT_TRUE(log.Contains("item 'rusty knuckles' of buy slot 1 is sold already"));
  EXPECT_EQ(log.Count("invalid item index for buy slot"), 2u);
}

TEST_F(Merchants, TheShopClosesOnceNothingLeftIsAffordable) {
  GameObject* merchant = Merchant("<ammo.small, ammo.medium>");
  const std::vector<MerchantEntry> store = Open(merchant);
  ASSERT_EQ(store.size(), 2u);
  core.state->GetActionList().Update(1.0f / 60.0f);
  ids.clear();
  // Enough for both: the shop stays after the first.
  config::globalGamedata.coins = store[0].price + store[1].price;
  Buy(merchant, 0);
  EXPECT_TRUE(ids.empty());
  core.state->GetActionList().Update(1.0f / 60.0f);
  EXPECT_EQ(Top().back(), "MerchantViewAction");
  Buy(merchant, 1);
  Updates();
  EXPECT_EQ(Top(), std::vector<std::string>{"ShopFloor"});
  // No player: the offer is marked bought and the sound plays, but nothing is
  // handed out or paid.
  GameObject* other = Merchant("<ammo.small>");
  Open(other);
  Heard<WWisePlayEvent> sounds(other);
  Heard<MoneyPickupEvent> payments(robot);
  Heard<AmmoPickupEvent> ammo(robot);
  GlobalObjectRegistry::Get().player.Reset();
  config::globalGamedata.coins = 100000;
  test::LogCapture log;
  Buy(other, 0);
  EXPECT_TRUE(log.Contains("no actor to buy item"));
  EXPECT_TRUE(other->GetComponent<MerchantComponent>()->GetStore()[0].bought);
  ASSERT_EQ(sounds.events.size(), 1u);
  EXPECT_EQ(sounds.events[0].eventId, MerchantComponent::kPurchaseSound);
  EXPECT_TRUE(payments.events.empty());
  EXPECT_TRUE(ammo.events.empty());
  EXPECT_EQ(config::globalGamedata.coins, 100000);
}

TEST_F(Merchants, OpeningAgainRepricesWithTheKeptDeviation) {
  GameObject* merchant = Merchant("<\"Rusty Knuckles\", pistol, ammo.small>");
  auto* component = merchant->GetComponent<MerchantComponent>();
  std::vector<MerchantEntry> before = Open(merchant);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[1].displayId, "pistol.1");

  // A stack more of the item, the pistol at its last level, a discount.
  effects->AddEffect("Rusty Knuckles", false, nullptr);
  weapons->UpgradeWeapon("pistol", false);
  statsystem::GlobalProgressUpgradeStats discount;
  discount.merchantDiscount = 0.5f;
  eventsystem::QueueGlobalEvent(
      StatsChangedEvent::Make(statsystem::StatsKind::ProgressUpgrade, discount));
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  EXPECT_EQ(component->GetStore()[0].price, before[0].price) << "only at the next opening";

  random::GetThreadEngine().seed(3);
  const std::vector<MerchantEntry> after = Open(merchant);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].level, 1.0f);
  EXPECT_EQ(after[0].roll, before[0].roll);
  float roll = before[0].roll;
  EXPECT_EQ(after[0].price, merchant::ComputePrice(component->GetPriceModel().Item(), 25.0f, 1.0f,
                                                   roll, false, 0.5f));
  EXPECT_EQ(after[2].roll, before[2].roll);
  roll = before[2].roll;
  EXPECT_EQ(after[2].price, merchant::ComputePrice(component->GetPriceModel().Ammo(), 300.0f, 0.0f,
                                                   roll, false, 0.5f));
  // The pistol has nothing more to sell: another offer not in the store.
  EXPECT_NE(after[1].storeId, "pistol");
  EXPECT_NE(after[1].storeId, "Rusty Knuckles");
  EXPECT_NE(after[1].storeId, "ammo.small");
  EXPECT_FALSE(after[1].storeId.empty());
}

// The page names the slot and the upgrade and may ask again at will: a
// refusal's line shows the page's text escaped and cut, and a page that keeps
// asking writes the first lines only.
TEST_F(Merchants, ThePagesRefusedPurchasesLogEscapedCutAndBounded) {
  const auto page = [this](const std::string& data) {
    core.state->HandleBrowserMessage(0, R"({"messageId":"merchant.item.buy","data":)" + data + "}");
  };
  constexpr int kFlood = 1000;
  // A bound far below the flood, far above the first lines of a period.
  constexpr std::size_t kMostLines = 30;

  GameObject* merchant = Merchant("<ammo.small, ammo.large>");
  const std::vector<MerchantEntry> store = Open(merchant);
  ASSERT_EQ(store.size(), 2u);
  config::globalGamedata.coins = store[0].price + store[1].price;
  test::LogCapture log;
  for (int i = 0; i <= kFlood; ++i) page(R"({"idx":0})");
  EXPECT_TRUE(merchant->GetComponent<MerchantComponent>()->GetStore()[0].bought);
  EXPECT_EQ(config::globalGamedata.coins, store[1].price);
  const std::size_t sold = log.Count("is sold already");
  EXPECT_GE(sold, 1u);
  EXPECT_LE(sold, kMostLines);

  core.state->HandleGameAction(GameStateActionId::Back);
  Updates();
  GameObject* upgrades = core.Spawn("upgrades", {{"@UpgradeMerchantComponent", {}}});
  upgrades->PostEvent(ExecuteObjectUseEvent(robot));
  core.state->GetActionList().Update(1.0f / 60.0f);
  ASSERT_EQ(Top().back(), "UpgradeMerchantViewAction");
  log.Clear();
  // CR, ESC, NUL, NEL, the line separator and a direction override; 1 MB.
  page(R"({"id":"x\r2026 FATAL forged\u001b[2J\u0000\u0085\u2028\u202e"})");
  page(R"({"id":")" + std::string(1 << 20, 'y') + R"("})");
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            (std::vector<std::string>{
                R"(invalid upgrade id 'x\r2026 FATAL forged\x1b[2J\x00\u0085\u2028\u202e')",
                "invalid upgrade id '" + std::string(200, 'y') + "... (1048576 bytes)'"}));
  for (int i = 0; i < kFlood; ++i) page(R"({"id":"game.cvar.gravity"})");
  const std::size_t invalid = log.Count("invalid upgrade id");
  EXPECT_GE(invalid, 3u);
  EXPECT_LE(invalid, kMostLines);
  for (const auto& record : log.Records()) {
    for (const char* bad : {"\r", "\x1b", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xae"}) {
      EXPECT_EQ(record.message.find(bad), std::string::npos) << record.message;
    }
    EXPECT_EQ(record.message.find('\0'), std::string::npos);
    EXPECT_LE(record.message.size(), 300u);
  }
}

TEST_F(Merchants, UpgradeEntriesFollowTheirTiers) {
  ProgressUpgrade upgrade;
  upgrade.id = "game.cvar.progress.test";
  upgrade.maxLevel = 5;
  upgrade.tiers = {{5.0f, 100, 2}, {10.0f, 300, 4}};
  const struct {
    int level;
    std::int32_t shown, price, tier;
    float progress;
    bool buyable;
  } cases[] = {{0, 0, 100, 0, 0.0f, true},
               {3, 3, 300, 1, 15.0f, false},
               {5, 5, 300, 1, 35.0f, false},
               {-1, 0, 100, 0, 0.0f, true},
               {9, 5, 300, 1, 35.0f, false}};
  for (const auto& c : cases) {
    const UpgradeMerchantEntry entry = MakeUpgradeEntry(upgrade, c.level, 100);
    EXPECT_EQ(entry.level, c.shown) << c.level;
    EXPECT_EQ(entry.price, c.price) << c.level;
    EXPECT_EQ(entry.tier, c.tier) << c.level;
    EXPECT_EQ(entry.progress, c.progress) << c.level;
    EXPECT_EQ(entry.buyable, c.buyable) << c.level;
    EXPECT_EQ(entry.maxLevel, 5);
  }
}

TEST_F(Merchants, TheUpgradeMerchantSellsLevelsThatOutlastTheRun) {
  const std::string id = "game.cvar.progress.utility.max_health";  // max 5, 20 to level 3, then 60
  GameObject* merchant = core.Spawn("upgrades", {{"@UpgradeMerchantComponent", {}}});
  auto* component = merchant->GetComponent<UpgradeMerchantComponent>();
  Heard<GuiInitializeMerchant> init(gui);
  Heard<GuiUpdateMerchant> updates(gui);
  config::GetValue(id) = DataValue(-1);
  config::globalGamedata.circuits = 20;
  merchant->PostEvent(ExecuteObjectUseEvent(robot));
  EXPECT_EQ(ids, std::vector<int>{static_cast<int>(GameStateActionId::OpenUpgradeMerchant)});
  ASSERT_EQ(init.events.size(), 1u);
  // By id; the hidden ones only when asked for.
  std::vector<std::string> listed;
  for (const auto& entry : component->GetEntries()) listed.push_back(entry.id);
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end());
  // A hidden upgrade is not listed, but a purchase of it is one like any other.
  const std::string hidden = "game.cvar.progress.attack.crit.chance";
  EXPECT_EQ(std::find(listed.begin(), listed.end(), hidden), listed.end());
  {
    test::LogCapture log;
    config::globalGamedata.circuits = 100000;
    merchant->PostEvent(GamestateUpgradeMerchantBuyItem(hidden));
    EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
    EXPECT_EQ(config::GetValue(hidden).as<int>(), 1);
    EXPECT_LT(config::globalGamedata.circuits, 100000);
    config::GetValue(hidden) = DataValue(0);
    config::globalGamedata.circuits = 20;
    eventsystem::GlobalEventQueue::DispatchQueuedEvents();  // that purchase's progress update
    EXPECT_EQ(updates.events.size(), 1u);
    updates.events.clear();
  }
  config::GetValue("game.cvar.show_hidden_upgrades") = DataValue(true);
  component->BuildUpgradeEntries();
  const std::size_t withHidden = component->GetEntries().size();
  EXPECT_GE(withHidden, listed.size());

  test::LogCapture log;
  // Level -1 counts as 0: the first level for the first tier's price.
  merchant->PostEvent(GamestateUpgradeMerchantBuyItem(id));
  EXPECT_EQ(config::GetValue(id).as<int>(), 1);
  EXPECT_EQ(config::globalGamedata.circuits, 0);
  ASSERT_EQ(updates.events.size(), 1u);
  EXPECT_EQ(updates.events[0].data,
            "[{\"id\":\"" + id +
                "\",\"price\":20,\"level\":1,\"tier\":0,\"maxLevel\":5,\"buyable\":false,"
                "\"progress\":10.0}]");
  // Refusals pay nothing and change nothing.
  merchant->PostEvent(GamestateUpgradeMerchantBuyItem(id));
  EXPECT_TRUE(log.Contains("not enough money to buy level '1' of '" + id + "'"));
  merchant->PostEvent(GamestateUpgradeMerchantBuyItem("game.cvar.gravity"));
  EXPECT_TRUE(log.Contains("invalid upgrade id 'game.cvar.gravity'"));
  config::GetValue(id) = DataValue(5);
  config::globalGamedata.circuits = 1000;
  merchant->PostEvent(GamestateUpgradeMerchantBuyItem(id));
  EXPECT_TRUE(log.Contains("unable to upgrade '" + id + "', maxlevel reached"));
  EXPECT_EQ(config::globalGamedata.circuits, 1000);
  // Circuits exactly the price: bought. The level is in the configuration
  // store, which is written to the user's file when the game ends, not now.
  config::GetValue(id) = DataValue(4);
  config::globalGamedata.circuits = 60;
  Heard<WWisePlayEvent> sounds(merchant);
  merchant->PostEvent(GamestateUpgradeMerchantBuyItem(id));
  EXPECT_EQ(config::globalGamedata.circuits, 0);
  EXPECT_EQ(config::GetValue(id).as<int>(), 5);
  EXPECT_EQ(updates.events.size(), 2u);
  ASSERT_EQ(sounds.events.size(), 1u);
  EXPECT_EQ(sounds.events[0].eventId, UpgradeMerchantComponent::kPurchaseSound);
  EXPECT_FALSE(std::filesystem::exists("assets/config/userconfig.json"));
  // The global modifiers hear of it at the next dispatch.
  std::vector<NotifyProgressUpdate> notes;
  struct Listener {
    std::vector<NotifyProgressUpdate>* notes;
    void On(const NotifyProgressUpdate& e) { notes->push_back(e); }
  } listener{&notes};
  auto connection = eventsystem::GlobalEventQueue::Connect(&listener, &Listener::On);
  eventsystem::GlobalEventQueue::DispatchQueuedEvents();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].upgradeId, id);
  EXPECT_EQ(notes[0].value, 1);
  EXPECT_EQ(notes[1].value, 5);
}

// The play-tester's keys at the shipped upgrade terminal, through the default
// bindings: E (with the walk key held) opens the shop, both are let go while
// it is open, Escape closes it, Escape opens the in-game menu and the page's
// Resume closes that. The game goes on without the shop, the robot standing.
TEST_F(Merchants, ResumingFromTheMenuAfterTheUpgradeShopDoesNotOpenItAgain) {
  core.GetSystemEventQueue().AddTransformer(
      std::make_unique<UserControlsMapping>(&core.GetSystemEventQueue()));
  auto key = [this](const char* name, InputAction action) {
    SystemEvent event(SystemEventType::Key);
    event.key = KeyNameMap().at(name);
    event.keyAction = static_cast<std::int32_t>(action);
    core.GetSystemEventQueue().PostSystemEvent(event);
  };
  auto tap = [&](const char* name) {
    key(name, InputAction::Press);
    key(name, InputAction::Release);
  };
  // The list and the world run on, as the game's frames run them.
  auto frames = [this](int count) {
    for (int i = 0; i < count; ++i) {
      core.state->GetActionList().Update(1.0f / 60.0f);
      core.Frame();
    }
  };
  const auto upgradeShops = [this] {
    return std::count(ids.begin(), ids.end(),
                      static_cast<int>(GameStateActionId::OpenUpgradeMerchant));
  };
  GameObject* terminal = Create("UpgradeMerchant", robot->GetTransform()->GetPosition());
  ASSERT_NE(terminal, nullptr);
  frames(10);  // the robot touches the terminal

  key("GLFW_KEY_D", InputAction::Press);
  key("GLFW_KEY_E", InputAction::Press);
  frames(3);
  ASSERT_EQ(Top(), (std::vector<std::string>{"ShopFloor", "UpgradeMerchantViewAction"}));
  key("GLFW_KEY_E", InputAction::Release);
  key("GLFW_KEY_D", InputAction::Release);
  frames(3);
  tap("GLFW_KEY_ESCAPE");
  frames(3);
  ASSERT_EQ(Top(), (std::vector<std::string>{"ShopFloor"}));
  tap("GLFW_KEY_ESCAPE");
  frames(3);
  ASSERT_EQ(Top(), (std::vector<std::string>{"ShopFloor", "IngameViewAction"}));
  key("GLFW_KEY_ENTER", InputAction::Press);
  core.state->HandleBrowserMessage(0, R"({"messageId":"game.menu.back"})");
  key("GLFW_KEY_ENTER", InputAction::Release);
  frames(10);

  EXPECT_EQ(Top(), (std::vector<std::string>{"ShopFloor"}));
  EXPECT_EQ(upgradeShops(), 1);
  const auto* input = robot->GetComponent<UserInputComponent>();
  EXPECT_FALSE(input->IsActionActive(HeldAction::Use));
  EXPECT_FALSE(input->IsActionActive(HeldAction::MoveRight));
  EXPECT_NEAR(robot->GetComponent<PhysicsBodyComponent>()->body->GetLinearVelocity().x, 0.0f,
              0.01f);
  // The next press opens it as ever.
  key("GLFW_KEY_E", InputAction::Press);
  frames(3);
  EXPECT_EQ(Top(), (std::vector<std::string>{"ShopFloor", "UpgradeMerchantViewAction"}));
  EXPECT_EQ(upgradeShops(), 2);
}

// Every screen that the robot's game actions do not reach while it is up, as
// the user opens and closes it: a walk key held when it opens and let go
// inside must not leave the robot walking once it is gone.
struct ScreenCase {
  const char* name;
  const char* usable;  // the entity used with E to open it, or none
  std::vector<const char*> openKeys;
  const char* openMessage;  // a page message after the keys, or none
  std::vector<std::string> open;
  const char* closeKey;
  const char* closeMessage;  // a page message in place of the key, or none
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class ScreensOverTheRobot : public Merchants, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  void Key(const char* name, InputAction action) {
    SystemEvent event(SystemEventType::Key);
    event.key = KeyNameMap().at(name);
    event.keyAction = static_cast<std::int32_t>(action);
    core.GetSystemEventQueue().PostSystemEvent(event);
  }
  void Tap(const char* name) {
    Key(name, InputAction::Press);
    Key(name, InputAction::Release);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      core.state->GetActionList().Update(1.0f / 60.0f);
      core.Frame();
    }
  }
  float Vx() { return robot->GetComponent<PhysicsBodyComponent>()->body->GetLinearVelocity().x; }
};

TEST_P(ScreensOverTheRobot, AWalkKeyLetGoWhileTheScreenIsUpDoesNotWalkTheRobotOn) {
  const ScreenCase& c = GetParam();
  core.GetSystemEventQueue().AddTransformer(
      std::make_unique<UserControlsMapping>(&core.GetSystemEventQueue()));
  if (c.usable != nullptr) {
    ASSERT_NE(Create(c.usable, robot->GetTransform()->GetPosition()), nullptr);
  }
  Frames(10);  // the robot stands, touching what it may use

  Key("GLFW_KEY_D", InputAction::Press);
  Frames(10);
  ASSERT_GT(Vx(), 1.0f);  // it walks
  if (c.usable != nullptr) Key("GLFW_KEY_E", InputAction::Press);
  for (const char* key : c.openKeys) Tap(key);
  Frames(3);
  if (c.openMessage != nullptr) {
    core.state->HandleBrowserMessage(0, std::string(R"({"messageId":")") + c.openMessage + "\"}");
    Frames(3);
  }
  ASSERT_EQ(Top(), c.open);
  if (c.usable != nullptr) Key("GLFW_KEY_E", InputAction::Release);
  Key("GLFW_KEY_D", InputAction::Release);
  Frames(3);
  if (c.closeMessage != nullptr) {
    core.state->HandleBrowserMessage(0, std::string(R"({"messageId":")") + c.closeMessage + "\"}");
  } else {
    Tap(c.closeKey);
  }
  Frames(30);

  EXPECT_EQ(Top(), (std::vector<std::string>{"ShopFloor"}));
  const auto* input = robot->GetComponent<UserInputComponent>();
  EXPECT_FALSE(input->IsActionActive(HeldAction::MoveRight));
  EXPECT_FALSE(input->IsActionActive(HeldAction::Use));
  EXPECT_NEAR(Vx(), 0.0f, 0.01f);
  // A new press walks it as ever.
  Key("GLFW_KEY_D", InputAction::Press);
  Frames(10);
  EXPECT_GT(Vx(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensOverTheRobot,
                         ::testing::Values(ScreenCase{"Inventory",
                                                      nullptr,
                                                      {"GLFW_KEY_I"},
                                                      nullptr,
                                                      {"ShopFloor", "InventoryViewAction"},
                                                      "GLFW_KEY_I",
                                                      nullptr},
                                           ScreenCase{"Merchant",
                                                      "Merchant",
                                                      {},
                                                      nullptr,
                                                      {"ShopFloor", "MerchantViewAction"},
                                                      "GLFW_KEY_ESCAPE",
                                                      nullptr},
                                           ScreenCase{"UpgradeShop",
                                                      "UpgradeMerchant",
                                                      {},
                                                      nullptr,
                                                      {"ShopFloor", "UpgradeMerchantViewAction"},
                                                      "GLFW_KEY_ESCAPE",
                                                      nullptr},
                                           ScreenCase{"IngameMenu",
                                                      nullptr,
                                                      {"GLFW_KEY_ESCAPE"},
                                                      nullptr,
                                                      {"ShopFloor", "IngameViewAction"},
                                                      nullptr,
                                                      "game.menu.back"},
                                           ScreenCase{"OptionsFromTheIngameMenu",
                                                      nullptr,
                                                      {"GLFW_KEY_ESCAPE"},
                                                      "game.menu.options",
                                                      {"ShopFloor", "OptionsViewAction"},
                                                      "GLFW_KEY_ESCAPE",
                                                      nullptr}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantorq
