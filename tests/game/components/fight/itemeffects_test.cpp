// The item effects on an owner in the headless game. The objects they spawn
// come from small entity definitions; landings and shock waves use the real
// physics world.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/log/log.h"
#include "config/configloader.h"
#include "effectowner.h"
#include "game/components/fight/damagecomponents.h"
#include "game/components/fight/touchdamagecomponent.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/effects/effectobjects.h"
#include "game/effects/goldencloverdice.h"
#include "game/effects/hydraulicpipe.h"
#include "game/effects/judgmentday.h"
#include "game/effects/membershipcard.h"
#include "game/events/feedbackevents.h"
#include "game/events/physicsevents.h"
#include "game/events/pickupevents.h"
#include "game/events/spineevents.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "game/mechanics/progress/progress.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"
#include "physics/physicsworld.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq {
namespace {

using effectsystem::GoldenCloverDice;
using effectsystem::JudgmentDay;
using effectsystem::SkullAndBonesMembershipCard;

// Puts item effects on an owner with AddEffect, drives them with events and Update calls, and
// reads the objects they spawned, the feedback they sent and the stats they changed. The
// definitions here hold just the components that the effects fill in or the tests read; two later
// tests load the shipped files instead. Spawned objects gather in a list shared by the whole test,
// so loops that count them clear it for each row. Progress changes travel through the global event
// queue and need a dispatch before they show.
const char* const kEntities = R"(
[Blast] (updateGroup=Always)
@DamageRouterComponent
@ExplodeDamageComponent

[Aura] (updateGroup=Always)
@PhysicsBodyComponent
    type = CircleBody
    asSensor = true
    bodyType = b2_kinematicBody
    updateFromGameTransform = true
@PhysicsContactHandler
@DamageRouterComponent
@TouchDamageComponent

[Boom] (updateGroup=Always)
@DamageRouterComponent
@ExplodeDamageComponent

[Coin] (updateGroup=Always)
@PhysicsBodyComponent
    bodyType = b2_dynamicBody
    fixedRotation = false
    fixture = BULLET_SHELL
    collisionLayer = Shells
@DamageRouterComponent

[Drawn] (updateGroup=Always)
@TestComponent

[Undrawn] (updateGroup=Always)
@DamageRouterComponent
)";

using test::Spawned;

// Hands the definitions above to the base class, so that the effects can spawn Blast, Aura, Boom
// and Coin by name.
class ItemEffects : public test::ItemOwner {
 protected:
  ItemEffects() : ItemOwner(kEntities) {}
};

