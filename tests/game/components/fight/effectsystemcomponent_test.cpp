// The effect system component on the headless game, with the probe effect and
// the game's status and stat effects built from a fixture effects.toml.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "effectowner.h"
#include "errorchain.h"
#include "game/effects/itemeffects.h"
#include "game/events/pickupevents.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using test::EffectOwner;
using Log = std::vector<std::string>;

TEST_F(EffectOwner, PickupsStackAndThePlayerSeesOnlyVisibleItems) {
  struct Pickup {
    std::string name;
    bool tooltip;
  };
  struct Row {
    std::string label;
    bool isActor;
    std::vector<Pickup> pickups;
    Log hud;
    Log held;
  };
  // The number sent to the HUD is the stack count after the pickup, and the tooltip follows it.
  // Effects that stay silent must still show up in the held list, except the one that removes
  // itself and the unknown name, which leave nothing behind.
  const Row rows[] = {
      {"three pickups",
       true,
       {{"A", true}, {"A", true}, {"A", true}},
       {"A=1", "tip tip.a", "A=2", "tip tip.a", "A=3", "tip tip.a"},
       {"Ax3"}},
      {"no tooltip asked", true, {{"A", false}}, {"A=1"}, {"Ax1"}},
      {"no tooltip defined", true, {{"B", true}}, {"B=1"}, {"Bx1"}},
      {"hidden and system",
       true,
       {{"Hidden", true}, {"Hidden", true}, {"Sys", true}},
       {},
       {"Hiddenx2", "Sysx1"}},
      {"not the player", false, {{"A", true}, {"A", true}}, {}, {"Ax2"}},
      {"leaves in its own OnAdd", true, {{"SelfRemoving", true}}, {}, {}},
      {"unknown name", true, {{"Nothing", true}}, {}, {}},
  };
  // The probe log is not cleared between rows, so the count after the loop covers all of them; the
  // first row alone brings A to three stacks.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EffectSystemComponent* owner = MakeOwner(row.isActor);
    for (const Pickup& pickup : row.pickups) owner->AddEffect(pickup.name, pickup.tooltip, nullptr);
    EXPECT_EQ(Hud(), row.hud);
    EXPECT_EQ(Held(*owner), row.held);
    // Takes the effect system away before the next row spawns its own owner.
    object->RemoveComponent(owner);
  }
  // The factory called SetStacks with 1, the owner with 2 and 3.
  EXPECT_EQ(std::count(test::ProbeLog().begin(), test::ProbeLog().end(), "A:SetStacks(3)"), 1);
}

// A name listed twice in the initial effects stacks just as two pickups would.
TEST_F(EffectOwner, InitialEffectsAndQueries) {
  EffectSystemComponent* owner = MakeOwner(true, "<A, A, Hidden>");
  EXPECT_EQ(Hud(), (Log{"A=1", "A=2"}));  // never a tooltip
  const auto infos = owner->QueryEffects();
  // One entry per held effect, not per stack, and the hidden effect is reported as well: A with
  // two stacks and Hidden make two.
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].name, "A");
  EXPECT_EQ(infos[0].stacks, 2);
  EXPECT_EQ(infos[0].params.at("amount"), 2.0f);
  object->RemoveComponent(owner);
  EXPECT_TRUE(MakeOwner(true)->QueryEffects().empty());
}

