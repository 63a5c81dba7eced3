// The kill, combo, applier, add-on, damage, boost, coin and weapon items on
// an owner in the headless game, with real stats, the damage router and the
// physics world's queries.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/log/log.h"
#include "effectowner.h"
#include "game/components/fight/applyeffectcomponent.h"
#include "game/components/fight/damagecomponents.h"
#include "game/components/fight/touchdamagecomponent.h"
#include "game/components/functions/spawncomponents.h"
#include "game/effects/applyeffects.h"
#include "game/effects/coineffects.h"
#include "game/effects/comboeffects.h"
#include "game/effects/damageeffects.h"
#include "game/effects/effectobjects.h"
#include "game/effects/killeffects.h"
#include "game/events/feedbackevents.h"
#include "game/events/guievents.h"
#include "game/events/physicsevents.h"
#include "game/events/pickupevents.h"
#include "game/events/spineevents.h"
#include "game/events/weaponevents.h"
#include "game/gameobject/safegameobjectptr.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "gltestenvironment.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "shippedskeleton.h"
#include "weapontest.h"

namespace vantorq {
namespace combatitems_test {

// The ray shots' beams draw from a texture atlas, loaded on a GL context.
[[maybe_unused]] auto* const glEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

using test::EventRecorder;

// The entities that the items spawn or equip. Laser, Scrap and Cloud are made by the monocle, the
// rifle and the tobacco; Crate and Barrel are the things Old Money may or may not equip. Neither
// of those two has a damage router or touch damage here, so a test that finds one on them knows
// the item added it. The Cloud's time of 1 is only a default, which the tobacco's overrides
// replace with 5.
const char* const kEntities = R"(
[Laser] (updateGroup=Always)
@DamageRouterComponent
@ApplyEffectComponent
@HitRayDamageComponent
    length = 1
    hitFixtureGroup = "wall"
    visualRayObject = [RayLine]

[RayLine] (updateGroup=Always)
@TestComponent

[Scrap] (updateGroup=Always)
@PhysicsBodyComponent
    bodyType = b2_dynamicBody
    fixture = BULLET_SHELL
    collisionLayer = Shells

[Cloud] (updateGroup=Always)
@PhysicsBodyComponent
    type = CircleBody
    asSensor = true
    bodyType = b2_kinematicBody
@PhysicsContactHandler
@DamageRouterComponent
@TouchDamageComponent
    affectedFixtureIds = <NPC>
@RemoveOnConditionComponent
    time = 1

[Crate] (layer=Mobs, updateGroup=Always)
@PhysicsBodyComponent
    bodyType = b2_staticBody
@PhysicsContactHandler

[Barrel] (layer=Mobs, updateGroup=Always)
@PhysicsBodyComponent
    bodyType = b2_staticBody
@PhysicsContactHandler

[Flash] (updateGroup=Always)
@TestComponent

[Shell] (updateGroup=Always)
@TestComponent

[Shot] (layer=Mobs, updateGroup=Always)
@TestComponent
)";

using test::Spawned;

// Shared ground for the items: an owner in `object`, enemies placed on or off screen, and helpers
// that post the events a fight would cause. The items react to those events, so a test can drive
// them without a real shot or death.
class CombatItems : public test::ItemOwner {
 protected:
  CombatItems() : ItemOwner(kEntities) {}

  // A scrap is kicked as it is thrown, before a test could get hold of it, so the recorder is
  // attached on spawning. The recorders stand in spawn order, which lets the rifle test pair
  // kicks[i] with the i-th scrap.
  void OnSpawned(GameObject* object) override {
    if (object->GetType() == "Scrap") {
      kicks.push_back(std::make_unique<EventRecorder<ApplyPhysicsKickEvent>>(object));
    }
  }
  // Looks only at the first effect held and throws if there is none, so it suits owners with a
  // single item. Counting the key, unlike indexing with it, adds no entry to the map.
  bool HasParam(EffectSystemComponent* owner, const std::string& key) {
    return owner->QueryEffects().at(0).params.count(key) > 0;
  }
  // Looked up at each call, so after another MakeOwner it gives the new owner's stats, not those
  // of the one before.
  statsystem::ModifiableStats<statsystem::CommonStats>& Common() {
    return object->GetComponent<EntityStatsComponent>()->commonStats;
  }
  // Only tells the owner of a kill; the object named stays alive and on screen. The counting items
  // need no victim, so it may be left null.
  void Kill(GameObject* killed = nullptr) {
    EntityKilled kill;
    kill.killed = killed;
    object->PostEvent(kill);
  }
  // Reports a finished attack to the owner without dealing damage. The kind decides which items
  // listen: the tests use 0 for a projectile, 1 for an aura and 3 for contact. critDamage other
  // than 0 marks the hit as critical, and target may be null for items that look only at the
  // numbers.
  void Hit(GameObject* target, float critDamage, bool killed, std::int32_t kind) {
    AttackResultMessage result;
    result.target = target;
    result.parts.critDamage = critDamage;
    result.killed = killed;
    result.attackKind = kind;
    object->PostEvent(result);
  }
  // An enemy body (48 x 96, NPC) with its stats and, unless told otherwise,
  // an effect system.
  GameObject* Enemy(glm::vec2 at, bool withEffects = true, bool allowKill = true,
                    const std::string& role = "NPC") {
    // The role is the fixture name by which the items recognise hostile things; the magnet test
    // passes NPC_BULLET to get a bullet from the same recipe.
    GameObject* enemy = core.Spawn(
        "enemy",
        {{"@PhysicsBodyComponent",
          test::fixtures::Body("PolygonBody", "b2_staticBody", test::fixtures::Box({48.0f, 96.0f}),
                               role, "Npc")},
         {"@DamageRouterComponent", test::fight::RouterProperties()},
         {"@EntityStatsComponent", test::fight::StatsProperties("100", "100", false, allowKill)}},
        at);
    if (withEffects) {
      ComponentCreationData data = enemy->MakeComponentCreationData();
      // The mover is added before data points at props, so it gets none of the effect system's
      // settings. props itself must outlive the second AddComponent, since data refers to it by
      // pointer.
      enemy->AddComponent<test::TestMover>(data);
      PropertyMap props = {{"isActor", "false"}, {"initalEffects", "<>"}};
      data.properties = &props;
      enemy->AddComponent<EffectSystemComponent>(data);
    }
    return enemy;
  }
  // Inside the camera's view, `offset` from its lower left corner.
  glm::vec2 OnScreen(glm::vec2 offset) {
    // The view rectangle is x and y of the lower left corner, then width and height. It is read
    // from the camera at each call, so positions follow the view.
    const glm::vec4 view = core.GetCamera().GetViewRect();
    return glm::vec2(view.x, view.y) + offset;
  }
  glm::vec2 OffScreen() {
    const glm::vec4 view = core.GetCamera().GetViewRect();
    // 500 beyond the right edge, far more than the 48 an enemy is wide, so no part of its body
    // reaches into the view.
    return glm::vec2(view.x + view.z + 500.0f, view.y);
  }
  // Null for an enemy built without effects, so the callers use it only on those that have them.
  static EffectSystemComponent* Effects(GameObject* object) {
    return object->GetComponent<EffectSystemComponent>();
  }

  // One recorder for each scrap in the order of spawning; a test that throws several times clears
  // it together with `spawned`, or the indices no longer match.
  std::vector<std::unique_ptr<EventRecorder<ApplyPhysicsKickEvent>>> kicks;
};

// --- the capitalist gun ----------------------------------------------------------

TEST_F(CombatItems, CapitalistGunChanceFollowsTheStacksWithinZeroAndOne) {
  struct Row {
    const char* chance;
    int stacks;
    float current;
    std::size_t visuals;  // of three kills
  };
  constexpr std::size_t kAny = 99;  // a true chance: any count
  // The chance is the base times the stacks, held within 0 and 1: 0.4 x 3 = 1.2 becomes 1, -0.5
  // becomes 0, and 0.25 x 2 stays 0.5. A sure chance still shows one visual for three kills,
  // because the first kill switches the boost on and the next two only prolong it.
  const Row rows[] = {{"0.4", 3, 1.0f, 1}, {"-0.5", 1, 0.0f, 0}, {"0.25", 2, 0.5f, kAny}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chance);
    EffectSystemComponent* owner = MakeOwner(false);
    EffectOverwriteData overwrite;
    overwrite.properties = {{{"triggerChance", row.chance}}};
    overwrite.stacks = row.stacks;
    owner->AddEffect("Gun", false, &overwrite);
    EXPECT_FLOAT_EQ(Param(owner, "triggerChance"), row.current);
    EventRecorder<VisualFeedbackEvent> feedback(object);
    for (int i = 0; i < 3; ++i) Kill();
    // At a chance of 0.5 the number of visuals depends on the dice, so only the shown chance is
    // checked.
    if (row.visuals != kAny) {
      EXPECT_EQ(feedback.events.size(), row.visuals);
    }
    object->RemoveComponent(owner);
  }
}

