// Loot from spawn tables: the chest, loot on death or removal, and the slot
// machine, on the shipped definitions and skeletons; the shipped chest opened
// by the robot, its loot collected.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "game/components/fight/spineweaponcomponent.h"
#include "game/components/functions/lootspawning.h"
#include "game/components/functions/onearmbanditcomponent.h"
#include "game/components/functions/pickupcollectorcomponent.h"
#include "game/components/graphics/useindicatorcomponent.h"
#include "game/events/entitydiedevent.h"
#include "game/events/feedbackevents.h"
#include "game/events/spineevents.h"
#include "gameplaytest.h"
#include "graphics/scenegraph/transform.h"
#include "scenebuilders/biotope/helper/tiledobjectproperties.h"
#include "util/random/easyrandom.h"
#include "util/tmxloader/tmxparser.h"

namespace vantorq {
namespace {

using test::EventRecorder;

class Loot : public test::Gameplay {
 protected:
  Loot() {
    core.Workdir().WriteFile("assets/config/spawntable.toml",
                             "[three]\nlist = [\"3 Coin\"]\n"
                             "[ghost]\nlist = [\"2 NoSuchEntity\"]\n"
                             "[gem]\nlist = [\"Gem\"]\n");
    GlobalSpawnTable::ResetForTests();
  }
  GameObject* Dropper(PropertyMap change) {
    PropertyMap properties = {{"spawnOnDeath", "true"},
                              {"spawnOnRemove", "false"},
                              {"lootSlots", "<>"},
                              {"dropSlots", "<>"},
                              {"spawnTables", "<three>"},
                              {"spawnOffset", "(0, 10)"},
                              {"linearKickRange", "(-2, 2, 5, 8)"},
                              {"angularVelocityRange", "(-1, 1)"},
                              {"propagateStats", "false"},
                              {"propagateAttackHandler", "false"}};
    for (const auto& [key, value] : change) properties[key] = value;
    return core.Spawn("dropper", {{"@SpawnLootComponent", properties}}, {100.0f, 300.0f});
  }
  // A chest of two openings that spawns a gem on the named animation event.
  GameObject* Chest(const std::string& spawnEvent) {
    return core.Spawn("chest",
                      {{"@SoundObjectComponent", test::fixtures::SoundObject()},
                       {"@SpineGraphicsComponent", test::fixtures::SpineGraphics("chest", "idle")},
                       {"@ChestSpawnLootComponent",
                        {{"lootSlots", "<{1, gem}>"},
                         {"spawnOffset", "(0, 0)"},
                         {"linearKickRange", "(0, 0, 0, 0)"},
                         {"angularVelocityRange", "(0, 0)"},
                         {"maxSpawns", "2"},
                         {"playSoundOnUse", ""},
                         {"spawnOnSpineEvent", spawnEvent},
                         {"playAnimationOnUse", "open"},
                         {"playAnimationOnEnterActiveRange", "highlight"},
                         {"playAnimationOnLeaveActiveRange", "idle"},
                         {"useTimeout", "0.5"},
                         {"startInUse", "false"}}}},
                      {0.0f, 0.0f});
  }
  std::vector<GameObject*> Spawned(const std::string& type) {
    core.Frame();  // the new objects join the list
    std::vector<GameObject*> found;
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      if (object->GetType() == type) found.push_back(object.get());
    }
    return found;
  }
};

TEST_F(Loot, ATableWithCountThreeThrowsThreeKickedCoins) {
  test::CreationRecorder made(core.GetEntityFactory());
  GameObject* dropper = Dropper({{"spawnOnRemove", "true"}});
  dropper->PostEvent(EntityDiedEvent{});
  EXPECT_EQ(Spawned("Coin").size(), 3u);
  ASSERT_EQ(made.created.size(), 3u);
  for (const auto& coin : made.created) {
    EXPECT_EQ(coin.type, "Coin");
    EXPECT_EQ(coin.position, glm::vec2(100.0f, 310.0f));
    EXPECT_EQ(coin.layer, rendering::DrawLayer::Loot);
    ASSERT_EQ(coin.kicks.size(), 1u);
    ASSERT_EQ(coin.spins.size(), 1u);
    EXPECT_GE(coin.kicks[0].kick.x, -2.0f);
    EXPECT_LE(coin.kicks[0].kick.x, 2.0f);
    EXPECT_GE(coin.kicks[0].kick.y, 5.0f);
    EXPECT_LE(coin.kicks[0].kick.y, 8.0f);
    EXPECT_FALSE(coin.kicks[0].resetVelocity || coin.kicks[0].force);
    EXPECT_LE(std::abs(coin.spins[0].velocity), 1.0f);
  }
  // Each with its own draw.
  EXPECT_NE(made.created[0].kicks[0].kick, made.created[1].kicks[0].kick);
  // Spawned at its death, not again when it is removed.
  core.Remove(dropper);
  core.Frame();
  EXPECT_EQ(Spawned("Coin").size(), 3u);
}

TEST_F(Loot, RemovalSpawnsAndSlotsFollowTheirChances) {
  GameObject* dropper = Dropper({{"spawnOnDeath", "false"},
                                 {"spawnOnRemove", "true"},
                                 {"lootSlots", "<{1, gem}, {0, three}>"},
                                 {"dropSlots", "<{1, gem}>"},
                                 {"spawnTables", "<>"}});
  dropper->PostEvent(EntityDiedEvent{});  // not spawned on death
  EXPECT_TRUE(Spawned("Gem").empty());
  core.Remove(dropper);
  // The removal happens in the next frame's object changes, after that
  // frame's new objects have joined: its loot joins a frame later.
  core.Frame();
  EXPECT_EQ(Spawned("Gem").size(), 2u);
  EXPECT_TRUE(Spawned("Coin").empty());
}

// A missing table is reported once; an entity the factory does not know is
// reported by the factory at each repetition, and the next one is tried.
TEST_F(Loot, MissingTablesAndEntitiesAreReportedAndSpawnNothing) {
  test::LogCapture log;
  GameObject* dropper = Dropper({{"spawnTables", "<nowhere, ghost, three>"}});
  dropper->PostEvent(EntityDiedEvent{});
  EXPECT_EQ(Spawned("Coin").size(), 3u);
  EXPECT_EQ(log.Count("unable to spawn slot 'nowhere' missing droptable definition"), 1u);
  EXPECT_EQ(log.Count("unknown entity [type: 'NoSuchEntity']"), 2u);
  EXPECT_EQ(log.AtLevel(logging::kWarn).size(), 3u);
}

TEST_F(Loot, ConstructionNeedsSomethingToSpawnAndATrigger) {
  struct Case {
    PropertyMap change;
    std::string error;
  };
  const Case cases[] = {
      {{{"spawnTables", "<>"}}, "all possible loot/drop/spawn slots are empty at 'dropper'"},
      {{{"spawnOnDeath", "false"}},
       "neither 'spawnOnDeath' or 'spawnOnRemove' was set, never spawning"}};
  for (const Case& c : cases) {
    std::string error;
    try {
      Dropper(c.change);
    } catch (const RuntimeError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
  }
}

// The chest's loot against a seeded roll: the same seed, the same loot.
TEST_F(Loot, AChestOpensOnItsAnimationEventAndStaysClosedWhenSpent) {
  GlobalSpawnTable::ResetForTests();
  core.Workdir().CopyFromSource("assets/config/spawntable.toml");
  GameObject* robot = Robot({200.0f, 0.0f});
  core.Frames(5);
  auto loot = [&](std::uint32_t seed) {
    random::GetThreadEngine().seed(seed);
    GameObject* chest = Create("Chest", {300.0f, 0.0f});
    EventRecorder<SetAnimationEvent> animations(chest);
    EventRecorder<SetObjectUsableState> usable(chest);
    chest->PostEvent(ExecuteObjectUseEvent(robot));
    std::vector<std::string> seen;
    for (const auto& a : animations.events) seen.push_back(a.animation);
    EXPECT_EQ(seen, std::vector<std::string>{"open"});
    EXPECT_TRUE(Spawned("Coin").empty() && Spawned("Gem").empty());  // waits for the event
    core.Frames(30);                                                 // "spawn_loot" at 0.3 s
    std::vector<std::string> types;
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      if (object->GetDrawLayer() == rendering::DrawLayer::Loot) types.push_back(object->GetType());
    }
    EXPECT_FALSE(types.empty());
    chest->PostEvent(ExecuteObjectUseEvent(robot));  // spent: no second opening
    core.Frames(120);
    EXPECT_EQ(animations.events.size(), 1u);
    for (const auto& state : usable.events) EXPECT_FALSE(state.usable);
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      if (object->GetDrawLayer() == rendering::DrawLayer::Loot) core.Remove(object.get());
    }
    core.Remove(chest);
    core.Frame();
    return types;
  };
  EXPECT_EQ(loot(7), loot(7));
}