// Follows one effect through the request variants and checks the exact sequence of probe calls, so
// an extra Reset or SetStacks fails the test.
TEST_F(EffectOwner, RefreshResetsInsteadOfStacking) {
  EffectSystemComponent* owner = MakeOwner(true);
  AddEffectEvent add;
  add.name = "A";
  add.refresh = true;
  object->PostEvent(add);  // not held: added normally, with its tooltip
  object->PostEvent(add);  // held: reset, stacks kept
  owner->AddEffect("A", false, nullptr);
  // With this flag the held effect is reset first and then set back from two stacks to one.
  add.resetStacks = true;
  object->PostEvent(add);
  // Neither refresh of the held effect reaches the HUD: there is no second "A=1" after the stacks
  // drop from 2 to 1.
  EXPECT_EQ(Hud(), (Log{"A=1", "tip tip.a", "A=2"}));
  // The single constructor entry shows that refreshing reuses the held effect instead of building
  // a new one.
  EXPECT_EQ(test::ProbeLog(), (Log{"A:ctor", "A:SetStacks(1)", "A:OnAdd", "A:OnEffectAdded(A)",
                                   "A:Reset", "A:SetStacks(2)", "A:Reset", "A:SetStacks(1)"}));
  EXPECT_EQ(Held(*owner), (Log{"Ax1"}));
  test::ProbeLog().clear();
  ResetEffectEvent reset;
  reset.name = "A";
  object->PostEvent(reset);
  // The same event is reused with another name. B must not be created by the reset, even with
  // resetStacks set, so the probe log keeps its single entry.
  reset.name = "B";  // not held: nothing
  reset.resetStacks = true;
  object->PostEvent(reset);
  EXPECT_EQ(test::ProbeLog(), (Log{"A:Reset"}));

  // Overrides travel with a detailed request.
  AddEffectDetailEvent detail;
  detail.name = "Hidden";
  // One request yields four stacks at once, without four separate pickups.
  detail.overwrite.stacks = 4;
  object->PostEvent(detail);
  EXPECT_EQ(Held(*owner), (Log{"Ax1", "Hiddenx4"}));
}

// Two lists are at work: heldItemNames holds what is still available to recipes, while the effects
// themselves remain held after a merge.
TEST_F(EffectOwner, RecipesMergeOnceAndKeepTheIngredients) {
  EffectSystemComponent* owner = MakeOwner(true);
  owner->AddEffect("A", true, nullptr);
  EXPECT_EQ(owner->heldItemNames, (Log{"A"}));
  owner->AddEffect("B", false, nullptr);
  // Target needs A and B; Chain needs Target: both complete in one call.
  EXPECT_EQ(Held(*owner), (Log{"Ax1", "Bx1", "Targetx1", "Chainx1"}));
  // Merging used up A and B for Target, then Target for Chain, so Chain is the one name left
  // although four effects are held.
  EXPECT_EQ(owner->heldItemNames, (Log{"Chain"}));
  EXPECT_EQ(Hud(), (Log{"A=1", "tip tip.a", "B=1", "Target=1", "Chain=1"}));
  owner->AddEffect("A", false, nullptr);  // no B left to merge with
  EXPECT_EQ(Held(*owner), (Log{"Ax2", "Bx1", "Targetx1", "Chainx1"}));
  // The second A was still waiting as an ingredient, so this B completes both recipes again and
  // adds a stack to each result.
  owner->AddEffect("B", false, nullptr);
  EXPECT_EQ(Held(*owner), (Log{"Ax2", "Bx2", "Targetx2", "Chainx2"}));
}

// CycleX leads to CycleY and that leads back to CycleX. Adding the first must return with one
// stack of each and a single report, rather than merging forever.
TEST_F(EffectOwner, ARecipeCycleIsReportedAndEnds) {
  test::LogCapture log;
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("CycleX", false, nullptr);
  EXPECT_EQ(log.Count("effect merge recipes form a cycle: 'CycleX' -> 'CycleY' -> 'CycleX'"), 1u);
  EXPECT_EQ(Held(*owner), (Log{"CycleXx1", "CycleYx1"}));
}

// Spawner adds A and Quitter leaves, both from within their own Update. Changing the held list
// during the pass would disturb the loop over it, so both changes have to wait until each effect
// has been updated.
TEST_F(EffectOwner, ChangesFromUpdateJoinAfterThePass) {
  EffectSystemComponent* owner = MakeOwner(false, "<Spawner, Quitter>");
  // Drops the entries from construction, so the positions below belong to this one Update.
  test::ProbeLog().clear();
  owner->Update(0.1f);
  EXPECT_EQ(Held(*owner), (Log{"Spawnerx1", "Ax1"}));
  const Log& log = test::ProbeLog();
  // Gives the position of the first match; a missing entry yields the log's length and so sorts
  // after every entry that is present.
  const auto at = [&log](const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) - log.begin();
  };
  // Expected order: the pass reaches Quitter, then A is added, then Quitter is removed. A gets no
  // Update in the pass that created it.
  EXPECT_LT(at("Quitter:Update"), at("A:OnAdd"));
  EXPECT_LT(at("A:OnAdd"), at("Quitter:OnRemove"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "A:Update"), 0);
}