// The item's numbers as the checks show them: 0.1 critical chance and 0.5 attack speed for each
// copy, lasting 2 s from the last kill.
TEST_F(CombatItems, CapitalistGunBoostsUntilTheDurationPassesAfterTheLastKill) {
  EffectSystemComponent* owner = MakeOwner(false);
  // Taken before the item is added, so the later checks compare with the bare owner.
  const float crit = Attack().Get().critChance;
  const float speed = Common().Get().attackSpeed;
  owner->AddEffect("Gun", false, nullptr);
  auto* gun = Effect<effectsystem::CapitalistGun>(owner, "Gun");
  ASSERT_NE(gun, nullptr);
  EventRecorder<VisualFeedbackEvent> feedback(object);

  // Inactive: a second copy changes nothing until a kill.
  owner->AddEffect("Gun", false, nullptr);
  EXPECT_FLOAT_EQ(Attack().Get().critChance, crit);
  // Switches the boost on with both copies: 2 x 0.1 critical chance and 2 x 0.5 attack speed.
  Kill();
  EXPECT_FLOAT_EQ(Attack().Get().critChance, crit + 0.2f);
  EXPECT_FLOAT_EQ(Common().Get().attackSpeed, speed + 1.0f);
  ASSERT_EQ(feedback.events.size(), 1u);
  EXPECT_EQ(feedback.events[0].effect, "fx.gun");
  EXPECT_EQ(feedback.events[0].bone, "root");
  EXPECT_TRUE(feedback.events[0].followBone);
  EXPECT_TRUE(feedback.events[0].noRotation);

  // A kill 1 s before the end: a full duration from then, no second visual.
  owner->Update(1.0f);
  Kill();
  // 2.5 s after the first kill but 1.5 s after the second: still active only because the second
  // kill restarted the time.
  owner->Update(1.5f);
  EXPECT_TRUE(gun->active);
  EXPECT_EQ(feedback.events.size(), 1u);
  // A third copy while active raises the bonus at once.
  owner->AddEffect("Gun", false, nullptr);
  // Three copies now. The new copy raises the bonus but does not restart the time, or the boost
  // would outlast the check 0.51 s further on.
  EXPECT_FLOAT_EQ(Attack().Get().critChance, crit + 0.3f);
  EXPECT_FLOAT_EQ(Common().Get().attackSpeed, speed + 1.5f);
  owner->Update(0.5f);  // exactly the duration: still on
  EXPECT_TRUE(gun->active);
  // 2.01 s since the last kill. The boost ends only when the duration is passed, not when it is
  // reached.
  owner->Update(0.01f);
  EXPECT_FALSE(gun->active);
  EXPECT_FLOAT_EQ(Attack().Get().critChance, crit);
  EXPECT_FLOAT_EQ(Common().Get().attackSpeed, speed);

  // Removed while active: the bonus goes at once.
  Kill();
  EXPECT_FLOAT_EQ(Attack().Get().critChance, crit + 0.3f);
  owner->effects.RemoveEffect("Gun");
  EXPECT_FLOAT_EQ(Attack().Get().critChance, crit);
  EXPECT_FLOAT_EQ(Common().Get().attackSpeed, speed);
}

// --- the kill combo -----------------------------------------------------------------

TEST_F(CombatItems, ComboLevelsBonusesAndAnnouncementsFollowTheKills) {
  EffectSystemComponent* owner = MakeOwner(false);
  const statsystem::AttackStats before = Attack().Get();
  owner->AddEffect("Combo", false, nullptr);
  EventRecorder<ComboMultiplierChangedEvent> levels(object);
  EventRecorder<ComboChangedEvent> changes(object);
  struct Row {
    // The total number of kills at which the row is checked, not the number added by the row.
    int kill;
    int level;
    float crit;
    float damage;
    int announced;  // -1: none
  };
  const Row rows[] = {{1, 0, 0.01f, 0.1f, -1}, {4, 0, 0.01f, 0.1f, -1},  {5, 1, 0.02f, 0.2f, 1},
                      {6, 1, 0.02f, 0.2f, -1}, {14, 1, 0.02f, 0.2f, -1}, {15, 2, 0.04f, 0.4f, 2},
                      {30, 2, 0.04f, 0.4f, -1}};
  int kills = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kill);
    levels.events.clear();
    while (kills < row.kill) {
      // Drops what earlier kills announced, so the row sees only the answer to its own kill. For
      // the row of 14, kills 7 to 13 are posted first and their events thrown away.
      if (kills + 1 == row.kill) levels.events.clear();
      Kill();
      ++kills;
    }
    EXPECT_FLOAT_EQ(Attack().Get().critChance, before.critChance + row.crit);
    EXPECT_FLOAT_EQ(Attack().Get().damageMultiplier, before.damageMultiplier + row.damage);
    // A level is announced only by the kill that reaches it; the sixth kill keeps level 1 and
    // stays silent.
    if (row.announced < 0) {
      EXPECT_TRUE(levels.events.empty());
    } else {
      ASSERT_EQ(levels.events.size(), 1u);
      EXPECT_EQ(levels.events[0].level, row.announced);
    }
    // Unlike the level announcement, the change event carries the running count and comes with
    // kills that leave the level as it is.
    EXPECT_EQ(changes.events.back().count, row.kill);
    EXPECT_EQ(changes.events.back().level, row.level);
  }
}

TEST_F(CombatItems, ComboStaysAliveOnHitsEndsOnTheTimeoutAndTellsTheHud) {
  EffectSystemComponent* owner = MakeOwner(false);
  const statsystem::AttackStats before = Attack().Get();
  owner->AddEffect("Combo", false, nullptr);
  // The HUD is told through global events, which wait in a queue: the recorder sees nothing until
  // DispatchGlobalEvents runs.
  test::GlobalEventRecorder<GuiUpdateCombo> hud;
  EventRecorder<ComboMultiplierChangedEvent> levels(object);

  // Hits without a combo show nothing.
  Hit(nullptr, 0.0f, false, 0);
  owner->Update(0.1f);
  core.DispatchGlobalEvents();
  EXPECT_TRUE(hud.events.empty());

  // Five kills, just enough for level 1 and its bonus of 0.02.
  for (int i = 0; i < 5; ++i) Kill();
  owner->Update(0.1f);
  owner->Update(0.1f);  // once per change, not per frame
  core.DispatchGlobalEvents();
  ASSERT_EQ(hud.events.size(), 1u);
  EXPECT_EQ(hud.events[0].kills, 5u);
  EXPECT_EQ(hud.events[0].multiplier, 1u);
  EXPECT_FLOAT_EQ(hud.events[0].timeout, 3.0f);
  hud.events.clear();

  // Hits keep it running well past the timeout.
  for (int i = 0; i < 10; ++i) {
    // Each step of 2 s stays below the timeout of 3 s and the hit after it starts the time anew,
    // so the combo lives through 20 s.
    owner->Update(2.0f);
    Hit(nullptr, 0.0f, false, 0);
  }
  EXPECT_FLOAT_EQ(Attack().Get().critChance, before.critChance + 0.02f);

  // The combo-duration upgrade lengthens the timeout from the next change.
  statsystem::GlobalProgressUpgradeStats upgrade;
  // Adds 2 s to the item's own 3 s. The shown parameter keeps giving 3, while the timeout in force
  // and the one sent to the HUD become 5.
  upgrade.comboDuration = 2.0f;
  eventsystem::QueueGlobalEvent(
      StatsChangedEvent::Make(statsystem::StatsKind::ProgressUpgrade, upgrade));
  core.DispatchGlobalEvents();
  EXPECT_FLOAT_EQ(Param(owner, "duration"), 3.0f);
  // The last hit of the loop set the time to 0, so 4.5 s have passed: the old timeout of 3 s would
  // have ended the combo here.
  owner->Update(4.5f);
  EXPECT_FLOAT_EQ(Attack().Get().critChance, before.critChance + 0.02f);
  levels.events.clear();
  // 5.1 s since the last hit, past the lengthened timeout. The bonuses go and level 0 is
  // announced, which is how other items learn that the combo is over.
  owner->Update(0.6f);
  EXPECT_FLOAT_EQ(Attack().Get().critChance, before.critChance);
  EXPECT_FLOAT_EQ(Attack().Get().damageMultiplier, before.damageMultiplier);
  ASSERT_EQ(levels.events.size(), 1u);
  EXPECT_EQ(levels.events[0].level, 0);
  core.DispatchGlobalEvents();
  // The end is sent to the HUD too, with no kills left and the timeout now in force.
  ASSERT_FALSE(hud.events.empty());
  EXPECT_EQ(hud.events.back().kills, 0u);
  EXPECT_FLOAT_EQ(hud.events.back().timeout, 5.0f);
}