TEST_F(Loot, AChestWithTwoOpeningsIsUsableAgainAfterItsTimeout) {
  GameObject* chest = Chest("spawn_loot");
  EventRecorder<SetObjectUsableState> usable(chest);
  EventRecorder<SetAnimationEvent> animations(chest);
  BeginContactEvent reach;
  reach.otherFixture = FixtureID::ACTOR;
  for (int opening = 0; opening < 3; ++opening) {
    chest->PostEvent(reach);
    chest->PostEvent(ExecuteObjectUseEvent(nullptr));
    chest->PostEvent(reach);  // opening: no reach animation
    core.Frames(60);
  }
  EXPECT_EQ(Spawned("Gem").size(), 2u);
  std::vector<bool> states;
  for (const auto& s : usable.events) states.push_back(s.usable);
  EXPECT_EQ(states, (std::vector<bool>{false, true, false, false}));
  std::vector<std::string> seen;
  for (const auto& a : animations.events) seen.push_back(a.animation);
  EXPECT_EQ(seen, (std::vector<std::string>{"highlight", "open", "highlight", "open"}));
}

// The loot event may come before the chest's first update, while its clock
// is still 0: that spawn still waits out its timeout and the chest, with an
// opening left, is usable again (a spawn time of 0 is no sign of "none").
TEST_F(Loot, ALootEventBeforeTheChestsFirstUpdateStillReopensItAfterItsTimeout) {
  GameObject* chest = Chest("spawn_now");  // an event the skeleton never fires
  const auto* component = chest->GetComponent<ChestSpawnLootComponent>();
  EventRecorder<SetObjectUsableState> usable(chest);
  chest->PostEvent(ExecuteObjectUseEvent(nullptr));
  ASSERT_EQ(component->clock, 0.0f);
  spine::EventData data;
  data.name = "spawn_now";
  spine::Event fired;
  fired.data = &data;
  SpineTimelineEvent timeline;
  timeline.type = spine::EventType::kEvent;
  timeline.event = &fired;
  chest->PostEvent(timeline);
  EXPECT_EQ(component->spawnTime, 0.0f);
  core.Frames(60);
  EXPECT_EQ(Spawned("Gem").size(), 1u);
  std::vector<bool> states;
  for (const auto& s : usable.events) states.push_back(s.usable);
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
}