// The owner is built without a mover, so construction has to fail with an error that names the
// requesting class and the missing component.
TEST_F(EffectOwner, AMissingSiblingStopsTheComponent) {
  EXPECT_EQ(test::ErrorChainOf([&] { MakeOwner(false, "<>", false); }),
            (Log{"'vantorq::EffectSystemComponent::EffectSystemComponent' requests component "
                 "'BaseMovementComponent', either missing or components specified in wrong "
                 "order"}));
}

TEST_F(EffectOwner, AStunLastsItsDurationAndARefreshRestartsIt) {
  EffectSystemComponent* owner = MakeOwner(false);
  owner->AddEffect("stun", false, nullptr);
  EXPECT_EQ(recorder->object, (Log{"stun"}));
  // Three steps make 1.5 seconds, which is not enough to end the stun; the step after the second
  // pickup brings it to 2.0 and ends it. Half seconds add up exactly in floating point, so the
  // expiry falls on that step.
  for (int i = 0; i < 3; ++i) owner->Update(0.5f);
  owner->AddEffect("stun", false, nullptr);  // another stack, same expiry
  EXPECT_EQ(Held(*owner), (Log{"stunx2"}));
  // The owner is told of the stun once; a further stack does not announce it again.
  EXPECT_EQ(recorder->object, (Log{"stun"}));
  owner->Update(0.5f);
  EXPECT_EQ(recorder->object, (Log{"stun", "stop"}));
  EXPECT_TRUE(owner->effects.Held().empty());

  recorder->object.clear();
  owner->AddEffect("stun", false, nullptr);
  // The refresh comes 1.5 seconds in. Another 1.5 seconds make 3.0 since the start but 1.5 since
  // the refresh, so the stun still holds, and the last half second ends it.
  owner->Update(1.5f);
  AddEffectEvent refresh;
  refresh.name = "stun";
  refresh.refresh = true;
  object->PostEvent(refresh);
  owner->Update(1.5f);
  EXPECT_EQ(recorder->object, (Log{"stun"}));
  owner->Update(0.5f);
  EXPECT_EQ(recorder->object, (Log{"stun", "stop"}));

  recorder->object.clear();
  owner->AddEffect("stunNow", false, nullptr);
  // Even an Update in which no time passes ends this one, so start and stop are both announced.
  owner->Update(0.0f);
  EXPECT_EQ(recorder->object, (Log{"stun", "stop"}));
}

// The speed stays within 0 and 10: a negative amount speeds up as far as the
// cap, an amount above 1 stops and never turns positive again.
TEST_F(EffectOwner, SlowsScaleTheSpeedWithinZeroAndTen) {
  struct Row {
    std::string name;
    float oneStack;
    float twoStacks;
  };
  // Each stack multiplies the speed by 1 minus the amount, so 0.5 gives 0.5 and then 0.25. An
  // amount above 1 makes that factor negative, and squaring it would turn the speed positive again
  // unless the factor is held at 0 first. For haste two stacks would give 110.25, also cut to 10.
  const Row rows[] = {{"slow", 0.5f, 0.25f},
                      {"stop", 0.0f, 0.0f},
                      {"overslow", 0.0f, 0.0f},  // never positive again with even stacks
                      {"haste", 10.0f, 10.0f}};  // -9.5: 10.5 times, held at the cap
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EffectSystemComponent* owner = MakeOwner(false);
    owner->AddEffect(row.name, false, nullptr);
    EXPECT_FLOAT_EQ(Speed(), row.oneStack);
    owner->AddEffect(row.name, false, nullptr);
    // The second stack bites at once, not at some later recompute.
    ASSERT_FALSE(recorder->speeds.empty());
    // Reads the announced value instead of calling Speed, because reading the stats could itself
    // trigger the recompute.
    EXPECT_FLOAT_EQ(recorder->speeds.back(), row.twoStacks);
    owner->Update(1.0f);  // the duration is over
    // Both stacks end together and the owner hears of the normal speed. The modifier count below
    // shows that the modifier is really gone and not merely neutral.
    EXPECT_FLOAT_EQ(recorder->speeds.back(), 1.0f);
    EXPECT_EQ(mover->GetMovementStats().ModifierCount(), 0u);
    object->RemoveComponent(owner);
  }
}