TEST_F(CombatItems, ComboTablesOfUnequalLengthOrNoneAreRefused) {
  for (const char* name : {"ComboOdd", "ComboNone"}) {
    SCOPED_TRACE(name);
    // Opened anew for each name, so each refusal has to write its own message.
    test::LogCapture log;
    EffectSystemComponent* owner = MakeOwner(false);
    owner->AddEffect(name, false, nullptr);
    EXPECT_EQ(owner->effects.FindEffect(name), nullptr);
    EXPECT_TRUE(log.Contains("multiplier table(s) empty or table size mismatch"));
    object->RemoveComponent(owner);
  }
}

// --- stun and slow appliers -----------------------------------------------------------

TEST_F(CombatItems, FatLadyStunsTheEnemiesTouchedOnlyByTheirBodies) {
  EffectSystemComponent* owner = MakeOwner(false);
  EffectOverwriteData overwrite;
  // 0.6 x 2 copies is 1.2, held at 1: no contact below can fail by the dice, so a missing stun
  // comes from the fixture alone.
  overwrite.properties = {{{"triggerChance", "0.6"}}};
  overwrite.stacks = 2;
  owner->AddEffect("Lady", false, &overwrite);
  EXPECT_FLOAT_EQ(Param(owner, "triggerChance"), 1.0f);
  EXPECT_FLOAT_EQ(Param(owner, "stunDuration"), 2.0f);
  GameObject* enemy = Enemy({500.0f, 0.0f});
  EventRecorder<AddEffectEvent> asked(enemy);
  EventRecorder<VisualFeedbackEvent> feedback(object);
  struct Row {
    FixtureID other;
    bool stuns;
  };
  // The object touched is the same enemy in each row and only the fixture changes, so the choice
  // is seen to rest on the fixture. The second NPC row shows that the refusals between did not
  // disturb the item.
  const Row rows[] = {{FixtureID::NPC, true},
                      {FixtureID::WALL, false},
                      {FixtureID::BULLET, false},
                      {FixtureID::ACTOR, false},
                      {FixtureID::NPC, true}};
  std::size_t expected = 0;
  for (const Row& row : rows) {
    BeginContactEvent contact;
    contact.otherObject = ContactObject(enemy);
    contact.ownFixture = FixtureID::ACTOR;
    contact.otherFixture = row.other;
    object->PostEvent(contact);
    // A running total, since the recorder is not cleared between rows.
    expected += row.stuns ? 1 : 0;
    EXPECT_EQ(asked.events.size(), expected);
  }
  EXPECT_EQ(asked.events[0].name, "stun");
  EXPECT_FALSE(asked.events[0].refresh);
  // The event is more than recorded: the enemy's own effect system answers it and now holds the
  // stun.
  EXPECT_NE(Effects(enemy)->effects.FindEffect("stun"), nullptr);
  // One visual for each of the two stuns, none for the three contacts passed over.
  ASSERT_EQ(feedback.events.size(), 2u);
  EXPECT_TRUE(feedback.events[0].followBone);
  EXPECT_FALSE(feedback.events[0].noRotation);
}

TEST_F(CombatItems, GoldenPocketWatchSlowsEveryOtherEnemyOnScreen) {
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Watch", false, nullptr);
  EXPECT_FLOAT_EQ(Param(owner, "slowAmount"), 0.5f);
  EXPECT_FLOAT_EQ(Param(owner, "slowDuration"), 1.0f);
  GameObject* killed = Enemy(OnScreen({50.0f, 50.0f}));
  GameObject* slowed = Enemy(OnScreen({200.0f, 50.0f}));
  GameObject* fresh = Enemy(OnScreen({350.0f, 50.0f}));
  GameObject* away = Enemy(OffScreen());
  // Two stacks and 0.75 s of the slow's 1 s used up, so that a restarted timer and an untouched
  // stack count can be told apart from a newly added slow.
  Effects(slowed)->AddEffect("slow", false, nullptr);
  Effects(slowed)->AddEffect("slow", false, nullptr);
  auto* slow = Effect<effectsystem::MovementSlow>(Effects(slowed), "slow");
  ASSERT_NE(slow, nullptr);
  Effects(slowed)->Update(0.75f);
  EventRecorder<VisualFeedbackEvent> feedback(object);

  // The victim is still on screen when the item looks around, because Kill removes nothing; the
  // item itself has to leave it out.
  Kill(killed);
  EXPECT_EQ(Effects(killed)->effects.FindEffect("slow"), nullptr);
  EXPECT_EQ(Effects(away)->effects.FindEffect("slow"), nullptr);
  // An enemy without a slow gets a new one, with a single stack.
  ASSERT_NE(Effects(fresh)->effects.FindEffect("slow"), nullptr);
  EXPECT_EQ(Effects(fresh)->effects.FindEffect("slow")->stacks, 1);
  // Already slowed: the timer starts again, the stacks stay.
  EXPECT_FLOAT_EQ(slow->elapsed, 0.0f);
  EXPECT_EQ(slow->stacks, 2);
  EXPECT_EQ(feedback.events.size(), 1u);

  // The visual plays even with nobody around.
  core.Remove(slowed);
  core.Remove(fresh);
  core.Frames(1);
  Kill(killed);
  EXPECT_EQ(feedback.events.size(), 2u);
}

// The applied values are shown together or left out together; the item's own chance is shown in
// either case.
TEST_F(CombatItems, AnApplierShowsTheAppliedValuesAllOrNone) {
  test::LogCapture log;
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("WatchHalf", false, nullptr);
  EXPECT_FLOAT_EQ(Param(owner, "triggerChance"), 1.0f);
  EXPECT_FALSE(HasParam(owner, "slowAmount"));
  EXPECT_FALSE(HasParam(owner, "slowDuration"));
  EXPECT_TRUE(log.Contains("invalid slow effect to generate property list"));
}

// The inventory view asks every held item for its values when it opens: a
// value of the applied definition that is no number is shown as missing,
// with the warning, instead of throwing out of the view's opening.
TEST_F(CombatItems, AnAppliedValueThatIsNoNumberIsShownAsMissing) {
  // The file is read back and extended, so the definitions already in it stay. WordyStun is a stun
  // whose duration is a word, and WordyLady an item that applies it.
  core.Workdir().WriteFile("assets/config/effects.toml",
                           core.Workdir().ReadFile("assets/config/effects.toml") +
                               "\n[WordyStun]\neffectType = \"EntityStun\"\n"
                               "stunDuration = \"long\"\nvisualEffect = \"fx.stun\"\n"
                               "effectBone = \"head\"\n"
                               "\n[WordyLady]\neffectType = \"FatLady\"\ntriggerChance = 1\n"
                               "applyEffect = \"WordyStun\"\nvisualEffect = \"fx.lady\"\n"
                               "effectBone = \"root\"\n");
  // Done after the file is changed and before an owner is made, so that the factory's next use
  // finds the two new definitions.
  effectsystem::EffectFactory::Instance().ResetForTests();
  test::LogCapture log;
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("WordyLady", false, nullptr);
  // The item's own value is still given; only the value taken from the applied definition is
  // missing.
  EXPECT_FLOAT_EQ(Param(owner, "triggerChance"), 1.0f);
  EXPECT_FALSE(HasParam(owner, "stunDuration"));
  EXPECT_TRUE(log.Contains("invalid stun effect to generate property list"));
}