class Bandit : public test::Gameplay {
 protected:
  GameObject* Machine(const char* chance, const char* table = "bandit_payout") {
    return core.Spawn(
        "bandit",
        {{"@SpineGraphicsComponent", test::fixtures::SpineGraphics("onearmbandit", "idle1")},
         {"@OneArmBanditComponent",
          {{"useAnimation", "use"},
           {"winAnimation", "win"},
           {"loseAnimation", "lose"},
           {"idleAnimation", "idle"},
           {"spawnEvent", "spawn"},
           {"spawnBone", "spawn"},
           {"spawnTable", table},
           {"chance", chance}}}},
        {400.0f, 0.0f});
  }
  void Play(GameObject* machine, GameObject* user) {
    machine->PostEvent(UseObjectEvent(user, true));
    machine->PostEvent(UseObjectEvent(user, false));
  }
};

TEST_F(Bandit, LossesCostTheFibonacciPricesUpToFiftyFive) {
  GameObject* robot = Robot({0.0f, 0.0f});
  GameObject* machine = Machine("0");
  EventRecorder<SetAnimationEvent> animations(machine);
  config::globalGamedata.circuits = 1000;
  std::vector<int> paid;
  std::vector<std::string> idles;
  for (int play = 0; play < 10; ++play) {
    const int before = config::globalGamedata.circuits;
    Play(machine, robot);
    Play(machine, robot);  // busy: ignored
    paid.push_back(before - config::globalGamedata.circuits);
    core.Frames(120);  // use, then lose
    idles.push_back(animations.events.back().animation);
  }
  EXPECT_EQ(paid, (std::vector<int>{1, 2, 3, 5, 8, 13, 21, 34, 55, 55}));
  EXPECT_EQ(idles.front(), "idle2");
  EXPECT_EQ(idles.back(), "idle55");
}