// A slow built with a stack count and an amount from the request: the factor
// is raised to the count (none for 0 stacks); a negative count counts as 0,
// and an amount that is no number slows nothing.
TEST_F(EffectOwner, ASlowsStartingStacksAndAmountsThatAreNoNumbers) {
  // The amount is text because overriding properties travel as strings and are converted when the
  // effect is built.
  struct Row {
    const char* label;
    std::string amount;
    std::int32_t stacks;
    float speed;
  };
  // Two stacks give 0.5 squared, 0.25. With no stacks the factor to the power 0 is 1, even for a
  // full stop whose factor is 0. Taken literally, -2 stacks would give 4 for the half slow and a
  // division by zero for the stop, hence the count of 0.
  const Row rows[] = {{"two stacks", "0.5", 2, 0.25f},
                      {"no stack", "0.5", 0, 1.0f},
                      {"a stop without a stack", "1", 0, 1.0f},
                      {"negative stacks", "0.5", -2, 1.0f},
                      {"a stop with negative stacks", "1", -2, 1.0f},
                      {"an amount that is no number", "nan", 1, 1.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EffectSystemComponent* owner = MakeOwner(false);
    AddEffectDetailEvent detail;
    detail.name = "slow";
    detail.overwrite.properties =
        std::unordered_map<std::string, std::string>{{"slowAmount", row.amount}};
    detail.overwrite.stacks = row.stacks;
    object->PostEvent(detail);
    // The effect has to be held even with zero stacks; otherwise a speed of 1 could simply mean
    // that it was not added.
    ASSERT_NE(owner->effects.FindEffect("slow"), nullptr);
    EXPECT_FLOAT_EQ(Speed(), row.speed);
    object->RemoveComponent(owner);
  }
}

TEST_F(EffectOwner, StatModifiersAddWhileHeldAndRaiseBaseHitPointsOnce) {
  test::LogCapture log;
  EffectSystemComponent* owner = MakeOwner(false);
  auto* router = object->GetComponent<DamageRouterComponent>();
  auto* stats = object->GetComponent<EntityStatsComponent>();
  // Read before any effect is added, so the checks are relative to the router's own starting
  // value.
  const float crit = router->attackStats.Get().critChance;
  owner->AddEffect("Fast", false, nullptr);
  owner->AddEffect("Fast", false, nullptr);  // a second stack adds nothing more
  EXPECT_FLOAT_EQ(router->attackStats.Get().critChance, crit + 0.1f);
  EXPECT_FLOAT_EQ(Speed(), 1.5f);
  // One removal takes the effect away with both stacks, and both stats return to where they were.
  owner->effects.RemoveEffect("Fast");
  EXPECT_FLOAT_EQ(router->attackStats.Get().critChance, crit);
  EXPECT_FLOAT_EQ(Speed(), 1.0f);

  // An effect that sets neither value must leave base hit points and crit chance untouched.
  owner->AddEffect("Plain", false, nullptr);
  EXPECT_FLOAT_EQ(stats->baseHp, 100.0f);
  EXPECT_FLOAT_EQ(router->attackStats.Get().critChance, crit);

  stats->hp = 40.0f;  // damaged before the item
  owner->AddEffect("Tough", false, nullptr);
  // Base hit points go from 100 to 300 and the damaged 40 become the full 300, while the base
  // maximum keeps its 100. Unlike the crit and speed modifiers, the raise remains after the effect
  // is removed.
  EXPECT_FLOAT_EQ(stats->baseHp, 300.0f);
  EXPECT_FLOAT_EQ(stats->baseMaxHp, 100.0f);
  EXPECT_FLOAT_EQ(stats->hp, 300.0f);
  owner->effects.RemoveEffect("Tough");
  EXPECT_FLOAT_EQ(stats->baseHp, 300.0f);

  // A property that cannot be converted is logged and the effect is not added; the call itself
  // returns normally, and Plain is still held from before.
  owner->AddEffect("BadArmor", false, nullptr);
  EXPECT_TRUE(log.Contains("unable to convert property 'def_armor' from 'ten' to 'float'"));
  EXPECT_EQ(Held(*owner), (Log{"Plainx1"}));
}

}  // namespace
}  // namespace vantorq