// The item waits for a hit on an enemy that already carries an effect, counts down 1 s and then
// stuns what is on screen. Three copies are held to show that they do not multiply the stun's
// stacks.
TEST_F(CombatItems, DoomWatchStunsEverythingOnScreenOnceAfterAMarkedHit) {
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Doom", false, nullptr);
  owner->AddEffect("Doom", false, nullptr);
  owner->AddEffect("Doom", false, nullptr);
  EXPECT_FLOAT_EQ(Param(owner, "radius"), 500.0f);
  EXPECT_FLOAT_EQ(Param(owner, "stunDuration"), 2.0f);
  GameObject* plain = Enemy(OnScreen({50.0f, 50.0f}));
  GameObject* marked = Enemy(OnScreen({200.0f, 50.0f}));
  GameObject* other = Enemy(OnScreen({350.0f, 50.0f}));
  GameObject* away = Enemy(OffScreen());
  // This slow is the mark: `plain` carries no effect, so the hit on it below must not arm the
  // item.
  Effects(marked)->AddEffect("slow", false, nullptr);
  EventRecorder<VisualFeedbackEvent> feedback(object);
  auto* doom = Effect<effectsystem::DoomWatch>(owner, "Doom");

  Hit(plain, 0.0f, false, 0);
  EXPECT_FALSE(doom->armed);
  Hit(marked, 0.0f, false, 3);  // any kind of hit counts
  EXPECT_TRUE(doom->armed);
  ASSERT_EQ(feedback.events.size(), 1u);
  EXPECT_EQ(feedback.events[0].effect, "fx.countdown");
  owner->Update(0.5f);
  // If this hit restarted the countdown, the stun would come 1.5 s after the first hit and the
  // check further down would find none.
  Hit(marked, 0.0f, false, 0);  // neither restarts nor doubles
  EXPECT_EQ(feedback.events.size(), 1u);
  core.Remove(marked);  // the first target's death changes nothing
  core.Frames(1);       // 1/60 s
  // 0.5 + 1/60 + 0.45 is about 0.967 s, just short of the second.
  owner->Update(0.45f);
  EXPECT_EQ(Effects(plain)->effects.FindEffect("stun"), nullptr);
  // About 1.017 s: the countdown ends here, though the enemy that started it is gone.
  owner->Update(0.05f);
  // `other` was neither hit nor marked; being on screen when the time is up is enough.
  for (GameObject* target : {plain, other}) {
    const auto* stun = Effects(target)->effects.FindEffect("stun");
    ASSERT_NE(stun, nullptr);
    EXPECT_EQ(stun->stacks, 1);
  }
  EXPECT_EQ(Effects(away)->effects.FindEffect("stun"), nullptr);
  ASSERT_EQ(feedback.events.size(), 2u);
  EXPECT_EQ(feedback.events[1].effect, "fx.doom");
  EXPECT_EQ(feedback.events[1].bone, "head");
  EXPECT_FALSE(doom->armed);
  // Moves only the owner's clock, so the enemies' own stuns do not run out meanwhile. A countdown
  // that started again by itself would show as a second stack.
  owner->Update(5.0f);
  EXPECT_EQ(Effects(plain)->effects.FindEffect("stun")->stacks, 1);
}

// --- attack add-ons ------------------------------------------------------------------

TEST_F(CombatItems, GentlemensCaneKnocksBackTheEnemiesInFront) {
  struct Row {
    const char* label;
    ObjectDirection facing;
    AABB box;
    float push;
    int hit;  // index of the enemy pushed; -1 none
  };
  // From the owner at (1000, 500) the box reaches 200 forward and 150 up. Facing left mirrors it
  // and turns the push around. Neutral searches to the right like Right but pushes with 0, so the
  // enemy still gets an event, without force.
  const Row rows[] = {
      {"right", ObjectDirection::Right, {{1000.0f, 500.0f}, {1200.0f, 650.0f}}, 40.0f, 1},
      {"left", ObjectDirection::Left, {{800.0f, 500.0f}, {1000.0f, 650.0f}}, -40.0f, 0},
      {"neutral", ObjectDirection::Neutral, {{1000.0f, 500.0f}, {1200.0f, 650.0f}}, 0.0f, 1},
  };
  // The first stands in the left box and the second in the right one; the third, 400 away, is
  // beyond the reach of both.
  GameObject* enemies[] = {Enemy({900.0f, 520.0f}), Enemy({1100.0f, 520.0f}),
                           Enemy({1400.0f, 520.0f})};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EffectSystemComponent* owner = MakeOwner(false, "<>", true, false, {1000.0f, 500.0f});
    owner->AddEffect("Cane", false, nullptr);
    auto* cane = Effect<effectsystem::GentlemensCane>(owner, "Cane");
    SetObjectDirectionEvent face;
    face.direction = row.facing;
    object->PostEvent(face);
    const AABB box = cane->SearchBox();
    EXPECT_EQ(box.min, row.box.min);
    EXPECT_EQ(box.max, row.box.max);
    // Held through pointers, so each recorder keeps its address while the vector grows.
    std::vector<std::unique_ptr<EventRecorder<ApplyKnockbackEvent>>> pushes;
    for (GameObject* enemy : enemies) {
      pushes.push_back(std::make_unique<EventRecorder<ApplyKnockbackEvent>>(enemy));
    }
    EventRecorder<VisualFeedbackEvent> feedback(object);
    object->PostEvent(WeaponTriggerRelease{});
    for (int i = 0; i < 3; ++i) {
      // Checked with ASSERT because the next lines read the first event, which must exist.
      ASSERT_EQ(pushes[i]->events.size(), i == row.hit ? 1u : 0u) << i;
      if (i == row.hit) {
        EXPECT_EQ(pushes[i]->events[0].knockback, glm::vec2(row.push, 0.0f));
      }
    }
    EXPECT_EQ(feedback.events.size(), 1u);
    // The owner leaves before the next row builds another at the same place; the enemies stay for
    // all three rows.
    core.Remove(object);
    core.Frames(1);
  }
  // The visual plays on a successful roll with nobody in front.
  EffectSystemComponent* owner = MakeOwner(false, "<>", true, false, {5000.0f, 500.0f});
  owner->AddEffect("Cane", false, nullptr);
  EventRecorder<VisualFeedbackEvent> feedback(object);
  object->PostEvent(WeaponTriggerRelease{});
  ASSERT_EQ(feedback.events.size(), 1u);
  EXPECT_FALSE(feedback.events[0].followBone);
}

TEST_F(CombatItems, IceCreamGunArmsEveryNthVolleyAndRefusesAModuloBelowOne) {
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("IceCream", false, nullptr);
  EXPECT_FLOAT_EQ(Param(owner, "triggerModulo"), 2.0f);
  GameObject* carrier = core.Spawn(
      "carrier",
      {{"@ApplyEffectComponent", {{"applyOnContact", "<>"}, {"applyOnDealDamage", "<>"}}}});
  EventRecorder<AddEffectToApplyEffectComponentEvent> armed(carrier);
  WeaponTriggerRelease volley;
  // The volley names what it fired; the item arms those objects, here a carrier whose effect list
  // can be read afterwards.
  volley.spawned = {carrier};
  const WeaponTriggerRelease empty;
  // With a modulo of 2 the second and fourth volleys arm. The empty release after each one must
  // not count, or with two steps to a round the pattern would be another.
  const std::size_t expected[] = {0, 1, 1, 2};
  for (std::size_t i = 0; i < 4; ++i) {
    object->PostEvent(volley);
    object->PostEvent(empty);  // counts nothing
    EXPECT_EQ(armed.events.size(), expected[i]) << "volley " << i + 1;
  }
  // Selector 1 names the carrier's damage list, so the slow reaches what the projectile damages
  // and not what it merely touches.
  EXPECT_EQ(armed.events[0].selector, 1);
  EXPECT_EQ(armed.events[0].name, "slow");
  EXPECT_TRUE(armed.events[0].refresh);
  // The list began empty and the same carrier was armed twice.
  EXPECT_EQ(carrier->GetComponent<ApplyEffectComponent>()->damageList.size(), 2u);

  // A modulo below 1 gives no sensible rhythm, so the item is refused when it is added and the
  // owner does not hold it.
  for (const char* modulo : {"0", "-2"}) {
    test::LogCapture log;
    EffectOverwriteData overwrite;
    overwrite.properties = {{{"triggerModulo", modulo}}};
    EffectSystemComponent* refusing = MakeOwner(false);
    refusing->AddEffect("IceCream", false, &overwrite);
    EXPECT_EQ(refusing->effects.FindEffect("IceCream"), nullptr) << modulo;
    EXPECT_TRUE(log.Contains("invalid triggerModulo"));
  }
}

// Adds what the items fired from bones or through weapons need: a skeleton and a weapon that
// records its shots. The weapon table, the creator and the shot list are shared with other tests,
// so the constructor sets them up and the destructor takes the table and the creator back.
class SkeletonItems : public CombatItems {
 protected:
  SkeletonItems() {
    core.Workdir().WriteFile("assets/config/weapons.toml", test::weapons::kWeaponsToml);
    // Reset after the file is written, so the weapons are taken from this table and not from an
    // earlier test's.
    GlobalWeapons::ResetForTests();
    WeaponFactory::creators["probe"] = test::weapons::WeaponBench::Probe;
    // The shot list outlives a single test; it is emptied so that the tests can compare its size
    // with plain numbers.
    test::weapons::ProbeWeapon::Shots().clear();
  }
  ~SkeletonItems() override {
    // A creator left behind would stay known to the tests that run later.
    WeaponFactory::creators.erase("probe");
    GlobalWeapons::ResetForTests();
  }
  // An owner with the weapons' skeleton and, with `armed`, a blaster holder.
  EffectSystemComponent* MakeSkeletonOwner(glm::vec2 at, bool armed) {
    // Without `armed` the owner has bones to fire from but no weapon.
    std::vector<test::ComponentSpec> front = {
        {"@SpineGraphicsComponent", test::fixtures::SpineGraphics(skeleton.Id())}};
    if (armed) {
      front.push_back(
          {"@SpineWeaponComponent", test::weapons::HolderProperties("blaster", 50, false)});
    }
    return MakeOwner(false, "<>", true, false, at, front);
  }
  // Built from `core`, which belongs to the base class and so exists before this member does.
  test::fixtures::SkeletonFixture skeleton{core, "skeleton.items", test::weapons::kSkeleton};
};