TEST_F(Bandit, WithoutCircuitsItSaysSoAndAWinPaysOutOnceForGood) {
  test::GlobalEventRecorder<AddDamageOverlayText> texts;
  GameObject* robot = Robot({0.0f, 0.0f});
  GameObject* machine = Machine("1");
  EventRecorder<SetAnimationEvent> animations(machine);
  Play(machine, robot);
  core.DispatchGlobalEvents();
  ASSERT_EQ(texts.events.size(), 1u);
  EXPECT_EQ(texts.events[0].text, "not enough circuits");
  EXPECT_EQ(texts.events[0].position, glm::vec2(400.0f, 170.0f));
  EXPECT_EQ(texts.events[0].travel, glm::vec2(0.0f, 50.0f));
  EXPECT_EQ(texts.events[0].color, glm::vec4(240.0f, 248.0f, 255.0f, 255.0f));
  EXPECT_EQ(texts.events[0].fontSize, 16);
  EXPECT_FLOAT_EQ(texts.events[0].duration, 2.0f);
  EXPECT_TRUE(animations.events.empty());  // nothing started
  config::globalGamedata.circuits = 10;
  test::CreationRecorder made(core.GetEntityFactory());
  Play(machine, robot);
  EXPECT_EQ(config::globalGamedata.circuits, 9);
  core.Frames(180);  // use, then win with its four spawn events
  std::vector<std::string> seen;
  for (const auto& a : animations.events) seen.push_back(a.animation);
  EXPECT_EQ(seen, (std::vector<std::string>{"use", "win"}));
  // Each roll of the payout table comes out at the spawn bone (24 px over the
  // machine's origin), kicked up by less than 2.2 and sideways by less than
  // 0.2 either way.
  EXPECT_GE(made.created.size(), 4u);
  for (const auto& loot : made.created) {
    EXPECT_EQ(loot.position, glm::vec2(400.0f, 24.0f)) << loot.type;
    ASSERT_EQ(loot.kicks.size(), 1u) << loot.type;
    EXPECT_GE(loot.kicks[0].kick.y, 0.0f);
    EXPECT_LE(loot.kicks[0].kick.y, 2.2f);
    EXPECT_GE(loot.kicks[0].kick.x, -0.2f);
    EXPECT_LE(loot.kicks[0].kick.x, 0.2f);
  }
  Play(machine, robot);
  EXPECT_EQ(config::globalGamedata.circuits, 9);  // won: never again
  EXPECT_FALSE(machine->GetComponent<OneArmBanditComponent>()->usable);
  EXPECT_EQ(animations.events.size(), 2u);
}

// A play whose use event names no user starts, but has no one to take the
// circuits from.
TEST_F(Bandit, APlayWithoutAUserChargesNoOne) {
  GameObject* machine = Machine("0");
  EventRecorder<SetAnimationEvent> animations(machine);
  config::globalGamedata.circuits = 10;
  machine->PostEvent(UseObjectEvent(nullptr, true));
  EXPECT_TRUE(machine->GetComponent<OneArmBanditComponent>()->busy);
  EXPECT_EQ(config::globalGamedata.circuits, 10);
  ASSERT_EQ(animations.events.size(), 1u);
  EXPECT_EQ(animations.events[0].animation, "use");
}

// A payout table that does not exist spawns nothing, and says nothing.
TEST_F(Bandit, AnUnknownPayoutTableSpawnsNothingQuietly) {
  GameObject* robot = Robot({0.0f, 0.0f});
  GameObject* machine = Machine("1", "nowhere");
  config::globalGamedata.circuits = 10;
  test::CreationRecorder made(core.GetEntityFactory());
  test::LogCapture log;
  Play(machine, robot);
  core.Frames(180);  // use, then win with its four spawn events
  EXPECT_FALSE(machine->GetComponent<OneArmBanditComponent>()->usable);
  EXPECT_TRUE(made.created.empty());
  EXPECT_EQ(log.Count("nowhere"), 0u);
}