namespace vantorq {
namespace {

// Coins are saved up until they pay for a bank stack, and each stack adds crit chance for as long
// as the item is held.
TEST_F(EffectOwner, PiggyBankTurnsCoinsIntoBankStacks) {
  struct Step {
    std::int32_t amount;
    Currency currency;
  };
  constexpr Currency kCoins = Currency::Coins;
  struct Row {
    std::string label;
    std::string definition;
    int copies;
    std::vector<Step> steps;
    int bankStacks;
    int saved;
    float critAdded;
  };
  // A stack costs 100 coins and adds 0.01 crit per copy held. 250 coins buy 2 stacks and leave 50,
  // and with two copies that makes 2 x 2 x 0.01 = 0.04. In the payment row 60 - 30 + 70 comes to
  // exactly 100: one stack and nothing left. At a price of zero no number of stacks would use up
  // the savings, so none are given and the 100 coins stay saved.
  const Row rows[] = {
      {"one pickup, two copies", "PiggyBank", 2, {{250, kCoins}}, 2, 50, 0.04f},
      {"nothing before the first stack", "PiggyBank", 1, {{99, kCoins}}, 0, 99, 0.0f},
      {"circuits do not count", "PiggyBank", 1, {{500, Currency::Circuits}}, 0, 0, 0.0f},
      {"payments lower the savings",
       "PiggyBank",
       1,
       {{60, kCoins}, {-30, kCoins}, {70, kCoins}},
       1,
       0,
       0.01f},
      {"exactly the amount", "PiggyBank", 1, {{100, kCoins}}, 1, 0, 0.01f},
      {"a bank that needs nothing gives nothing",
       "PiggyBankFree",
       1,
       {{100, kCoins}},
       0,
       100,
       0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EffectSystemComponent* owner = MakeOwner(true);
    auto* router = object->GetComponent<DamageRouterComponent>();
    const float crit = router->attackStats.Get().critChance;
    // The copies are added before the listener connects, so changes announced by the pickups
    // themselves are not counted.
    for (int i = 0; i < row.copies; ++i) owner->AddEffect(row.definition, false, nullptr);
    // Each bank stack is added on its own: the owner's attack stats are
    // announced once per bank stack gained.
    struct Announcements {
      void On(const StatsChangedEvent& event) {
        if (event.statsKind == statsystem::StatsKind::Attack) ++count;
      }
      int count = 0;
    } announced;
    // Declared after the counter it points to, so it is destroyed first.
    const eventsystem::ScopedConnection listening =
        object->GetEventQueue().Connect(&announced, &Announcements::On);
    for (const Step& step : row.steps) {
      MoneyPickupEvent money;
      money.amount = step.amount;
      money.currency = step.currency;
      object->PostEvent(money);
    }
    // Two stacks from one pickup must be announced twice, not as a single jump. This is checked
    // before the removal below, which happens while the listener is still connected.
    EXPECT_EQ(announced.count, row.bankStacks);
    auto* bank =
        dynamic_cast<effectsystem::ScrapyardPiggyBank*>(owner->effects.FindEffect(row.definition));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->bankStacks, row.bankStacks);
    EXPECT_EQ(bank->savedMoney, row.saved);
    // Compared with a tolerance, since the sum of several small float steps need not match the
    // product exactly.
    EXPECT_NEAR(router->attackStats.Get().critChance, crit + row.critAdded, 1e-6f);
    const auto infos = owner->QueryEffects();
    // The reported parameter is the number of bank stacks, not of copies: rows with one copy and
    // no bank stack expect 0.
    EXPECT_FLOAT_EQ(infos.at(0).params.at("stacks"), static_cast<float>(row.bankStacks));
    object->RemoveComponent(owner);
    EXPECT_FLOAT_EQ(router->attackStats.Get().critChance, crit);  // gone with the item
  }
}

}  // namespace
}  // namespace vantorq