TEST_F(SkeletonItems, LaserMonocleFiresFromTheBoneAfterEnoughKillsAndCoolsDown) {
  EffectSystemComponent* owner = MakeSkeletonOwner({300.0f, 100.0f}, false);
  owner->AddEffect("Monocle", false, nullptr);
  owner->AddEffect("Monocle", false, nullptr);
  // Set after the item was added: the shown damage follows, 20 x 1.5 = 30.
  SetDamageMultiplier(1.5f);
  EXPECT_FLOAT_EQ(Param(owner, "damage"), 30.0f);
  Kill();
  Kill();
  EXPECT_TRUE(Of("Laser").empty());
  Kill();  // ready from the start: the third kill fires
  auto lasers = Of("Laser");
  ASSERT_EQ(lasers.size(), 1u);
  EXPECT_EQ(lasers[0].at, glm::vec2(440.0f, 150.0f));  // muzzle: (140, 50) on the skeleton
  const auto* ray = lasers[0].object->GetComponent<HitRayDamageComponent>();
  // The ray carries 20 without the multiplier, while its router gets the 1.5. Writing 30 into the
  // ray as well would multiply the damage twice.
  EXPECT_FLOAT_EQ(ray->minDamage, 20.0f);
  EXPECT_FLOAT_EQ(ray->maxDamage, 20.0f);
  // The owner is named as receiver, so the results of the laser's hits come back to it.
  EXPECT_EQ(ray->GetReceiver(), object);
  EXPECT_FLOAT_EQ(
      lasers[0].object->GetComponent<DamageRouterComponent>()->attackStats.Get().damageMultiplier,
      1.5f);

  // Kills while cooling down count; the first kill after it fires at once.
  EffectOverwriteData one;
  one.properties = {{{"triggerAmount", "1"}}};
  // Removed first, so that adding it builds a new item with no kills and no cooldown running
  // instead of a further copy of the old one.
  owner->effects.RemoveEffect("Monocle");
  owner->AddEffect("Monocle", false, &one);
  auto* monocle = Effect<effectsystem::LaserMonocle>(owner, "Monocle");
  // One kill is enough now, and a new item is ready at once: the second laser.
  Kill();
  EXPECT_EQ(Of("Laser").size(), 2u);
  owner->Update(1.0f);
  Kill();
  owner->Update(1.0f);  // exactly the cooldown: not yet
  // The clock stands at 2 s, exactly the cooldown, which has to be passed. This kill and the one
  // at 1 s are counted but fire nothing.
  Kill();
  EXPECT_EQ(Of("Laser").size(), 2u);
  EXPECT_EQ(monocle->kills, 2);
  owner->Update(0.01f);
  // At 2.01 s the third waiting kill fires, and it fires one laser, not one for each kill saved
  // up: the count goes back to 0.
  Kill();
  EXPECT_EQ(Of("Laser").size(), 3u);
  EXPECT_EQ(monocle->kills, 0);
}

// The laser starts at a bone, so an owner without a skeleton is refused when the item is added,
// with a message instead of a failing shot later.
TEST_F(CombatItems, LaserMonocleNeedsASkeleton) {
  test::LogCapture log;
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Monocle", false, nullptr);
  EXPECT_EQ(owner->effects.FindEffect("Monocle"), nullptr);
  EXPECT_TRUE(log.Contains("unable to create LaserMonocle, missing spinegraphics component"));
}

// --- damage and aura items -----------------------------------------------------------

TEST_F(CombatItems, IncineratorKillsOutrightOnlyWhatMayBeKilled) {
  struct Row {
    const char* label;
    bool stats;
    bool allowKill;
    bool dies;
  };
  // Death needs both: stats to die with and the permission to be killed. An object without stats
  // must pass through without harm to the item.
  const Row rows[] = {{"killable", true, true, true},
                      {"not killable", true, false, false},
                      {"without stats", false, false, false}};
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Incinerate", false, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    GameObject* target = row.stats ? Enemy({0.0f, 0.0f}, false, row.allowKill)
                                   : core.Spawn("thing", {}, {0.0f, 0.0f});
    // The ashes are asked of the target, while the kill is reported to the owner.
    EventRecorder<AddDeathEffect> deathEffects(target);
    EventRecorder<EntityKilled> kills(object);
    BulletDeltDamageTo hit;
    hit.target = target;
    object->PostEvent(hit);
    ASSERT_EQ(deathEffects.events.size(), row.dies ? 1u : 0u);
    if (row.dies) {
      EXPECT_EQ(deathEffects.events[0].entityType, "Ashes");
    }
    ASSERT_EQ(kills.events.size(), row.dies ? 1u : 0u);
    // The owner hears of this kill as of any other, so its items that count kills count it too.
    if (row.dies) {
      EXPECT_EQ(kills.events[0].killed, target);
    }
    if (row.stats) {
      EXPECT_EQ(target->GetComponent<EntityStatsComponent>()->dead, row.dies);
    }
    // Lets a frame pass before the next target is put in the same place.
    core.Frames(1);
  }
}

TEST_F(CombatItems, InvertedMagnetPulsesOnFrameBoundariesAtHostileThings) {
  EffectSystemComponent* owner = MakeOwner(false, "<>", true, true, {0.0f, 0.0f});
  owner->AddEffect("Magnet", false, nullptr);
  GameObject* enemy = Enemy({100.0f, 0.0f});
  // A body with the bullet role and no effect system: the item goes by the fixture, so a hostile
  // bullet is struck like an enemy.
  GameObject* bullet = Enemy({-150.0f, 0.0f}, false, true, "NPC_BULLET");
  // At 400 it lies out of range; its hit points must stay as they were.
  GameObject* far = Enemy({400.0f, 0.0f});
  const float hpBefore = enemy->GetComponent<EntityStatsComponent>()->hp;
  EventRecorder<RequestAttackEvent> requests(object);
  EventRecorder<VisualFeedbackEvent> feedback(object);
  SetDamageMultiplier(2.0f);
  // The shown value has the multiplier in it, 5 x 2 = 10, while the requests below ask for the
  // bare 5.
  EXPECT_FLOAT_EQ(Param(owner, "dmgPerTick"), 10.0f);

  // Frames of 0.2 s: pulses at clock 0.7, 1.3 and 1.9.
  const std::size_t pulses[] = {1, 1, 1, 2, 2, 2, 3};
  for (std::size_t frame = 0; frame < 7; ++frame) {
    owner->Update(0.2f);
    EXPECT_EQ(feedback.events.size(), pulses[frame]) << "frame " << frame;
  }
  // Three pulses at two targets.
  ASSERT_EQ(requests.events.size(), 6u);  // the enemy and the bullet, never the owner
  for (const RequestAttackEvent& request : requests.events) {
    EXPECT_TRUE(request.target == enemy || request.target == bullet);
    EXPECT_FLOAT_EQ(request.damage, 5.0f);
    // Kind 1 marks an aura hit, the kind that the Golden Marble passes over when results come
    // back.
    EXPECT_EQ(request.attackKind, 1);
    EXPECT_TRUE(request.flag);
  }
  // The router multiplied: 3 pulses of 5 x 2.
  EXPECT_FLOAT_EQ(enemy->GetComponent<EntityStatsComponent>()->hp, hpBefore - 30.0f);
  EXPECT_FLOAT_EQ(far->GetComponent<EntityStatsComponent>()->hp, hpBefore);
}

