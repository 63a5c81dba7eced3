// Pickups on the shipped robot: what each kind of pickup event does and
// shows, the generator's hand-over, and the magnet's pull with real Box2D.

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "game/components/fight/damagerouter.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/components/functions/objectusecomponents.h"
#include "game/components/functions/pickupcollectorcomponent.h"
#include "game/components/functions/pickupgeneratorcomponent.h"
#include "game/components/functions/pickupmagnetcomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/events/entitydiedevent.h"
#include "game/events/feedbackevents.h"
#include "game/events/guievents.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "gameplaytest.h"
#include "graphics/scenegraph/transform.h"
#include "physics/collisionlayers.h"

namespace vantorq {
namespace {

using Messages = std::deque<std::string>;

class Pickups : public test::Gameplay {
 protected:
  Pickups() {
    robot = Robot({0.0f, 0.0f});
    collector = robot->GetComponent<PickupCollectorComponent>();
  }
  template <typename E>
  E Event() {
    E event;
    return event;
  }
  Messages TakeMessages() {
    Messages messages = collector->messages;
    collector->messages.clear();
    return messages;
  }

  // A pickup of its own body, giving nothing but what is set.
  GameObject* Generator(const PropertyMap& change) {
    PropertyMap properties = {{"coins", "0"},        {"circuits", "0"},
                              {"ammoGroup", ""},     {"ammoCount", "0"},
                              {"ammoGroupNorm", ""}, {"ammoCountNorm", "0"},
                              {"weaponName", ""},    {"weaponLevel", "0"},
                              {"itemName", ""},      {"weaponTypeUpgrade", ""},
                              {"healthPickup", "0"}, {"healthPickupNormalized", "0"},
                              {"pickupDelay", "0"},  {"pickupSound", ""}};
    for (const auto& [key, value] : change) properties[key] = value;
    return core.Spawn("pickup",
                      {{"@PhysicsBodyComponent", test::fixtures::ActorBody()},
                       {"@PhysicsContactHandler", {}},
                       {"@SoundObjectComponent", test::fixtures::SoundObject()},
                       {"@PickupGeneratorComponent", properties}},
                      {500.0f, 500.0f});
  }