TEST_F(ItemEffects, JudgmentDayBlastsAtItsRateAndEndsItsAura) {
  struct Row {
    std::string label;
    int stacks;
    std::optional<std::string> duration;  // in place of the definition's 3 s
    float damage;                         // of each hit of the aura
    float seconds;
    int repeats;  // blasts after the first; the aura lasts repeats x 0.5 s
  };
  // The first blast comes at once, so the repeats are the duration over 0.5 s, less one: 3 s gives
  // 5 and 5 s gives 9. Half a second would give 0 and is raised to 1. Two more stacks add 2 s and
  // 10 damage.
  const Row rows[] = {
      {"one stack", 1, std::nullopt, 10.0f, 3.0f, 5},
      {"three stacks", 3, std::nullopt, 20.0f, 5.0f, 9},
      // Shorter than two blasts: one repetition still ends the judgment.
      {"half a second", 1, "0.5", 10.0f, 0.5f, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    spawned.clear();
    EffectSystemComponent* victimEffects = MakeOwner(false);
    victimEffects->AddEffect("stun", false, nullptr);
    // MakeOwner points object at what it built last, so the victim has to be kept before the owner
    // is made.
    GameObject* stunned = object;
    GameObject* unstunned = core.Spawn("bystander", {});
    EffectSystemComponent* owner = MakeOwner(false, "<>", true, false, {100.0f, 0.0f});
    GameObject* self = object;
    EffectOverwriteData overwrite;
    if (row.duration) overwrite.properties = {{{"duration", *row.duration}}};
    // The first stack carries the overwritten duration. The further ones are added plain and only
    // raise the stack count.
    owner->AddEffect("Judgment", false, &overwrite);
    for (int i = 1; i < row.stacks; ++i) owner->AddEffect("Judgment", false, nullptr);
    auto* judgment = Effect<JudgmentDay>(owner, "Judgment");
    ASSERT_NE(judgment, nullptr);
    EXPECT_FLOAT_EQ(Param(owner, "duration"), row.seconds);
    SetDamageMultiplier(1.5f);
    // The displayed parameter includes the owner's multiplier: 10 x 1.5 is 15. The aura checked
    // below still carries the plain 10.
    EXPECT_FLOAT_EQ(Param(owner, "damage"), row.damage * 1.5f);

    test::EventRecorder<VisualFeedbackEvent> feedback(self);
    EntityKilled kill;
    kill.killed = unstunned;
    self->PostEvent(kill);
    // The killed object has no stun on it, so the kill must not start a judgment.
    EXPECT_TRUE(spawned.empty());
    kill.killed = stunned;
    self->PostEvent(kill);
    self->PostEvent(kill);  // a second kill in the same frame starts nothing
    ASSERT_EQ(Of("Aura").size(), 1u);
    ASSERT_EQ(Of("Blast").size(), 1u);
    EXPECT_EQ(feedback.events.size(), 1u);
    const Spawned aura = Of("Aura")[0];
    // 50 px above the owner's position of (100, 0).
    EXPECT_EQ(aura.at, glm::vec2(100.0f, 50.0f));
    // The owner is the receiver, so what the aura does is reported to it and not to the aura.
    EXPECT_EQ(aura.object->GetComponent<DamageRouterComponent>()->receiver.Get(), self);
    const b2Fixture* reach =
        aura.object->GetComponent<PhysicsBodyComponent>()->body->GetFixtureList();
    // The physics world measures in metres at 64 px each, so a reach of 96 px is a radius of 1.5.
    EXPECT_FLOAT_EQ(reach->GetShape()->m_radius, 96.0f / 64.0f);
    const auto* touch = aura.object->GetComponent<TouchDamageComponent>();
    // Equal bounds leave nothing to the draw: each hit of the aura does the same damage.
    EXPECT_FLOAT_EQ(touch->minDamage, row.damage);
    EXPECT_FLOAT_EQ(touch->maxDamage, row.damage);
    const auto* blast = Of("Blast")[0].object->GetComponent<ExplodeDamageComponent>();
    EXPECT_FLOAT_EQ(blast->knockBack, 4.0f);
    EXPECT_FLOAT_EQ(blast->aoeRadius, 120.0f);
    EXPECT_EQ(blast->GetReceiver(), self);

    // The owner moves: the aura goes with it, later blasts start where it is.
    self->GetTransform()->SetPosition({300.0f, 0.0f});
    // Holds without an Update in between, because the aura's transform hangs on the owner's.
    EXPECT_EQ(aura.object->GetTransform()->GetWorldPosition(), glm::vec2(300.0f, 50.0f));
    const int quarters = row.repeats * 2;
    // Quarter seconds are exact in binary, so the sum meets the 0.5 s marks without rounding. The
    // loop stops one step short of the end: for 5 repeats it runs 9 steps, 2.25 s, which gives the
    // first blast and 4 repeats.
    for (int i = 1; i < quarters; ++i) owner->Update(0.25f);
    EXPECT_EQ(static_cast<int>(Of("Blast").size()), row.repeats);
    EXPECT_TRUE(judgment->active);
    // The last quarter brings both the final blast and the end of the judgment.
    owner->Update(0.25f);
    const auto blasts = Of("Blast");
    ASSERT_EQ(static_cast<int>(blasts.size()), row.repeats + 1);
    EXPECT_EQ(blasts.back().at, glm::vec2(300.0f, 50.0f));
    EXPECT_FALSE(judgment->active);
    ASSERT_TRUE(aura.object->IsShuttingDown());
    // Off the owner, where it was.
    EXPECT_EQ(aura.object->GetTransform()->GetParent(), nullptr);
    EXPECT_EQ(aura.object->GetTransform()->GetWorldPosition(), glm::vec2(300.0f, 50.0f));
    // Shutting down takes frames to finish; after them the effect's reference to the aura must
    // read as null.
    core.Frames(2);
    EXPECT_EQ(judgment->aura.Get(), nullptr);

    // Over, so the next stunned kill starts another. The owner going during
    // it takes that aura along: it must not keep the owner's freed transform.
    self->PostEvent(kill);
    ASSERT_EQ(Of("Aura").size(), 2u);
    // A raw pointer would dangle once the aura is gone. This one turns null, which is what the
    // last check relies on.
    SafeGameObjectPtr second(Of("Aura")[1].object);
    core.Remove(stunned);
    core.Remove(unstunned);
    // The judgment is still running here, with its aura attached to the owner's transform.
    core.Remove(self);
    core.Frames(2);
    EXPECT_EQ(second.Get(), nullptr);
  }
}

TEST_F(ItemEffects, JudgmentDayRefusesARateThatNeverBlastsAgain) {
  // Has to exist before AddEffect, because the refusal is logged while the effect is being added.
  test::LogCapture log;
  EffectSystemComponent* owner = MakeOwner(false);
  EffectOverwriteData overwrite;
  overwrite.properties = {{{"knockbackTickRate", "0"}}};
  owner->AddEffect("Judgment", false, &overwrite);
  // A refused effect is not kept, and nothing is thrown: the owner simply lacks it.
  EXPECT_EQ(owner->effects.FindEffect("Judgment"), nullptr);
  EXPECT_TRUE(log.Contains("invalid knockbackTickRate '0', it must be above 0"));
}

// The repetitions are held between one and a million: a huge duration, or
// one that is not a number, must not reach an int unbounded (undefined).
TEST_F(ItemEffects, JudgmentDayHoldsItsRepetitionsToTheirBounds) {
  struct Row {
    float duration;
    float interval;
    int repetitions;
  };
  // Duration over interval, less one, then held to the bounds: 3 / 0.5 - 1 is 5, 0 gives -1 and is
  // raised to 1, and 1e12 gives about 2e12 and is cut to a million. NaN ends at the lower bound.
  const Row rows[] = {
      {3.0f, 0.5f, 5},  {5.0f, 0.5f, 9},          {0.5f, 0.5f, 1},           {0.0f, 0.5f, 1},
      {-4.0f, 0.5f, 1}, {1.0e12f, 0.5f, 1000000}, {INFINITY, 0.5f, 1000000}, {NAN, 0.5f, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(JudgmentDay::BlastRepetitions(row.duration, row.interval), row.repetitions)
        << row.duration;
  }

  // A judgment of 1e12 seconds starts like any other and keeps blasting.
  EffectSystemComponent* victimEffects = MakeOwner(false);
  victimEffects->AddEffect("stun", false, nullptr);
  GameObject* stunned = object;
  EffectSystemComponent* owner = MakeOwner(false, "<>", true, false, {100.0f, 0.0f});
  EffectOverwriteData overwrite;
  overwrite.properties = {{{"duration", "1e12"}}};
  owner->AddEffect("Judgment", false, &overwrite);
  auto* judgment = Effect<JudgmentDay>(owner, "Judgment");
  ASSERT_NE(judgment, nullptr);
  EntityKilled kill;
  kill.killed = stunned;
  object->PostEvent(kill);
  EXPECT_TRUE(judgment->active);
  // One timer entry that repeats. Queueing the blasts ahead would put a million entries here.
  EXPECT_EQ(judgment->timer.PendingCount(), 1u);
  // Each step is one whole interval, so four steps add 4 blasts to the first.
  for (int i = 0; i < 4; ++i) owner->Update(0.5f);
  EXPECT_EQ(Of("Blast").size(), 5u);
  EXPECT_TRUE(judgment->active);
}

TEST_F(ItemEffects, MembershipCardThresholdsCountsAndDamageFollowTheStacks) {
  struct Row {
    int stacks;
    int threshold;
    int explosions;
    float minDamage;
    float maxDamage;
  };
  // Each card after the first takes 10 off the threshold and adds one explosion, 10 minimum and 15
  // maximum damage. Three cards: 100 - 20 = 80 coins, 5 explosions, 20 + 20 = 40 to 30 + 30 = 60
  // damage. At seven the rounded product is cut to a whole 39.
  const Row rows[] = {
      {1, 100, 3, 20.0f, 30.0f},
      {3, 80, 5, 40.0f, 60.0f},
      {7, 39, 9, 80.0f, 120.0f},  // 0.4 x 100 is 39.999996 in single precision
      // From eleven cards on the threshold is 0 or below: every coin
      // pickup sets off a row.
      {11, 0, 13, 120.0f, 180.0f},
      {12, -10, 14, 130.0f, 195.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stacks);
    spawned.clear();
    EffectSystemComponent* owner = MakeOwner(false, "<>", true, false, {40.0f, 0.0f});
    for (int i = 0; i < row.stacks; ++i) owner->AddEffect("Card", false, nullptr);
    auto* card = Effect<SkullAndBonesMembershipCard>(owner, "Card");
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetName(), "BonesAndSkullsMembershipCard");
    EXPECT_FLOAT_EQ(Param(owner, "scrapCollectThreshold"), static_cast<float>(row.threshold));
    SetDamageMultiplier(2.0f);
    // The multiplier shows in the parameter but not in the spawned explosion, whose damage is
    // compared with the plain row values further down.
    EXPECT_FLOAT_EQ(Param(owner, "minDamage"), row.minDamage * 2.0f);

    // One coin short must not set off a row. Thresholds of 0 and below have no such step, since
    // the first coin already triggers.
    if (row.threshold > 1) {
      Coins(row.threshold - 1);
      EXPECT_FALSE(card->active);
    }
    Coins(1);
    EXPECT_TRUE(card->active);
    // The coins are spent at the trigger, not when the row ends.
    EXPECT_EQ(card->savedMoney, 0);
    // One update more than there are explosions, so that a surplus one would be counted.
    for (int i = 0; i <= row.explosions; ++i) owner->Update(0.25f);
    const auto booms = Of("Boom");
    ASSERT_EQ(static_cast<int>(booms.size()), row.explosions);
    EXPECT_FALSE(card->active);
    const auto* damage = booms.back().object->GetComponent<ExplodeDamageComponent>();
    EXPECT_FLOAT_EQ(damage->minDamage, row.minDamage);
    EXPECT_FLOAT_EQ(damage->maxDamage, row.maxDamage);
    EXPECT_EQ(damage->GetReceiver(), object);
    // Takes this row's cards off their object before the next row builds an owner of its own.
    object->RemoveComponent(owner);
  }
}

TEST_F(ItemEffects, MembershipCardMarchesAwayInTheDirectionFacedAtTheTrigger) {
  EffectSystemComponent* owner = MakeOwner(false, "<>", true, false, {40.0f, 10.0f});
  owner->AddEffect("Card", false, nullptr);
  auto* card = Effect<SkullAndBonesMembershipCard>(owner, "Card");
  ASSERT_NE(card, nullptr);
  test::EventRecorder<VisualFeedbackEvent> feedback(object);
  SetObjectDirectionEvent face;
  face.direction = ObjectDirection::Left;
  object->PostEvent(face);
  face.direction = ObjectDirection::Neutral;  // keeps the last facing
  object->PostEvent(face);
  // Two pickups add up to the threshold of 100; neither reaches it alone.
  Coins(60);
  Coins(40);
  // The feedback comes once, at the trigger, before anything has exploded.
  EXPECT_EQ(feedback.events.size(), 1u);
  face.direction = ObjectDirection::Right;  // turning later changes nothing
  object->PostEvent(face);

  struct Step {
    float dt;
    std::size_t booms;
  };
  // The first after one offset, then one per offset.
  const Step steps[] = {{0.125f, 0}, {0.125f, 1}, {0.25f, 2}, {0.25f, 3}, {0.25f, 3}};
  // The offset is 0.25 s. The first two steps are half of it each, to show that nothing explodes
  // before a whole one has passed. The last step shows that the row stops at three.
  for (const Step& step : steps) {
    owner->Update(step.dt);
    EXPECT_EQ(Of("Boom").size(), step.booms);
    if (step.booms == 2) {
      Coins(100);  // reached during the row: spent without a second one
      EXPECT_EQ(card->savedMoney, 0);
    }
  }
  const auto booms = Of("Boom");
  ASSERT_EQ(booms.size(), 3u);
  // The first explosion is at the owner's position, and each later one is 80 px further left: 40,
  // -40, -120. The turn to the right after the trigger must not show here.
  EXPECT_EQ(booms[0].at, glm::vec2(40.0f, 10.0f));
  EXPECT_EQ(booms[1].at, glm::vec2(-40.0f, 10.0f));
  EXPECT_EQ(booms[2].at, glm::vec2(-120.0f, 10.0f));
  // Still one: the 100 coins picked up during the row brought no feedback either.
  EXPECT_EQ(feedback.events.size(), 1u);
  EXPECT_FALSE(card->active);
  Coins(60);
  // With the row over, coins are saved again and counted from 0.
  EXPECT_EQ(card->savedMoney, 60);
}

TEST_F(ItemEffects, GoldenCloverDiceThrowsOnlyOutOfCriticalKills) {
  struct Row {
    std::string label;
    std::string target;
    float critDamage;
    bool killed;
    bool throws;
  };
  const Row rows[] = {
      {"critical, not a kill", "Drawn", 5.0f, false, false},
      {"a kill, not critical", "Drawn", 0.0f, true, false},
      {"a critical kill", "Drawn", 5.0f, true, true},
      // Thrown from where the target stands, not from the world's origin.
      {"a target that draws nothing", "Undrawn", 5.0f, true, true},
  };
  // One owner serves all rows. Targets come from the factory and leave object pointing at this
  // owner, which receives each attack result.
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Dice", false, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EntityCreationData data;
    data.core = &core;
    data.type = row.target;
    data.position = {300.0f, 100.0f};
    data.drawLayer = rendering::DrawLayer::Effects;
    GameObject* target = core.GetEntityFactory().CreateAndAddGameObject(data);
    ASSERT_NE(target, nullptr);
    // Cleared after the target exists, so that the count below holds only what the attack result
    // causes.
    spawned.clear();
    AttackResultMessage result;
    result.target = target;
    result.parts.critDamage = row.critDamage;
    result.killed = row.killed;
    object->PostEvent(result);
    const auto coins = Of("Coin");
    ASSERT_EQ(coins.size(), row.throws ? 1u : 0u);
    // Without a coin there is nothing more to look at.
    if (!row.throws) continue;
    EXPECT_EQ(coins[0].at, glm::vec2(300.0f, 100.0f));
    GameObject* coin = coins[0].object;
    // The coin's hits count for the owner of the dice, not for the coin.
    EXPECT_EQ(coin->GetComponent<DamageRouterComponent>()->receiver.Get(), object);
    const b2Body* body = coin->GetComponent<PhysicsBodyComponent>()->body;
    // Upwards, at most 20 degrees off the vertical; one to five turns a second.
    const b2Vec2 velocity = body->GetLinearVelocity();
    EXPECT_GT(velocity.y, 0.0f);
    // The sideways part being smaller than the upward one means less than 45 degrees off the
    // vertical, a wider bound than the throw's own, so it holds for any draw.
    EXPECT_LT(std::fabs(velocity.x), velocity.y);
    // Radians per second over two pi gives turns per second. The size is taken because the coin
    // may spin either way.
    const float turns = std::fabs(body->GetAngularVelocity()) / 6.2831853f;
    EXPECT_GE(turns, 1.0f - 1e-5f);
    EXPECT_LE(turns, 5.0f + 1e-5f);
  }
}