// The item listens for newly made objects and equips those of its types with touch damage in its
// owner's name. Two owners hold it here, to show that each item is taken out by its own removal.
TEST_F(CombatItems, OldMoneyEquipsNewObjectsOfItsTypesWhileItLives) {
  EffectSystemComponent* other = MakeOwner(false);
  other->AddEffect("Money", false, nullptr);
  GameObject* otherOwner = object;
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Money", false, nullptr);
  owner->AddEffect("Money", false, nullptr);
  SetDamageMultiplier(1.5f);
  // 10 x 1.5.
  EXPECT_FLOAT_EQ(Param(owner, "damage"), 15.0f);
  // The first owner's item goes first: the second still takes out its own.
  other->effects.RemoveEffect("Money");

  GameObject* crate = core.Create("Crate");
  ASSERT_NE(crate, nullptr);
  std::vector<TouchDamageComponent*> touches;
  // Goes through the components by hand because GetComponent gives one, and here the same kind is
  // expected twice.
  for (const auto& component : crate->GetComponents()) {
    if (auto* touch = dynamic_cast<TouchDamageComponent*>(component.get())) {
      touches.push_back(touch);
    }
  }
  ASSERT_EQ(touches.size(), 2u);  // listed twice, equipped twice
  EXPECT_FLOAT_EQ(touches[0]->minDamage, 15.0f);
  EXPECT_FLOAT_EQ(touches[0]->maxDamage, 15.0f);
  // Only the second owner still has the item, so the crate must report to it and not to the first.
  EXPECT_EQ(touches[0]->GetReceiver(), object);
  EXPECT_NE(touches[0]->GetReceiver(), otherOwner);
  EXPECT_EQ(crate->GetComponent<DamageRouterComponent>()->receiver.Get(), object);

  SetDamageMultiplier(1.0f);
  EXPECT_FLOAT_EQ(touches[0]->minDamage, 15.0f);  // equipped before keeps its value
  // Made after the multiplier fell back to 1, so it gets 10: the damage is worked out when an
  // object is equipped.
  GameObject* second = core.Create("Crate");
  EXPECT_FLOAT_EQ(second->GetComponent<TouchDamageComponent>()->minDamage, 10.0f);
  // Built like the crate, but its type is not on the item's list.
  EXPECT_EQ(core.Create("Barrel")->GetComponent<TouchDamageComponent>(), nullptr);

  // With the last item gone nothing listens any more, and a new crate stays bare.
  owner->effects.RemoveEffect("Money");
  EXPECT_EQ(core.Create("Crate")->GetComponent<TouchDamageComponent>(), nullptr);
}

TEST_F(CombatItems, OldMoneyLogsAComponentThatRefusesItsSettings) {
  test::LogCapture log;
  EffectOverwriteData overwrite;
  // The item's own hitFixtures is handed to the component as affectedFixtureIds, so the mistake is
  // noticed only when a crate is equipped, and the message names the component's property.
  overwrite.properties = {{{"hitFixtures", "NOT A LIST"}}};
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Money", false, &overwrite);
  EventRecorder<SetAttackResultReceiverObject> told(object);
  GameObject* crate = core.Create("Crate");
  ASSERT_NE(crate, nullptr);
  // The failure stops the equipping where it happens: the router added earlier stays, and the
  // crate itself is made all the same.
  EXPECT_NE(crate->GetComponent<DamageRouterComponent>(), nullptr);  // added before the failure
  EXPECT_EQ(crate->GetComponent<TouchDamageComponent>(), nullptr);
  // The failure and then the messages of its chain, without source places;
  // once for each time the type is listed (twice).
  const std::string failure = "unable to add 'TouchDamageComponent' to entity '" +
                              crate->GetName() + "', of type: 'Crate']";
  const std::string because =
      "<because> invalid property convertion [property: 'affectedFixtureIds', value: 'NOT A "
      "LIST']";
  // The whole list of errors is compared, so both the order and the absence of further errors are
  // checked.
  EXPECT_EQ(log.MessagesAtLevel(logging::kError),
            (std::vector<std::string>{failure, because, failure, because}));
}

// --- stat boosts ------------------------------------------------------------------------

TEST_F(CombatItems, GoldenMarbleClimbsWithPlainHitsAndFallsAtACriticalOne) {
  EffectSystemComponent* owner = MakeOwner(false);
  const float crit = Attack().Get().critChance;
  owner->AddEffect("Marble", false, nullptr);
  EventRecorder<VisualFeedbackEvent> feedback(object);
  struct Step {
    float critDamage;
    std::int32_t kind;
    float bonus;
    std::size_t visuals;
  };
  // Plain projectile hits add 0.05 up to three stacks, so the fourth leaves 0.15. A critical one
  // clears them and shows a visual. The NaN row finds no stacks left and still shows one, so a
  // damage that is not a number counts as critical, and the visual does not depend on having
  // something to lose.
  const Step steps[] = {
      {0.0f, 0, 0.05f, 0}, {0.0f, 1, 0.05f, 0},                       // an aura hit: ignored
      {5.0f, 1, 0.05f, 0},                                            // critical, still ignored
      {0.0f, 0, 0.10f, 0}, {0.0f, 0, 0.15f, 0}, {0.0f, 0, 0.15f, 0},  // at maxStacks
      {7.0f, 0, 0.0f, 1},  {NAN, 0, 0.0f, 2},   {0.0f, 0, 0.05f, 2}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    Hit(nullptr, steps[i].critDamage, false, steps[i].kind);
    // Compared with a tolerance because the bonus is built up from steps of 0.05.
    EXPECT_NEAR(Attack().Get().critChance, crit + steps[i].bonus, 1e-6f) << "step " << i;
    EXPECT_EQ(feedback.events.size(), steps[i].visuals) << "step " << i;
  }
  owner->AddEffect("Marble", false, nullptr);
  // The value for one stack with two copies, 2 x 0.05; how many stacks are collected does not
  // enter into it.
  EXPECT_FLOAT_EQ(Param(owner, "critChance"), 0.1f);
  owner->effects.RemoveEffect("Marble");
  // Removal also takes away what the collected stacks had added.
  EXPECT_FLOAT_EQ(Attack().Get().critChance, crit);
}

// The item's numbers as the checks show them: 0.25 attack speed for each copy, for 2 s after the
// last hit.
TEST_F(CombatItems, MoustacheExtensionHastensForAWhileAfterTheLastProjectileHit) {
  EffectSystemComponent* owner = MakeOwner(false);
  const float speed = Common().Get().attackSpeed;
  owner->AddEffect("Moustache", false, nullptr);
  EventRecorder<SetAnimationEvent> animations(object);
  auto* moustache = Effect<effectsystem::MoustacheExtension>(owner, "Moustache");
  // Without a target: the item needs to know only that a projectile did damage.
  const BulletDeltDamageTo hit;
  object->PostEvent(hit);
  EXPECT_FLOAT_EQ(Common().Get().attackSpeed, speed + 0.25f);
  owner->Update(1.5f);
  object->PostEvent(hit);
  // 3.4 s after the first hit but 1.9 s after the second, so the second hit must have restarted
  // the time.
  owner->Update(1.9f);
  EXPECT_TRUE(moustache->active);
  owner->AddEffect("Moustache", false, nullptr);  // a copy while active counts at once
  EXPECT_FLOAT_EQ(Common().Get().attackSpeed, speed + 0.5f);
  // 2.1 s since the last hit. The copy added in between raised the speed but did not lengthen the
  // time.
  owner->Update(0.2f);
  EXPECT_FALSE(moustache->active);
  EXPECT_FLOAT_EQ(Common().Get().attackSpeed, speed);
  // One animation on and one off: the second hit came while the item was active and played
  // nothing.
  ASSERT_EQ(animations.events.size(), 2u);
  EXPECT_EQ(animations.events[0].animation, "moustache_on");
  EXPECT_EQ(animations.events[1].animation, "moustache_off");
  EXPECT_EQ(animations.events[0].track, 9);
  EXPECT_FLOAT_EQ(animations.events[0].mix, -1.0f);

  object->PostEvent(hit);
  owner->effects.RemoveEffect("Moustache");  // no reset animation
  EXPECT_FLOAT_EQ(Common().Get().attackSpeed, speed);
  // The third is the start animation of the last hit; taking the item away adds none.
  EXPECT_EQ(animations.events.size(), 3u);
}

// --- coin counters ----------------------------------------------------------------------