  GameObject* robot = nullptr;
  PickupCollectorComponent* collector = nullptr;
};

TEST_F(Pickups, EachKindReachesItsPlaceAndSaysWhatCame) {
  ASSERT_NE(collector, nullptr);
  auto* weapons = robot->GetComponent<SpineWeaponComponent>();
  auto* stats = robot->GetComponent<EntityStatsComponent>();
  auto* effects = robot->GetComponent<EffectSystemComponent>();
  test::GlobalEventRecorder<GuiUpdateMoney> money;

  MoneyPickupEvent coins;
  coins.amount = 7;
  robot->PostEvent(coins);
  MoneyPickupEvent circuits;
  circuits.amount = 3;
  circuits.currency = Currency::Circuits;
  robot->PostEvent(circuits);
  MoneyPickupEvent odd;  // a currency of neither kind changes nothing
  odd.amount = 9;
  odd.currency = static_cast<Currency>(2);
  odd.showPickupText = true;
  robot->PostEvent(odd);
  core.DispatchGlobalEvents();
  EXPECT_EQ(config::globalGamedata.coins, 7);
  EXPECT_EQ(config::globalGamedata.circuits, 3);
  ASSERT_EQ(money.events.size(), 2u);
  EXPECT_EQ(money.events[0].amount, 7u);
  EXPECT_EQ(money.events[1].type, 1);

  WeaponPickupEvent weapon;
  weapon.weaponName = "shotgun";
  robot->PostEvent(weapon);
  EXPECT_EQ(weapons->GetInventory().weaponLevels.at("shotgun"), 0);
  EXPECT_EQ(TakeMessages(), (Messages{"shotgun (0)"}));

  struct AmmoCase {
    std::string group;
    std::int32_t count;
    std::string groupNorm;
    float countNorm;
    Messages said;
  };
  const AmmoCase ammoCases[] = {
      {"", 0, "", 0.5f, {"+0 ammo pack"}},
      {"", 0, "", 1.0f, {"+1 ammo pack"}},
      {"", 0, "", 2.0f, {"+2 ammo packs"}},
      // A count beyond 32 bits, or no number, shows no number it cannot hold.
      {"", 0, "", 3e9f, {"+0 ammo packs"}},
      {"", 0, "", std::numeric_limits<float>::quiet_NaN(), {"+0 ammo pack"}},
      {"shells", 4, "shells", 0.5f, {"+4 shells ammo", "+0.5 shells ammo pack"}},
      {"", -2, "", 0.0f, {"-2 all ammo"}},
  };
  for (const AmmoCase& c : ammoCases) {
    AmmoPickupEvent ammo;
    ammo.ammoGroup = c.group;
    ammo.ammoCount = c.count;
    ammo.ammoGroupNorm = c.groupNorm;
    ammo.ammoCountNorm = c.countNorm;
    robot->PostEvent(ammo);
    EXPECT_EQ(TakeMessages(), c.said) << c.countNorm;
  }
  // From 0: half a pack of 12 is 6, then 12, 24 (the maximum), 4 and 6 more
  // stay at 24; -2 leaves 22.
  EXPECT_EQ(weapons->GetInventory().ammoCounts.at("shells"), 22);

  ItemPickupEvent item;
  item.itemName = "Rusty Knuckles";
  robot->PostEvent(item);
  EXPECT_NE(effects->effects.FindEffect("Rusty Knuckles"), nullptr);
  EXPECT_EQ(TakeMessages(), (Messages{"+1 Rusty Knuckles"}));
  test::LogCapture log;
  item.itemName = "NoSuchThing";
  robot->PostEvent(item);
  EXPECT_TRUE(log.Contains("invalid effect name 'NoSuchThing'"));
  EXPECT_TRUE(TakeMessages().empty());

  WeaponTypeUpgradePickupEvent upgrade;
  upgrade.weaponTypeUpgrade = "nosuchtype";  // rejected by the holder, said all the same
  robot->PostEvent(upgrade);
  EXPECT_EQ(TakeMessages(), (Messages{"+1 nosuchtype"}));

  // Heal orbs count the progress upgrade's multiplier; other heals do not.
  statsystem::GlobalProgressUpgradeStats progress;
  progress.healorbMultiply = 2.0f;
  statsystem::GlobalModifiers::progressUpgradeStats.SetBase(progress);
  struct HealCase {
    float flat;
    float fraction;
    bool orb;
    float healed;
  };
  const HealCase heals[] = {
      {5.0f, 0.0f, false, 5.0f}, {5.0f, 0.0f, true, 10.0f}, {0.0f, 0.1f, true, 0.2f * 100.0f}};
  for (const HealCase& h : heals) {
    stats->hp = 10.0f;
    HealthPickupEvent health;
    health.healthPickup = h.flat;
    health.healthPickupNormalized = h.fraction;
    health.applyHealOrbMultiplier = h.orb;
    robot->PostEvent(health);
    EXPECT_FLOAT_EQ(stats->hp, 10.0f + h.healed) << h.flat << " " << h.orb;
  }
  statsystem::GlobalModifiers::UpdateProgressUpgradeStats();
  EXPECT_TRUE(TakeMessages().empty());  // heals say nothing
}

// The texts carry the event's own fields as they came: names as ids, a
// weapon's level as counted from 0.
TEST_F(Pickups, TextsCarryTheEventsOwnFields) {
  auto weapon = [](const char* name, std::int32_t level) {
    WeaponPickupEvent event;
    event.weaponName = name;
    event.weaponLevel = level;
    return event;
  };
  ItemPickupEvent item;
  item.itemName = "Hydraulic Pipe";
  WeaponTypeUpgradePickupEvent upgrade;
  upgrade.weaponTypeUpgrade = "shotgun";
  AmmoPickupEvent ammo;
  ammo.ammoGroup = "shells";
  ammo.ammoCount = 12;
  struct Case {
    std::function<void()> post;
    std::string said;
  };
  const Case cases[] = {
      {[&] { robot->PostEvent(weapon("shotgun", 0)); }, "shotgun (0)"},
      {[&] { robot->PostEvent(weapon("plasma", 2)); }, "plasma (2)"},
      {[&] { robot->PostEvent(weapon("guardian_plasma", 0)); }, "guardian_plasma (0)"},
      {[&] { robot->PostEvent(item); }, "+1 Hydraulic Pipe"},
      {[&] { robot->PostEvent(upgrade); }, "+1 shotgun"},
      {[&] { robot->PostEvent(ammo); }, "+12 shells ammo"},
  };
  for (const Case& c : cases) {
    c.post();
    EXPECT_EQ(TakeMessages(), Messages{c.said}) << c.said;
  }
}

TEST_F(Pickups, MoneyIsGatheredPerCurrencyAndTextsComeOneAtATime) {
  test::GlobalEventRecorder<AddDamageOverlayText> texts;
  collector->messageDelay = 0.3f;
  collector->moneyGatherTime = 0.5f;
  MoneyPickupEvent coin;
  coin.amount = 5;
  coin.showPickupText = true;
  MoneyPickupEvent payment;  // a merchant's: no text
  payment.amount = -20;
  payment.currency = Currency::Circuits;
  MoneyPickupEvent paid;  // the slot machine's: shown
  paid.amount = -5;
  paid.currency = Currency::Circuits;
  paid.showPickupText = true;
  for (int i = 0; i < 3; ++i) {
    robot->PostEvent(coin);
    collector->Update(0.25f);  // each within the gather time of the one before
  }
  robot->PostEvent(payment);
  robot->PostEvent(paid);
  for (const char* item : {"a", "b", "c"}) collector->PushMessage(item);
  // Updates of 0.125 s: the texts leave the queue more than 0.3 s apart.
  std::vector<std::pair<int, std::string>> shown;
  for (int step = 1; step <= 30; ++step) {
    collector->Update(0.125f);
    core.DispatchGlobalEvents();
    for (const auto& text : texts.events) shown.emplace_back(step, text.text);
    texts.events.clear();
  }
  // The coins' sum is queued once more than 0.5 s have passed since the last
  // coin (step 3), the circuits' at step 5; each text waits for the pace.
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "a"}, {4, "b"}, {7, "c"}, {10, "+15 scrap"}, {13, "-5 circuits"}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(config::globalGamedata.coins, 15);
  EXPECT_EQ(config::globalGamedata.circuits, -25);
}

// Totals stay within 32 bits whichever way they overflow.
TEST_F(Pickups, MoneyTotalsStopAtTheEndsOf32Bits) {
  constexpr int kMost = std::numeric_limits<std::int32_t>::max();
  constexpr int kLeast = std::numeric_limits<std::int32_t>::min();
  config::globalGamedata.coins = kMost - 2;
  config::globalGamedata.circuits = kLeast + 2;
  MoneyPickupEvent coin;
  coin.amount = 5;
  MoneyPickupEvent payment;
  payment.amount = -5;
  payment.currency = Currency::Circuits;
  robot->PostEvent(coin);
  robot->PostEvent(payment);
  EXPECT_EQ(config::globalGamedata.coins, kMost);
  EXPECT_EQ(config::globalGamedata.circuits, kLeast);
}

TEST_F(Pickups, TextsRiseFromThePlayerInTheThemesPickupStyle) {
  test::GlobalEventRecorder<AddDamageOverlayText> texts;
  core.Frames(30);  // whatever the robot said at its start is shown
  core.DispatchGlobalEvents();
  texts.events.clear();
  collector->PushMessage("+1 thing");
  core.Frame(0.5f);
  core.DispatchGlobalEvents();
  ASSERT_EQ(texts.events.size(), 1u);
  const AddDamageOverlayText& text = texts.events[0];
  const glm::vec2 at = robot->GetTransform()->GetWorldPosition();
  EXPECT_EQ(text.position, at + glm::vec2(0.0f, 128.0f));
  EXPECT_EQ(text.travel, glm::vec2(0.0f, collector->scrollupDistance));
  EXPECT_EQ(text.color, glm::vec4(255.0f, 255.0f, 255.0f, 255.0f));
  EXPECT_EQ(text.fontSize, 18);
  EXPECT_FLOAT_EQ(text.duration, collector->scrollupTime);
  // Without texts the messages still leave at the same pace.
  collector->emitOverlayText = false;
  collector->PushMessage("+1 other");
  core.Frame(0.5f);
  core.DispatchGlobalEvents();
  EXPECT_EQ(texts.events.size(), 1u);
  EXPECT_TRUE(collector->messages.empty());
}

TEST_F(Pickups, AGeneratorQueuesItsEventsInOrderOnceAndGoes) {
  core.Frames(5);
  GameObject* pickup = Generator({{"coins", "5"},
                                  {"ammoGroup", "shells"},
                                  {"ammoCount", "3"},
                                  {"ammoCountNorm", "1"},
                                  {"healthPickup", "10"},
                                  {"pickupDelay", "0.5"},
                                  {"pickupSound", "Play_Coin"}});
  std::vector<std::string> order;
  struct Order {
    explicit Order(GameObject* o, std::vector<std::string>& out) : log(out) {
      auto& q = o->GetEventQueue();
      c.push_back(q.Connect(this, &Order::Money));
      c.push_back(q.Connect(this, &Order::Ammo));
      c.push_back(q.Connect(this, &Order::Health));
    }
    void Money(const MoneyPickupEvent& e) { log.push_back("money " + std::to_string(e.amount)); }
    void Ammo(const AmmoPickupEvent& e) { log.push_back("ammo " + std::to_string(e.ammoCount)); }
    void Health(const HealthPickupEvent&) { log.push_back("health"); }
    std::vector<std::string>& log;
    std::vector<eventsystem::ScopedConnection> c;
  } recorder(robot, order);
  BeginContactEvent touch;
  touch.otherObject = ContactObject(robot);
  touch.otherFixture = FixtureID::ACTOR;
  BeginContactEvent other = touch;  // not the player's body
  other.otherFixture = FixtureID::SENSOR_LEFT;
  pickup->PostEvent(other);
  pickup->PostEvent(touch);
  pickup->PostEvent(touch);
  SafeGameObjectPtr watch(pickup);
  core.Frames(20);  // 0.33 s: still waiting
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(watch);
  core.Frames(20);
  EXPECT_EQ(order, (std::vector<std::string>{"money 5", "ammo 3", "ammo 0", "health"}));
  EXPECT_FALSE(watch);
  const auto played = sound.CallTexts({"PostEvent"});
  EXPECT_FALSE(played.empty());
}

TEST_F(Pickups, AGeneratorRefusesEmptyPickupsAndNegativeWeaponLevels) {
  struct Case {
    PropertyMap change;
    const char* error;  // null: built
  };
  const Case cases[] = {
      {{}, "invalid pickup object, no pickup defined"},
      {{{"ammoGroup", "light"}}, nullptr},
      {{{"weaponName", "shotgun"}, {"weaponLevel", "-1"}},
       "invalid weapon pickup, if weapon is defined, level must be > 0"},
      {{{"weaponName", "shotgun"}, {"weaponLevel", "0"}}, nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    try {
      Generator(c.change);
    } catch (const RuntimeError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error ? c.error : "");
  }
}

// The shipped pickups appear inside the robot and are collected, a hundred
// coins in one update; then a hundred that lie ready are touched at once and
// hand themselves over, and go, inside their contact dispatch.
TEST_F(Pickups, TheShippedPickupsAreCollected) {
  test::LogCapture log;
  core.Frames(10);  // the robot stands
  auto* weapons = robot->GetComponent<SpineWeaponComponent>();
  auto* stats = robot->GetComponent<EntityStatsComponent>();
  stats->hp = 1.0f;
  auto shells = [&] {
    const auto& counts = weapons->GetInventory().ammoCounts;
    return counts.count("shells") ? counts.at("shells") : 0;
  };
  const int shellsBefore = shells();
  for (int i = 0; i < 100; ++i) ASSERT_NE(Create("Coin", {24.0f, 40.0f}), nullptr);
  const char* others[] = {"Gem",          "AmmoPackSmall", "AmmoPackLarge",
                          "HealOrbSmall", "HealOrbLarge",  "WeaponShotgun"};
  for (const char* type : others) ASSERT_NE(Create(type, {24.0f, 40.0f}), nullptr) << type;
  core.Frames(60);
  EXPECT_EQ(CountOf("Coin"), 0u);
  for (const char* type : others) EXPECT_EQ(CountOf(type), 0u) << type;
  EXPECT_EQ(config::globalGamedata.coins, 100);
  EXPECT_EQ(config::globalGamedata.circuits, 1);
  EXPECT_EQ(weapons->GetInventory().weaponLevels.count("shotgun"), 1u);
  EXPECT_GT(shells(), shellsBefore);
  EXPECT_GT(stats->hp, 1.0f);

  // Far from the robot they wait out their delay and lie still; the robot
  // is put down on top of them.
  for (int i = 0; i < 100; ++i) ASSERT_NE(Create("Coin", {424.0f, 8.0f}), nullptr);
  core.Frames(60);
  EXPECT_EQ(CountOf("Coin"), 100u);
  SetObjecPositionEvent move;
  move.position = {400.0f, 1.0f};
  robot->PostEvent(move);
  // Awake, as a walking robot is: a sleeping body put among sleeping ones
  // starts no contact.
  robot->GetComponent<PhysicsBodyComponent>()->body->SetAwake(true);
  // All hundred contacts begin in one step; each coin hands itself over in
  // its contact handler and is gone with the frame's object changes.
  core.Frame();
  EXPECT_EQ(CountOf("Coin"), 0u);
  EXPECT_EQ(config::globalGamedata.coins, 200);
  EXPECT_TRUE(robot->GetComponent<EnableObjectUseComponent>()->touched.empty());
  for (const auto& record : log.Records()) {
    EXPECT_LT(record.level, logging::kWarn) << record.message;
  }
}

// The shipped robot killed as the debug key kills it, kept in the level as
// the level's goal handler keeps it for the death scene: death itself leaves
// its hit points as they were, and it still collects and heals.
TEST_F(Pickups, ADeadRobotKeepsItsHitPointsAndStillCollects) {
  core.Frames(10);
  core.DispatchGlobalEvents();
  auto* stats = robot->GetComponent<EntityStatsComponent>();
  stats->hp = 0.75f * stats->maxHp;
  struct KeepAlive {
    void On(const EntityDiedEvent& event) { *event.keepAlive = true; }
  } keeper;
  const eventsystem::ScopedConnection kept =
      robot->GetEventQueue().Connect(&keeper, &KeepAlive::On);
  test::GlobalEventRecorder<GuiHitpointsChanged> hud;
  robot->PostEvent(RequestKillEntity());
  core.DispatchGlobalEvents();
  ASSERT_TRUE(stats->dead);
  EXPECT_EQ(stats->hp, 0.75f * stats->maxHp);
  EXPECT_TRUE(hud.events.empty()) << "dying sends no hit points";

  const int coins = config::globalGamedata.coins;
  const char* lying[] = {"Coin", "HealOrbLarge", "AmmoPackLarge", "WeaponShotgun"};
  for (const char* type : lying) ASSERT_NE(Create(type, {24.0f, 40.0f}), nullptr) << type;
  core.Frames(60);
  core.DispatchGlobalEvents();
  for (const char* type : lying) EXPECT_EQ(CountOf(type), 0u) << type;
  EXPECT_GT(config::globalGamedata.coins, coins);
  EXPECT_EQ(
      robot->GetComponent<SpineWeaponComponent>()->GetInventory().weaponLevels.count("shotgun"),
      1u);
  // Healing reaches it as well.
  stats->Heal(0.0f, 1.0f);
  core.DispatchGlobalEvents();
  EXPECT_EQ(stats->hp, stats->maxHp);
  ASSERT_FALSE(hud.events.empty());
  EXPECT_EQ(hud.events.back().hitpoints, stats->maxHp);
}

class Magnet : public test::Gameplay {
 protected:
  // Where a magnetised body (radius 8) rests on the floor.
  static constexpr float kOnFloor = 8.0f;
  // A magnetised body at the position, with its own settings.
  GameObject* Magnetised(glm::vec2 at, PropertyMap change = {}) {
    PropertyMap properties = {{"magneticDistance", "100"},
                              {"startSpeed", "2"},
                              {"maxSpeed", "10"},
                              {"maxSpeedReachTime", "1"},
                              {"activationDelay", "0"},
                              {"targetOffset", "(0, 0)"},
                              {"scaleDistanceWithProgress", "false"}};
    for (const auto& [key, value] : change) properties[key] = value;
    PropertyMap body =
        test::fixtures::Body("CircleBody", "b2_dynamicBody", "<>", "MONEY", "Object");
    body["radius"] = "8";
    return core.Spawn(
        "pickup", {{"@PhysicsBodyComponent", body}, {"@PickupMagnetComponent", properties}}, at);
  }
  static float Speed(GameObject* object) {
    const b2Vec2 v = object->GetComponent<PhysicsBodyComponent>()->body->GetLinearVelocity();
    return v.Length();
  }
};

TEST_F(Magnet, CapturesStrictlyInsideItsRadiusAfterItsFirstCheck) {
  // The pickups lie on the floor level with the player: nothing but the
  // horizontal distance counts.
  GameObject* player = core.Spawn("player", {}, {0.0f, kOnFloor});
  GlobalObjectRegistry::Get().player.Watch(player);
  GameObject* at = Magnetised({100.0f, kOnFloor});  // exactly at the radius
  GameObject* in = Magnetised({-99.0f, kOnFloor});
  auto* inside = in->GetComponent<PickupMagnetComponent>();
  core.Frames(11);  // 0.183 s: no check yet
  EXPECT_FALSE(inside->target);
  core.Frames(2);
  EXPECT_TRUE(inside->target);
  EXPECT_FALSE(at->GetComponent<PickupMagnetComponent>()->target);
  // Gravity off and walls no longer met.
  b2Body* body = in->GetComponent<PhysicsBodyComponent>()->body;
  EXPECT_EQ(body->GetGravityScale(), 0.0f);
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    EXPECT_EQ(f->GetFilterData().maskBits & static_cast<std::uint16_t>(CollisionLayers::Wall), 0);
  }
}

TEST_F(Magnet, SpeedRampsFromStartToMaximumOverTheReachTime) {
  GameObject* player = core.Spawn("player", {}, {0.0f, 500.0f});
  GlobalObjectRegistry::Get().player.Watch(player);
  GameObject* pickup = Magnetised({-60.0f, 500.0f}, {{"magneticDistance", "1000"}});
  auto* magnet = pickup->GetComponent<PickupMagnetComponent>();
  struct Case {
    float attraction;
    float speed;
  };
  for (const Case& c : {Case{0.0f, 2.0f}, Case{0.25f, 4.0f}, Case{0.5f, 6.0f}, Case{1.0f, 10.0f},
                        Case{3.0f, 10.0f}}) {
    EXPECT_FLOAT_EQ(magnet->SpeedAt(c.attraction), c.speed);
  }
  magnet->maxSpeedReachTime = 0.0f;
  EXPECT_FLOAT_EQ(magnet->SpeedAt(0.0f), 10.0f);
  magnet->maxSpeedReachTime = 1.0f;
  core.Frames(12);  // captured in the 12th frame's check, pulled from then on
  core.Frames(1);
  EXPECT_NEAR(Speed(pickup), 2.0f + 8.0f * 2.0f / 60.0f, 0.01f);
  const float x0 = pickup->GetTransform()->GetWorldPosition().x;
  core.Frames(6);
  EXPECT_NEAR(Speed(pickup), 2.0f + 8.0f * 8.0f / 60.0f, 0.01f);
  EXPECT_GT(pickup->GetTransform()->GetWorldPosition().x, x0);  // towards the player
}

TEST_F(Magnet, ReachesThePlayerThroughAWallAndWaitsForANewOne) {
  core.AddWall({{-40.0f, 0.0f}, {-30.0f, 2000.0f}});
  GameObject* player = core.Spawn("player", {}, {0.0f, 0.0f});
  GlobalObjectRegistry::Get().player.Watch(player);
  GameObject* pickup = Magnetised({-90.0f, 0.0f}, {{"targetOffset", "(0, 20)"}});
  core.Frames(60);
  const glm::vec2 at = pickup->GetTransform()->GetWorldPosition();
  EXPECT_NEAR(at.x, 0.0f, 12.0f);
  EXPECT_NEAR(at.y, 20.0f, 12.0f);  // the aim point, not the player's origin
  for (int i = 0; i < 30; ++i) {    // standing on the aim point stays finite
    core.Frame();
    EXPECT_TRUE(std::isfinite(Speed(pickup)));
  }
  core.Remove(player);
  core.Frames(20);
  auto* magnet = pickup->GetComponent<PickupMagnetComponent>();
  EXPECT_FALSE(magnet->target);
  EXPECT_FALSE(magnet->hoverOff);
}

TEST_F(Magnet, TheProgressUpgradeWidensTheRadiusOfNewMagnets) {
  statsystem::GlobalProgressUpgradeStats progress;
  progress.magnetRadius = 50.0f;
  statsystem::GlobalModifiers::progressUpgradeStats.SetBase(progress);
  GameObject* player = core.Spawn("player", {}, {0.0f, kOnFloor});
  GlobalObjectRegistry::Get().player.Watch(player);
  GameObject* wide = Magnetised({145.0f, kOnFloor}, {{"scaleDistanceWithProgress", "true"}});
  GameObject* plain = Magnetised({-145.0f, kOnFloor});
  statsystem::GlobalModifiers::UpdateProgressUpgradeStats();  // later changes do not reach them
  core.Frames(13);
  EXPECT_TRUE(wide->GetComponent<PickupMagnetComponent>()->target);
  EXPECT_FLOAT_EQ(wide->GetComponent<PickupMagnetComponent>()->radius, 150.0f);
  EXPECT_FALSE(plain->GetComponent<PickupMagnetComponent>()->target);
}

}  // namespace
}  // namespace vantorq