TEST_F(ItemEffects, GoldenCloverDiceBonusesGrowWithStacksAndLeaveWithTheItem) {
  EffectSystemComponent* owner = MakeOwner(false);
  auto& attack = object->GetComponent<DamageRouterComponent>()->attackStats;
  // This record is static and outlives the test's objects, so a bonus left in it would reach later
  // tests.
  auto& global = statsystem::GlobalModifiers::commonStats;
  // The bonuses are measured from the values found here, so the test does not depend on what the
  // defaults are.
  const float crit = attack.Get().critChance;
  const float luck = global.Get().lootLuck;
  for (int stacks = 1; stacks <= 2; ++stacks) {
    owner->AddEffect("Dice", false, nullptr);
    // Each stack adds the same amount again: 0.05 for one and 0.1 for two.
    EXPECT_FLOAT_EQ(attack.Get().critChance, crit + 0.05f * static_cast<float>(stacks));
    EXPECT_FLOAT_EQ(global.Get().lootLuck, luck + 0.1f * static_cast<float>(stacks));
    EXPECT_FLOAT_EQ(Param(owner, "lootLuck"), 0.1f * static_cast<float>(stacks));
  }
  // One call takes off both stacks, so the stats return to where they began and not to the level
  // of one stack.
  owner->effects.RemoveEffect("Dice");
  EXPECT_FLOAT_EQ(attack.Get().critChance, crit);
  EXPECT_FLOAT_EQ(global.Get().lootLuck, luck);
  core.DispatchGlobalEvents();  // the global record's change announcements
}