TEST_F(CombatItems, ScrapDiggerCountsCoinsIntoStacksThatShrinkWithCopies) {
  struct Row {
    std::vector<std::pair<int, Currency>> pickups;  // amount, currency
    std::size_t feedbacks;
    int left;
  };
  constexpr Currency kCoins = Currency::Coins;
  // A stack takes 10 coins. 4 + 4 + 4 = 12 fills one and leaves 2; 25 fills two at once and leaves
  // 5. In the last row the 30 coins spent and the 5 circuits change nothing, so the 8 stay.
  const Row rows[] = {{{{4, kCoins}, {4, kCoins}, {4, kCoins}}, 1, 2},
                      {{{25, kCoins}}, 2, 5},
                      {{{8, kCoins}, {-30, kCoins}, {5, Currency::Circuits}}, 0, 8}};
  for (const Row& row : rows) {
    EffectSystemComponent* owner = MakeOwner(false);
    owner->AddEffect("Digger", false, nullptr);
    EventRecorder<VisualFeedbackEvent> feedback(object);
    for (const auto& [amount, currency] : row.pickups) Coins(amount, currency);
    EXPECT_EQ(feedback.events.size(), row.feedbacks);
    // What is left over is kept for the next pickup, not lost when a stack fills.
    EXPECT_EQ(Effect<effectsystem::ScrapDigger>(owner, "Digger")->coins.collected, row.left);
    if (!feedback.events.empty()) {
      EXPECT_EQ(feedback.events[0].effect, "fx.digger");
      EXPECT_FALSE(feedback.events[0].followBone);
    }
    object->RemoveComponent(owner);
  }
  struct Size {
    const char* base;
    int copies;
    float size;
  };
  // A small stack never shrinks to nothing.
  const Size sizes[] = {{"100", 2, 90.0f}, {"100", 3, 81.0f}, {"100", 7, 51.0f},
                        {"10", 7, 4.0f},   {"5", 6, 1.0f},    {"5", 9, 1.0f}};
  // The values fit a cut of a tenth for each further copy, rounded down each time: 100, 90, 81,
  // 72, 64, 57, 51 for seven copies. Rounding only at the end would give 53. From 5 the steps are
  // 4, 3, 2, 1 and then 0, which is held at 1.
  for (const Size& size : sizes) {
    EffectSystemComponent* owner = MakeOwner(false);
    EffectOverwriteData overwrite;
    overwrite.properties = {{{"stackSize", size.base}}};
    overwrite.stacks = size.copies;
    owner->AddEffect("Digger", false, &overwrite);
    EXPECT_FLOAT_EQ(Param(owner, "stackSize"), size.size) << size.base << " x" << size.copies;
    object->RemoveComponent(owner);
  }
  test::LogCapture log;
  EffectOverwriteData empty;
  // The smallest size allowed is 1; with 0 the item is refused and not held.
  empty.properties = {{{"stackSize", "0"}}};
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Digger", false, &empty);
  EXPECT_EQ(owner->effects.FindEffect("Digger"), nullptr);
  EXPECT_TRUE(log.Contains("invalid stackSize '0', it must be at least 1"));
}

TEST_F(CombatItems, ScavengerToolGrowsWithStacksAndCopies) {
  EffectSystemComponent* owner = MakeOwner(false);
  const statsystem::AttackStats before = Attack().Get();
  owner->AddEffect("Scavenger", false, nullptr);
  EventRecorder<VisualFeedbackEvent> feedback(object);
  // Three stacks of 10 coins, each with its visual; each adds 0.01 critical chance and 0.05 damage
  // multiplier.
  Coins(30);
  EXPECT_EQ(feedback.events.size(), 3u);
  EXPECT_NEAR(Attack().Get().critChance, before.critChance + 0.03f, 1e-6f);
  EXPECT_NEAR(Attack().Get().damageMultiplier, before.damageMultiplier + 0.15f, 1e-6f);
  // The second copy doubles the worth of the stacks already collected: 3 x 2 x 0.01 = 0.06 and 3 x
  // 2 x 0.05 = 0.3. No stack was filled, so no visual plays.
  owner->AddEffect("Scavenger", false, nullptr);
  EXPECT_EQ(feedback.events.size(), 3u);
  EXPECT_NEAR(Attack().Get().critChance, before.critChance + 0.06f, 1e-6f);
  EXPECT_NEAR(Attack().Get().damageMultiplier, before.damageMultiplier + 0.3f, 1e-6f);
  EXPECT_FLOAT_EQ(Param(owner, "stacks"), 3.0f);
  // What one stack gives with two copies; critChance is this times the three stacks.
  EXPECT_FLOAT_EQ(Param(owner, "baseCritChance"), 0.02f);
  EXPECT_FLOAT_EQ(Param(owner, "critChance"), 0.06f);
  EXPECT_FLOAT_EQ(Param(owner, "dmgMul"), 0.3f);
  owner->effects.RemoveEffect("Scavenger");
  EXPECT_FLOAT_EQ(Attack().Get().critChance, before.critChance);
  EXPECT_FLOAT_EQ(Attack().Get().damageMultiplier, before.damageMultiplier);
}

// --- weapon and kill items ---------------------------------------------------------------