// Each gameplay component names the sibling it cannot work without.
TEST_F(Loot, EachComponentNamesTheSiblingItMisses) {
  using Components = std::vector<test::ComponentSpec>;
  const PropertyMap body = test::fixtures::ActorBody();
  const PropertyMap sound = test::fixtures::SoundObject();
  const PropertyMap skeleton = test::fixtures::SpineGraphics("chest", "idle");
  struct Case {
    Components components;  // the last one is refused
    const char* requester;
    const char* missing;
  };
  const Case cases[] = {
      {{{"@PhysicsBodyComponent", body}, {"@PickupGeneratorComponent", {}}},
       "PickupGeneratorComponent",
       "PhysicsContactHandler"},
      {{{"@PhysicsBodyComponent", body},
        {"@PhysicsContactHandler", {}},
        {"@PickupGeneratorComponent", {}}},
       "PickupGeneratorComponent",
       "SoundObjectComponent"},
      {{{"@PickupMagnetComponent", {}}}, "PickupMagnetComponent", "PhysicsBodyComponent"},
      {{{"@PickupCollectorComponent", {}}}, "PickupCollectorComponent", "SpineWeaponComponent"},
      {{{"@SpineGraphicsComponent", skeleton}, {"@ChestSpawnLootComponent", {}}},
       "ChestSpawnLootComponent",
       "SoundObjectComponent"},
      {{{"@SoundObjectComponent", sound}, {"@ChestSpawnLootComponent", {}}},
       "ChestSpawnLootComponent",
       "SpineGraphicsComponent"},
      {{{"@OneArmBanditComponent", {}}}, "OneArmBanditComponent", "SpineGraphicsComponent"},
      {{{"@ObjectHoverComponent", {}}}, "ObjectHoverComponent", "PhysicsBodyComponent"},
  };
  for (const Case& c : cases) {
    std::string error;
    try {
      core.Spawn("thing", c.components);
    } catch (const RuntimeError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, std::string("'vantorq::") + c.requester + "::" + c.requester +
                         "' requests component '" + c.missing +
                         "', either missing or components specified in wrong order");
  }
}

// The game's own chest and robot: the robot holds use, the chest opens, and
// its loot flies to the robot and is collected.
TEST_F(Loot, TheShippedChestOpensAndTheRobotCollectsItsLoot) {
  GlobalSpawnTable::ResetForTests();
  core.Workdir().CopyFromSource("assets/config/spawntable.toml");
  test::LogCapture log;
  random::GetThreadEngine().seed(11);
  GameObject* chest = Create("Chest", {300.0f, 0.0f});
  GameObject* robot = Robot({274.0f, 0.0f});  // its body's right side at the chest
  ASSERT_NE(chest, nullptr);
  ASSERT_NE(robot, nullptr);
  core.Frames(10);
  auto* indicator = chest->GetComponent<UseIndicatorComponent>();
  EXPECT_TRUE(indicator->prompt);  // the robot touches the chest
  EventRecorder<SetObjectUsableState> usable(chest);
  const int coins = config::globalGamedata.coins;
  const int circuits = config::globalGamedata.circuits;
  test::CreationRecorder made(core.GetEntityFactory());
  Action(GameAction::USE_START);
  core.Frames(15);
  EXPECT_GT(indicator->progress, 0.3f);  // the outline closes while held
  EXPECT_TRUE(usable.events.empty());
  core.Frames(20);  // half a second of holding opens it
  Action(GameAction::USE_STOP);
  ASSERT_FALSE(usable.events.empty());
  EXPECT_FALSE(usable.events[0].usable);
  core.Frames(30);  // the lid's "spawn_loot" event throws the loot out
  std::size_t thrown = 0;
  int coinsThrown = 0;
  int gemsThrown = 0;
  for (const auto& loot : made.created) {
    if (loot.layer != rendering::DrawLayer::Loot || loot.type == "Nothing") continue;
    ++thrown;
    coinsThrown += loot.type == "Coin";
    gemsThrown += loot.type == "Gem";
  }
  EXPECT_GT(thrown, 0u);
  core.Frames(300);  // five seconds: pulled in and collected
  std::size_t left = 0;
  for (const auto& object : core.GetGameObjectList().GetObjects()) {
    left += object->GetDrawLayer() == rendering::DrawLayer::Loot && object->GetType() != "Nothing";
  }
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(config::globalGamedata.coins, coins + coinsThrown);
  EXPECT_EQ(config::globalGamedata.circuits, circuits + gemsThrown);
  EXPECT_FALSE(indicator->prompt && !indicator->prompt->IsShuttingDown());
  for (const auto& record : log.Records()) {
    EXPECT_LT(record.level, logging::kWarn) << record.message;
  }
}