// Adds an enemy with a body and a choice of gravity, from which the pipe works out how far its
// owner fell.
class PipeLanding : public ItemEffects {
 protected:
  // A box of 48 by 96 px whose lower left corner is at the given point, so at x = 140 it spans 140
  // to 188.
  GameObject* Enemy(glm::vec2 at) {
    return core.Spawn(
        "enemy",
        {{"@PhysicsBodyComponent",
          test::fixtures::Body("PolygonBody", "b2_dynamicBody",
                               "<(0, 0), (0, 96), (48, 96), (48, 0)>", "NPC", "Npc")}},
        at);
  }
  // Takes the strength as a positive number; the world's y axis points up, so the pull is negated.
  void SetGravity(float g) { core.GetPhysicsWorld().GetWorld().SetGravity(b2Vec2(0.0f, -g)); }
};

TEST_F(PipeLanding, AHardLandingThrowsTheEnemiesInReachAndInSight) {
  struct Row {
    std::string label;
    float gravity;
    float speed;  // downwards at the landing, metres per second
    int stacks;
    glm::vec2 enemy;  // from the owner
    bool wall;        // between the owner and the enemy
    int side;         // of the kick; 0: not thrown
    bool wave;
    bool remembered = false;  // the speed of the last wall contact counts
  };
  // The height fallen is the speed squared over twice the gravity: 6 m/s at 10 gives 1.8 m, or
  // 115.2 px at 64 px per metre, and 8 m/s gives 3.2 m, or 204.8 px. The height needed for a wave
  // lies between the two.
  const Row rows[] = {
      {"a fall of 115.2 px", 10.0f, 6.0f, 1, {100.0f, 0.0f}, false, 0, false},
      {"a fall of 204.8 px", 10.0f, 8.0f, 1, {100.0f, 0.0f}, false, 1, true},
      {"a landing read from the wall contact",
       10.0f,
       8.0f,
       1,
       {100.0f, 0.0f},
       false,
       1,
       true,
       true},
      {"one vertex in reach", 10.0f, 8.0f, 1, {140.0f, 0.0f}, false, 1, true},
      {"straight above", 10.0f, 8.0f, 1, {-24.0f, 70.0f}, false, -1, true},
      {"out of reach of one pipe", 10.0f, 8.0f, 1, {200.0f, 0.0f}, false, 0, true},
      {"in reach of two", 10.0f, 8.0f, 2, {200.0f, 0.0f}, false, 1, true},
      {"beyond the search, however far the reach", 10.0f, 8.0f, 4, {420.0f, 0.0f}, false, 0, true},
      // Without gravity no fall height can be told: no wave at every touch.
      {"no gravity", 0.0f, 8.0f, 1, {100.0f, 0.0f}, false, 0, false},
      // Last: the wall stays in the world.
      {"behind a wall", 10.0f, 8.0f, 1, {100.0f, 0.0f}, true, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SetGravity(row.gravity);
    EffectSystemComponent* owner = MakeOwner(false, "<>", true, true, {0.0f, 0.0f});
    for (int i = 0; i < row.stacks; ++i) owner->AddEffect("Pipe", false, nullptr);
    // One pipe reaches 150 px and each further one adds 100. An enemy at 140 has its near corner
    // inside the first reach, and one at 200 needs the 250 of two pipes. Four pipes reach 450, yet
    // the one at 420 stays untouched.
    EXPECT_FLOAT_EQ(Param(owner, "aoeSize"), 150.0f + 100.0f * static_cast<float>(row.stacks - 1));
    GameObject* enemy = Enemy(row.enemy);
    // Stands between the owner at x = 0 and the enemy's near edge at x = 100.
    if (row.wall) core.AddWall({{80.0f, -20.0f}, {90.0f, 200.0f}});
    test::EventRecorder<ApplyPhysicsKickEvent> kicks(enemy);
    test::EventRecorder<VisualFeedbackEvent> feedback(object);

    // The contact is written by hand and posted to the owner, so speed and fixtures are exact and
    // no frame has to run.
    BeginContactDetailEvent landing;
    landing.other.fixtureId = FixtureID::WALL;
    landing.own.fixtureId = FixtureID::ACTOR;
    landing.own.linearVelocity = {0.0f, -row.speed};
    // First the actor's own fixture touches the wall at full falling speed. This is the contact
    // whose speed has to be remembered.
    if (row.remembered) object->PostEvent(landing);
    landing.own.fixtureId = FixtureID::SENSOR_BOTTOM;
    // In the remembered row the bottom sensor reports 3 m/s sideways and no fall at all, so a wave
    // can only come from the earlier contact. In the other rows the sensor carries the falling
    // speed itself.
    landing.own.linearVelocity = {row.remembered ? 3.0f : 0.0f, row.remembered ? 0.0f : -row.speed};
    object->PostEvent(landing);

    // The feedback marks the wave itself and comes even when no enemy is thrown, as in the rows
    // out of reach or behind the wall.
    EXPECT_EQ(feedback.events.size(), row.wave ? 1u : 0u);
    ASSERT_EQ(kicks.events.size(), row.side != 0 ? 1u : 0u);
    if (row.side != 0) {
      // A kick of length 3 at 45 degrees: 3 over the root of 2, about 2.12, both up and sideways.
      // The row's side gives the sign of x.
      const float d = 3.0f / std::sqrt(2.0f);
      EXPECT_FLOAT_EQ(kicks.events[0].kick.x, static_cast<float>(row.side) * d);
      EXPECT_FLOAT_EQ(kicks.events[0].kick.y, d);
      EXPECT_TRUE(kicks.events[0].resetVelocity);
    }
    // Both bodies leave the world before the next row, which puts its own owner and enemy in the
    // same area.
    core.Remove(enemy);
    core.Remove(object);
    core.Frames(1);
  }
}

TEST_F(PipeLanding, AFallOntoTheFloorSendsTheWave) {
  SetGravity(10.0f);
  // The top of this wall is at y = 0, the floor for both the enemy and the falling owner.
  core.AddWall({{-500.0f, -40.0f}, {500.0f, 0.0f}});
  GameObject* enemy = Enemy({100.0f, 0.0f});
  // 320 px is 5 m, well above the 204.8 px that suffice in the table before.
  EffectSystemComponent* owner = MakeOwner(false, "<>", true, true, {0.0f, 320.0f});
  owner->AddEffect("Pipe", false, nullptr);
  test::EventRecorder<ApplyPhysicsKickEvent> kicks(enemy);
  test::EventRecorder<VisualFeedbackEvent> feedback(object);
  // Falling 5 m at 10 m/s² takes about one second, or 60 frames. The limit of 120 ends the loop if
  // no wave comes, and stopping at the first wave keeps later contacts out of the counts.
  for (int frame = 0; frame < 120 && feedback.events.empty(); ++frame) core.Frame();
  ASSERT_EQ(feedback.events.size(), 1u);
  EXPECT_EQ(kicks.events.size(), 1u);
}

TEST_F(ItemEffects, HydraulicPipeNeedsABody) {
  test::LogCapture log;
  // This owner has no physics body, and the pipe reads its landings from one, so the effect must
  // be refused with a message.
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("Pipe", false, nullptr);
  EXPECT_EQ(owner->effects.FindEffect("Pipe"), nullptr);
  EXPECT_TRUE(log.Contains("HydraulicPipe needs physics body component at object 'owner'"));
}

TEST_F(ItemEffects, TheShippedItemsSpawnTheShippedObjectsCleanly) {
  core.Workdir().CopyFromSource("assets/config/effects.toml");
  // The factory is shared by the whole process and may still hold other definitions; the reset
  // makes it read the file just copied.
  effectsystem::EffectFactory::Instance().ResetForTests();
  core.LoadDefinitions(
      test::ReadWholeFile(test::SourceDir() / "assets/config/entity/combat/damage.vscm") +
      test::ReadWholeFile(test::SourceDir() / "assets/config/entity/effects/items.vscm"));
  // Starts after the definitions are loaded, so the records checked at the end come from the items
  // at work.
  test::LogCapture log;
  EffectSystemComponent* owner = MakeOwner(true, "<>", true, true, {0.0f, 200.0f});
  for (const char* item :
       {"Judgment Day", "Skull & Bones Card", "Golden Clover Dice", "Hydraulic Pipe"}) {
    owner->AddEffect(item, true, nullptr);
  }
  // Started directly, so that no stunned victim has to be set up and killed.
  Effect<JudgmentDay>(owner, "Judgment Day")->Trigger();
  // Exactly the threshold of a single card, which sets off the three explosions counted below.
  Coins(100);
  AttackResultMessage result;
  result.target = core.Spawn("victim", {}, {300.0f, 200.0f});
  result.parts.critDamage = 1.0f;
  result.killed = true;
  object->PostEvent(result);
  BeginContactDetailEvent landing;  // 297 px at the core's gravity of 43
  landing.own.fixtureId = FixtureID::SENSOR_BOTTOM;
  landing.other.fixtureId = FixtureID::WALL;
  landing.own.linearVelocity = {0.0f, -20.0f};
  object->PostEvent(landing);
  core.Frames(100);  // 1.67 s of game time
  EXPECT_EQ(Of("JudgmentAura").size(), 1u);
  EXPECT_EQ(Of("JudgmentBlast").size(), 4u);  // the first, then one per half second
  EXPECT_EQ(Of("Explosion").size(), 3u);
  EXPECT_EQ(Of("CloverCoin").size(), 1u);
  // A shipped item that names a missing entity or property would be expected to show up here as a
  // warning or worse.
  for (const auto& record : log.Records()) {
    EXPECT_LT(record.level, logging::kWarn) << record.message;
  }
}

// Every stat item the robot can hold, all at once and merged where their
// recipes say: its hit points stay within their maximum, so that a repair
// never takes away health an item gave.
TEST_F(ItemEffects, TheShippedStatItemsKeepTheHitPointsWithinTheirMaximum) {
  core.Workdir().CopyFromSource("assets/config/effects.toml");
  effectsystem::EffectFactory::Instance().ResetForTests();
  // The item names are read from the shipped file itself, so an item added there is covered
  // without a change here.
  const auto effects =
      toml::ParseText(test::ReadWholeFile(test::SourceDir() / "assets/config/effects.toml"));
  EffectSystemComponent* owner = MakeOwner(true);
  auto* stats = object->GetComponent<EntityStatsComponent>();
  std::size_t held = 0;
  for (const auto& [name, table] : *effects) {
    const auto definition = table->as_table();
    ASSERT_TRUE(definition) << name;
    // Keeps the buffs that only modify stats. A definition without one of the two keys reads as an
    // empty text and is passed over.
    if (definition->get_as<std::string>("effectFlags").value_or("").find("Buff") ==
            std::string::npos ||
        definition->get_as<std::string>("effectType").value_or("") != "StatModifiers")
      continue;
    owner->AddEffect(name, true, nullptr);
    // Lets the change reach the hit points before they are compared. Items stay on the owner, so
    // each check covers all those added so far.
    core.Frames(1);
    ++held;
    EXPECT_LE(stats->hp, stats->maxHp) << "holding " << name;
  }
  // Guards against a filter that matches next to nothing, which would let the loop pass without
  // checking anything.
  EXPECT_GE(held, 3u);
  const float before = stats->hp;
  // A heal ends by clamping to the maximum, so hit points above it would drop here instead of
  // rising.
  stats->Heal(0.0f, 0.1f);
  EXPECT_GE(stats->hp, before) << "a repair lowered the hit points";
}

TEST_F(ItemEffects, StatProgressAddsTheUpgradesFromTheNextProgressChange) {
  const char* const ids[] = {"game.cvar.progress.attack.armor.penetration",
                             "game.cvar.progress.attack.armor.reduction",
                             "game.cvar.progress.attack.piercing",
                             "game.cvar.progress.attack.crit.chance",
                             "game.cvar.progress.attack.crit.multiplier",
                             "game.cvar.progress.attack.damage.multiplier",
                             "game.cvar.progress.attack.damage.flat_bonus",
                             "game.cvar.progress.defense.armor.flat_bonus",
                             "game.cvar.progress.defense.armor.multiplier",
                             "game.cvar.progress.defense.piercing_reduction",
                             "game.cvar.progress.defense.crit_reduction.chance",
                             "game.cvar.progress.defense.crit_redction.multiplier",
                             "game.cvar.progress.defense.damage.multiplier",
                             "game.cvar.progress.attack.speed"};
  std::string file;
  for (const char* id : ids) {
    // Levels live in the process-wide configuration, so each starts from a known 0 and not from
    // what another test left.
    config::GetValue(id) = DataValue(0);  // the owned level
    // Each upgrade gets one price tier from level 0 on, worth 0.25 per level, up to level 5.
    file += std::string("[\"") + id + "\"]\nmaxLevel = 5\n[[\"" + id +
            "\".tier]]\nvalue = 0.25\nprice = 10\nfromLevel = 0\n";
  }
  core.Workdir().WriteFile("assets/config/progress.toml", file);
  // Has to follow the writing of the file, so that progress is read from it and not from what was
  // loaded before.
  GlobalProgress::ResetForTests();
  const std::string speed = "game.cvar.progress.attack.speed";
  const std::string crit = "game.cvar.progress.attack.crit.chance";
  config::GetValue(speed) = DataValue(2);
  config::GetValue(crit) = DataValue(1);

  EffectSystemComponent* owner = MakeOwner(false);
  auto& common = object->GetComponent<EntityStatsComponent>()->commonStats;
  auto& attack = object->GetComponent<DamageRouterComponent>()->attackStats;
  const float attackSpeed = common.Get().attackSpeed;
  const float critChance = attack.Get().critChance;
  owner->AddEffect("Progress", false, nullptr);
  EXPECT_FLOAT_EQ(common.Get().attackSpeed, attackSpeed);  // until progress changes

  struct Step {
    int speedLevel;
    float speedAdded;
  };
  // Level times 0.25: level 2 gives 0.5 and level 3 gives 0.75, while level 9 counts as 5 and
  // gives 1.25.
  const Step steps[] = {{2, 0.5f}, {3, 0.75f}, {9, 1.25f}};  // the level is capped at 5
  for (const Step& step : steps) {
    config::GetValue(speed) = DataValue(step.speedLevel);
    eventsystem::QueueGlobalEvent(NotifyProgressUpdate{});
    core.DispatchGlobalEvents();
    // Measured from the starting value each time: the bonus is worked out anew and does not pile
    // up. Adding 0.75 on top of the earlier 0.5 would give 1.25 at the second step.
    EXPECT_FLOAT_EQ(common.Get().attackSpeed, attackSpeed + step.speedAdded);
    EXPECT_FLOAT_EQ(attack.Get().critChance, critChance + 0.25f);
    EXPECT_FLOAT_EQ(Param(owner, "def.attackSpeedModifier"), step.speedAdded);
  }
  owner->effects.RemoveEffect("Progress");
  EXPECT_FLOAT_EQ(common.Get().attackSpeed, attackSpeed);
  EXPECT_FLOAT_EQ(attack.Get().critChance, critChance);

  // Puts the shared levels back and drops the loaded progress, so that later tests do not start
  // with these upgrades.
  config::GetValue(speed) = DataValue(0);
  config::GetValue(crit) = DataValue(0);
  GlobalProgress::ResetForTests();
}

// Each record reads only its own upgrades, when it is recomputed: with the
// upgrades missing from progress.toml, one progress change warns once for
// each of them.
TEST_F(ItemEffects, StatProgressAsksForEachUpgradeOncePerChange) {
  const std::string crit = "game.cvar.progress.attack.crit.chance";
  config::GetValue(crit) = DataValue(1);
  // Defines the critical chance alone, so each of the other upgrades is missing when asked for.
  core.Workdir().WriteFile("assets/config/progress.toml",
                           "[\"" + crit + "\"]\nmaxLevel = 5\n[[\"" + crit +
                               "\".tier]]\nvalue = 0.25\nprice = 10\nfromLevel = 0\n");
  GlobalProgress::ResetForTests();
  EffectSystemComponent* owner = MakeOwner(false);
  auto& attack = object->GetComponent<DamageRouterComponent>()->attackStats;
  const float critChance = attack.Get().critChance;
  owner->AddEffect("Progress", false, nullptr);
  {
    // Opened after AddEffect, so that warnings from adding the effect are not counted with those
    // of the change.
    test::LogCapture log;
    eventsystem::QueueGlobalEvent(NotifyProgressUpdate{});
    core.DispatchGlobalEvents();
    // One upgrade each from attack, defence and speed. A count of 2 would mean that a record also
    // asked for another's upgrades or was computed twice.
    for (const char* missing :
         {"game.cvar.progress.attack.piercing", "game.cvar.progress.defense.armor.flat_bonus",
          "game.cvar.progress.attack.speed"}) {
      EXPECT_EQ(log.Count(std::string("invalid upgrade id '") + missing + "'"), 1u) << missing;
    }
    EXPECT_EQ(log.Count("invalid upgrade id '" + crit + "'"), 0u);
  }
  // The missing upgrades do not spoil the one that exists: level 1 still adds its 0.25.
  EXPECT_FLOAT_EQ(attack.Get().critChance, critChance + 0.25f);
  owner->effects.RemoveEffect("Progress");
  config::GetValue(crit) = DataValue(0);
  GlobalProgress::ResetForTests();
}

}  // namespace
}  // namespace vantorq