TEST_F(CombatItems, OsterveldRifleThrowsScrapOutOfCriticalProjectileKills) {
  struct Row {
    const char* label;
    float critDamage;
    bool killed;
    std::int32_t kind;
    int copies;
    std::size_t thrown;
  };
  // The first three rows each lack one condition, being critical, being a kill or coming from a
  // projectile, and throw nothing. With all three met the item throws two pieces more than it has
  // copies.
  const Row rows[] = {{"not critical", 0.0f, true, 0, 1, 0},
                      {"not a kill", 4.0f, false, 0, 1, 0},
                      {"by contact", 4.0f, true, 3, 1, 0},
                      {"one copy", 4.0f, true, 0, 1, 3},
                      {"two copies", 4.0f, true, 0, 2, 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Both lists are emptied together, so that index i means the same scrap in each.
    spawned.clear();
    kicks.clear();
    EffectSystemComponent* owner = MakeOwner(false);
    for (int i = 0; i < row.copies; ++i) owner->AddEffect("Rifle", false, nullptr);
    EXPECT_FLOAT_EQ(Param(owner, "amount"), static_cast<float>(row.copies + 2));
    GameObject* victim = core.Spawn("victim", {}, {300.0f, 100.0f});
    EventRecorder<VisualFeedbackEvent> feedback(object);
    Hit(victim, row.critDamage, row.killed, row.kind);
    const auto scrap = Of("Scrap");
    ASSERT_EQ(scrap.size(), row.thrown);
    // One visual for the whole throw, however many pieces fly.
    EXPECT_EQ(feedback.events.size(), row.thrown > 0 ? 1u : 0u);
    for (std::size_t i = 0; i < scrap.size(); ++i) {
      // Drawing nothing, the victim throws from where it stands.
      EXPECT_EQ(scrap[i].at, glm::vec2(300.0f, 100.0f));
      ASSERT_EQ(kicks[i]->events.size(), 1u);
      const glm::vec2 kick = kicks[i]->events[0].kick;
      // The strength is fixed and only the direction is drawn: between 0.2 and pi - 0.2, so the
      // scrap flies upwards and not flat to a side. The small margin at the lower end allows for
      // the rounding in atan2.
      EXPECT_NEAR(std::hypot(kick.x, kick.y), 5.0f, 1e-4f);
      const float angle = std::atan2(kick.y, kick.x);
      EXPECT_GE(angle, 0.2f - 1e-5f);
      EXPECT_LT(angle, 3.1415927f - 0.2f);
      EXPECT_TRUE(kicks[i]->events[0].resetVelocity);
    }
    object->RemoveComponent(owner);
  }
}

TEST_F(SkeletonItems, ScrapCloverPinFollowsShotsWithFreeUnannouncedOnes) {
  EffectSystemComponent* owner = MakeSkeletonOwner({200.0f, 100.0f}, true);
  // Four copies bring the chance to 1, so that each regular shot is followed by an extra one and
  // the steps below can be counted.
  for (int i = 0; i < 4; ++i) owner->AddEffect("Clover", false, nullptr);
  EXPECT_FLOAT_EQ(Param(owner, "triggerChance"), 1.0f);
  auto& holder = *object->GetComponent<SpineWeaponComponent>();
  ASSERT_NE(holder.GetCurrentWeapon(), nullptr);
  // Noted before the shots, to show later that the extra ones cost nothing.
  const int ammo = holder.GetCurrentWeapon()->GetAmmo();
  EventRecorder<WeaponTriggerRelease> releases(object);
  EventRecorder<VisualFeedbackEvent> feedback(object);
  auto& shots = test::weapons::ProbeWeapon::Shots();

  object->PostEvent(WeaponTriggerRelease{});  // a regular shot at 0
  owner->Update(0.0625f);
  object->PostEvent(WeaponTriggerRelease{});  // and one at 0.0625
  // Drops the two releases the test posted itself, so any event recorded from here on would come
  // from an extra shot.
  releases.events.clear();
  struct Step {
    float dt;
    std::size_t shots;
  };
  // Due at 0.25 and 0.3125, each in the update that reaches it.
  const Step steps[] = {{0.125f, 0}, {0.0625f, 1}, {0.03125f, 1}, {0.03125f, 2}};
  for (const Step& step : steps) {
    owner->Update(step.dt);
    EXPECT_EQ(shots.size(), step.shots);
  }
  EXPECT_EQ(feedback.events.size(), 2u);
  // At a chance of 1, an announced extra shot would call for another one, without end.
  EXPECT_TRUE(releases.events.empty());  // extra shots start no others
  EXPECT_EQ(holder.GetCurrentWeapon()->GetAmmo(), ammo);
  EXPECT_EQ(Of("Shot").size(), 2u);

  object->PostEvent(WeaponTriggerRelease{});
  object->PostEvent(WeaponTriggerRelease{});
  // Both waiting shots fall due within this one long update, and both are fired.
  owner->Update(1.0f);
  EXPECT_EQ(shots.size(), 4u);

  // A holder taken away while a shot waits: the shot is dropped, nothing is
  // read through the holder that went.
  object->PostEvent(WeaponTriggerRelease{});
  object->RemoveComponent(&holder);
  owner->Update(1.0f);
  EXPECT_EQ(shots.size(), 4u);
  // Four visuals for four shots fired; the dropped one shows none either.
  EXPECT_EQ(feedback.events.size(), 4u);
}

TEST_F(CombatItems, ScrapCloverPinLeavesAnOwnerWithoutWeapons) {
  test::LogCapture log;
  EffectSystemComponent* owner = MakeOwner(false);
  // Held beside the refused item, to show that the refusal leaves the owner's other effects alone.
  owner->AddEffect("Gun", false, nullptr);
  owner->AddEffect("Clover", false, nullptr);
  EXPECT_EQ(owner->effects.FindEffect("Clover"), nullptr);
  EXPECT_EQ(Held(*owner), test::Log{"Gunx1"});
  EXPECT_TRUE(log.Contains("ScrapCloverPin only works with 'SpineWeaponComponent'"));
  // A frame after the refusal, with the gun still held, must run through.
  owner->Update(1.0f);
}

TEST_F(CombatItems, ToxicTobaccoLeavesACloudAtEachHigherComboLevel) {
  EffectSystemComponent* owner = MakeOwner(false, "<>", true, false, {120.0f, 40.0f});
  SetDamageMultiplier(1.5f);
  owner->AddEffect("Tobacco", false, nullptr);
  // 4 x 1.5, worked out with the multiplier that was set before the item came.
  EXPECT_FLOAT_EQ(Param(owner, "damage"), 6.0f);
  auto* tobacco = Effect<effectsystem::ToxicTobacco>(owner, "Tobacco");
  // The overrides are property texts for the spawned entity, so the numbers appear with six
  // decimals and are compared as strings.
  EXPECT_EQ(tobacco->cloudOverrides["@TouchDamageComponent"]["minDamage"], "6.000000");
  EXPECT_EQ(tobacco->cloudOverrides["@TouchDamageComponent"]["dotDelay"], "0.500000");
  EXPECT_EQ(tobacco->cloudOverrides["@RemoveOnConditionComponent"]["time"], "5.000000");

  ComboMultiplierChangedEvent level;
  // Level 0 is announced as well, when a combo ends, and must not leave a cloud.
  level.level = 0;  // the combo ran out
  object->PostEvent(level);
  EXPECT_TRUE(Of("Cloud").empty());
  level.level = 1;
  object->PostEvent(level);
  auto clouds = Of("Cloud");
  ASSERT_EQ(clouds.size(), 1u);
  EXPECT_EQ(clouds[0].at, glm::vec2(120.0f, 40.0f));
  const auto* touch = clouds[0].object->GetComponent<TouchDamageComponent>();
  EXPECT_FLOAT_EQ(touch->minDamage, 6.0f);
  EXPECT_FLOAT_EQ(touch->dotDelay, 0.5f);
  // The cloud's hits are reported to the owner, as if it had struck itself.
  EXPECT_EQ(touch->GetReceiver(), object);

  // A new multiplier shows at once; clouds take it with the next copy.
  SetDamageMultiplier(2.0f);
  EXPECT_FLOAT_EQ(Param(owner, "damage"), 8.0f);
  level.level = 2;
  object->PostEvent(level);
  // The overrides still hold the 6 worked out earlier, although the shown damage is already 8.
  EXPECT_FLOAT_EQ(Of("Cloud")[1].object->GetComponent<TouchDamageComponent>()->minDamage, 6.0f);
  owner->AddEffect("Tobacco", false, nullptr);
  // A new copy writes the overrides again with the present values: 4 x 2 copies x 2.0 = 16.
  EXPECT_EQ(tobacco->cloudOverrides["@TouchDamageComponent"]["maxDamage"], "16.000000");
}

// The combo's level changes make the tobacco's clouds through the real events.
TEST_F(CombatItems, TheComboDrivesTheTobacco) {
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Combo", false, nullptr);
  owner->AddEffect("Tobacco", false, nullptr);
  // The combo reaches level 1 at the fifth kill and level 2 at the fifteenth; each rise leaves one
  // cloud.
  for (int i = 0; i < 15; ++i) Kill();
  EXPECT_EQ(Of("Cloud").size(), 2u);
  owner->Update(4.0f);  // timed out: level 0 spawns nothing
  EXPECT_EQ(Of("Cloud").size(), 2u);
}

// Each shipped definition on a robot with the shipped skeleton, once with one
// copy and once with two, through a short fight: it builds, takes its copies
// and runs without a warning.
TEST_F(SkeletonItems, EveryShippedDefinitionBuildsAndRunsWithOneAndTwoCopies) {
  // The shipped table takes the place of the test's own; the factory is reset after the copy so
  // that it reads this one.
  core.Workdir().CopyFromSource("assets/config/effects.toml");
  core.Workdir().CopyFromSource("assets/textures/atlantes");
  core.LoadAtlas("fx_atlas", "assets/textures/atlantes/effects.atlas");
  auto& factory = effectsystem::EffectFactory::Instance();
  factory.ResetForTests();
  // The entities that the shipped items spawn or name, in addition to those of kEntities.
  core.LoadDefinitions(
      test::ReadWholeFile(test::SourceDir() / "assets/config/entity/combat/damage.vscm") +
      test::ReadWholeFile(test::SourceDir() / "assets/config/entity/effects/items.vscm"));
  test::ShippedSkeletons shipped(core, {"robot", "enemyfx"});
  std::vector<std::string> items;
  for (const auto& [name, definition] : factory.Definitions()) items.push_back(name);
  // Guards the loops below: with an empty or half-read table they would pass having tried too
  // little.
  EXPECT_GE(items.size(), 28u);
  // Opened once the files are loaded, so the check at the end judges the items' building and
  // running.
  test::LogCapture log;
  for (const int copies : {1, 2}) {
    for (const std::string& item : items) {
      SCOPED_TRACE(item + " x" + std::to_string(copies));
      EffectSystemComponent* owner =
          MakeOwner(false, "<ComboEffect>", true, true, {0.0f, 200.0f},
                    {{"@SpineGraphicsComponent", test::fixtures::SpineGraphics("robot")},
                     {"@SpineWeaponComponent",
                      test::weapons::HolderProperties(
                          "blaster", 50, false,
                          {{"muzzleBone", "muzzle"}, {"ejectionPortBone", "ejection_port"}})}});
      for (int i = 0; i < copies; ++i) owner->AddEffect(item, false, nullptr);
      const effectsystem::EffectBase* effect = owner->effects.FindEffect(item);
      ASSERT_NE(effect, nullptr);
      // The combo is one of its kind: more copies change nothing.
      if (item != "ComboEffect") {
        EXPECT_EQ(effect->stacks, copies);
      }
      GameObject* enemy = Enemy(OnScreen({300.0f, 50.0f}));
      // An item may kill the enemy on the way (it is then gone at the next
      // change of the object list): it is named only while it lives.
      const SafeGameObjectPtr watched(enemy);
      Effects(enemy)->AddEffect("slow", false, nullptr);

      BeginContactEvent touch;
      touch.otherObject = ContactObject(enemy);
      touch.otherFixture = FixtureID::NPC;
      object->PostEvent(touch);
      BulletDeltDamageTo bullet;
      bullet.target = enemy;
      object->PostEvent(bullet);
      Hit(enemy, 0.0f, false, 0);
      Hit(enemy, 5.0f, true, 0);
      WeaponTriggerRelease release;
      // Names a real object as the projectile fired, for the items that arm what a volley spawned.
      release.spawned = {core.Create("Shot")};
      object->PostEvent(release);
      // Asks the pointer anew for each kill, since the enemy may be gone by then; Kill takes null
      // as well.
      for (int i = 0; i < 16; ++i) Kill(watched.Get());
      Coins(250);
      // Two seconds at 1/60 s a frame, time for delayed shots, countdowns and timeouts to run.
      core.Frames(120);
      core.Remove(object);
      // The owner goes without question, the enemy only if it is still there.
      if (watched) core.Remove(watched.Get());
      core.Frames(2);
    }
  }
  // Checked once after the last item; the message printed tells which warning was written.
  for (const auto& record : log.Records()) {
    EXPECT_LT(record.level, logging::kWarn) << record.message;
  }
  // The shipped definitions must not stay in the shared factory for the tests that follow.
  factory.ResetForTests();
}

}  // namespace combatitems_test
}  // namespace vantorq