// Every run begins in the entrance: its chest, as the shipped map wires it,
// hands the robot a second weapon and ammunition for it, whatever the roll,
// so that the weapon keys and the switch have something to switch to.
TEST_F(Loot, EveryRunsFirstChestGivesASecondWeaponWithItsAmmunition) {
  GlobalSpawnTable::ResetForTests();
  core.Workdir().CopyFromSource("assets/config/spawntable.toml");
  const TMXParser entrance(test::SourceDir() / "assets/maps/entrance.tmx");
  PropertyOverwrites wiring;
  for (const TMXObjectGroup& group : entrance.objectGroups) {
    for (const TMXObject& object : group.objects) {
      if (object.type == "Chest") wiring = biotope::GetEntityPropertyDefaultOverwrites(object);
    }
  }
  ASSERT_FALSE(wiring.empty()) << "the entrance has no chest of its own loot";
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    random::GetThreadEngine().seed(seed);
    const float x = 300.0f;  // on the floor; each round's objects are gone before the next
    EntityCreationData data;
    data.core = &core;
    data.type = "Chest";
    data.position = {x, 0.0f};
    data.propertyOverwrites = wiring;
    GameObject* chest = core.GetEntityFactory().CreateAndAddGameObject(data);
    GameObject* robot = Robot({x - 26.0f, 0.0f});
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(robot, nullptr);
    const auto* weapons = robot->GetComponent<SpineWeaponComponent>();
    const std::string first = weapons->GetCurrentDefinition()->name;
    core.Frames(10);
    Action(GameAction::USE_START);
    core.Frames(35);
    Action(GameAction::USE_STOP);
    core.Frames(60);  // thrown out and fallen
    // A weapon is not pulled in: the robot walks over where it may have
    // fallen, on either side.
    Action(GameAction::MOVE_LEFT_START);
    core.Frames(25);
    Action(GameAction::MOVE_LEFT_STOP);
    Action(GameAction::MOVE_RIGHT_START);
    core.Frames(100);
    Action(GameAction::MOVE_RIGHT_STOP);
    core.Frames(240);  // the rest pulled in and collected
    std::vector<std::string> held;
    for (const auto& [name, level] : weapons->GetInventory().weaponLevels) {
      if (name != first && level >= 0) held.push_back(name);
    }
    ASSERT_EQ(held.size(), 1u) << "the robot holds no second weapon";
    const WeaponDefinition& second = GlobalWeapons::Instance().weapons.at(held.front());
    EXPECT_EQ(second.weaponCategory, "default");
    EXPECT_GT(weapons->GetInventory().ammoCounts.at(second.ammoGroup), 0) << second.ammoGroup;
    // Its slot's key takes it up.
    Action(static_cast<GameAction>(static_cast<int>(GameAction::SLOT0) + second.slot));
    core.Frames(2);
    ASSERT_NE(weapons->GetCurrentDefinition(), nullptr);
    EXPECT_EQ(weapons->GetCurrentDefinition()->name, second.name);
    core.Remove(chest);
    core.Remove(robot);
    for (const auto& object : core.GetGameObjectList().GetObjects()) {
      if (object->GetDrawLayer() == rendering::DrawLayer::Loot) core.Remove(object.get());
    }
    core.Frames(1);
  }
}

// Enemies drop ammunition now and then: a second weapon does not stay empty.
TEST_F(Loot, EnemiesDropAmmunition) {
  GlobalSpawnTable::ResetForTests();
  core.Workdir().CopyFromSource("assets/config/spawntable.toml");
  const EntityBlueprint* enemy = core.GetEntityFactory().GetBlueprint("EnemyBase");
  ASSERT_NE(enemy, nullptr);
  const std::string slots = enemy->components.at("@SpawnLootComponent").at("lootSlots");
  const std::smatch match = [&] {
    std::smatch found;
    std::regex_search(slots, found, std::regex(R"(\{\s*1\s*,\s*(\w+)\s*\})"));
    return found;
  }();
  ASSERT_FALSE(match.empty()) << slots;
  test::CreationRecorder made(core.GetEntityFactory());
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {  // one death each
    GameObject* dropper = Dropper({{"spawnTables", "<" + match[1].str() + ">"}});
    random::GetThreadEngine().seed(seed);
    dropper->PostEvent(EntityDiedEvent{});
  }
  core.Frames(1);
  EXPECT_TRUE(std::any_of(made.created.begin(), made.created.end(),
                          [](const auto& loot) { return loot.type.rfind("AmmoPack", 0) == 0; }));
}

}  // namespace
}  // namespace vantorq
