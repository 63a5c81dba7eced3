/*
 * Checks at which frames a trigger lets a weapon fire and how the inventory keeps ammunition
 * counts within their limits. A trigger is driven in a fixed order: the presses and releases of
 * the frame, then Update, then one ShouldFire question, and the frames that answered yes are
 * compared with a list. Each table row builds its own trigger or inventory, so no clock or count
 * carries over to the next row. The expected frames follow from the frame length: a period ends at
 * the first frame whose summed time reaches it.
 */
#include "game/mechanics/fightsystem/triggers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/mechanics/fightsystem/weaponinventory.h"
#include "game/mechanics/fightsystem/weapons.h"

namespace vantorq::weapon {
namespace {

// The expected lists rest on this length: a period of 0.1 s takes 7 frames (0.112 s), as 6 give
// just 0.096 s. With another value the lists have to be worked out again.
constexpr float kFrame = 0.016f;

// What happens in one frame before the weapon asks the trigger.
struct Step {
  int frame;  // from 1
  std::function<void(TriggerInterface&)> action;
};

// Runs `frames` frames (update, then ask) and returns the frames that fired.
std::vector<int> ShotFrames(TriggerInterface& trigger, int frames,
                            const std::vector<Step>& steps = {}) {
  std::vector<int> shots;
  for (int frame = 1; frame <= frames; ++frame) {
    for (const auto& step : steps) {
      // Steps run before Update, so a press in frame 1 can already fire in frame 1. Several steps
      // of one frame run in list order.
      if (step.frame == frame) step.action(trigger);
    }
    trigger.Update(kFrame);
    if (trigger.ShouldFire()) shots.push_back(frame);
  }
  return shots;
}

void Press(TriggerInterface& t) { t.Press(); }
void Release(TriggerInterface& t) { t.Release(); }

struct TriggerCase {
  const char* name;
  // Makes the trigger instead of holding one, so that a row starts with a fresh clock and can set
  // its attack speed first.
  std::function<std::unique_ptr<TriggerInterface>()> make;
  int frames;
  std::vector<Step> steps;
  std::vector<int> shots;
};

// The warm-up rows need the period and the spin-up: pressed at 126 after cooling down, 63 frames
// (1.008 s) end at 188. For the semi-automatic at 2/s the period is 0.5 s, which takes 32 frames
// (0.512 s). A press at frame 10 therefore waits until 33, while one at 60 fires at once.
TEST(Triggers, ShotFramesPerKind) {
  // Time beyond the period is dropped at a shot: the first row gives 1, 8, 15, whereas carrying
  // over the spare 0.012 s would give 1, 8, 14. A release does not stop the clock: released at 3
  // and pressed at 5, the trigger still fires at 8. Slowed to half speed in frame 2, the period
  // becomes 0.2 s or 13 frames, so the next shot would fall on 14, past the 12 frames run.
  const TriggerCase table[] = {
      {"automatic at 10/s fires at once, then from the frame of the last shot",
       [] { return std::make_unique<AutomaticTrigger>(10.0f); },
       22,
       {{1, Press}},
       {1, 8, 15, 22}},
      {"automatic at attack speed 2",
       [] {
         // Speed 2 halves the period to 0.05 s. 3 frames give 0.048 s, so it takes 4, hence 1, 5,
         // 9.
         auto t = std::make_unique<AutomaticTrigger>(10.0f);
         t->SetAttackSpeed(2.0f);
         return t;
       },
       12,
       {{1, Press}},
       {1, 5, 9}},
      {"automatic stops on release and resumes when the period passed",
       [] { return std::make_unique<AutomaticTrigger>(10.0f); },
       20,
       {{1, Press}, {3, Release}, {5, Press}},
       {1, 8, 15}},
      {"attack speed changes take effect at the next question",
       [] { return std::make_unique<AutomaticTrigger>(10.0f); },
       12,
       {{1, Press}, {2, [](TriggerInterface& t) { t.SetAttackSpeed(0.5f); }}},
       {1}},
      {"automatic with attack speed 0 never fires",
       [] {
         // Speed 0 also blocks the first shot, which otherwise comes at once in frame 1.
         auto t = std::make_unique<AutomaticTrigger>(10.0f);
         t->SetAttackSpeed(0.0f);
         return t;
       },
       30,
       {{1, Press}},
       {}},
      {"automatic with a negative attack speed never fires",
       [] {
         auto t = std::make_unique<AutomaticTrigger>(10.0f);
         t->SetAttackSpeed(-1.0f);
         return t;
       },
       30,
       {{1, Press}},
       {}},
      {"automatic with fire rate 0 never fires",
       [] { return std::make_unique<AutomaticTrigger>(0.0f); },
       30,
       {{1, Press}},
       {}},
      {"automatic with a negative fire rate never fires",
       [] { return std::make_unique<AutomaticTrigger>(-5.0f); },
       30,
       {{1, Press}},
       {}},
      {"automatic with a fire rate that is no number never fires",
       [] { return std::make_unique<AutomaticTrigger>(std::nanf("")); },
       30,
       {{1, Press}},
       {}},
      {"automatic at an infinite attack speed fires at every frame",
       [] {
         auto t = std::make_unique<AutomaticTrigger>(10.0f);
         t->SetAttackSpeed(std::numeric_limits<float>::infinity());
         return t;
       },
       4,
       {{1, Press}},
       {1, 2, 3, 4}},
      {"warm-up: first shot one period after creation",
       [] { return std::make_unique<AutomaticWithWarmUpTrigger>(10.0f, 1.0f); },
       15,
       {{1, Press}},
       {7, 14}},
      // Left alone for 2 s (125 frames) it cools down fully: 1 s of holding
      // (63 frames) spins it up again.
      {"warm-up after cooling down",
       [] { return std::make_unique<AutomaticWithWarmUpTrigger>(10.0f, 1.0f); },
       195,
       {{126, Press}},
       {188, 195}},
      // Released for 0.3 s (19 frames) it needs 19 frames of spin-up.
      {"warm-up after a short release",
       [] { return std::make_unique<AutomaticWithWarmUpTrigger>(10.0f, 1.0f); },
       60,
       {{1, Press}, {15, Release}, {34, Press}},
       {7, 14, 52, 59}},
      {"warm-up with fire rate 0 never fires",
       [] { return std::make_unique<AutomaticWithWarmUpTrigger>(0.0f, 0.0f); },
       30,
       {{1, Press}},
       {}},
      {"semi-automatic held: one shot",
       [] { return std::make_unique<SemiAutomaticTrigger>(2.0f); },
       100,
       {{1, Press}},
       {1}},
      {"semi-automatic pressed again after the period: one more",
       [] { return std::make_unique<SemiAutomaticTrigger>(2.0f); },
       100,
       {{1, Press}, {50, Release}, {60, Press}},
       {1, 60}},
      {"semi-automatic pressed again within the period fires when it is reached",
       [] { return std::make_unique<SemiAutomaticTrigger>(2.0f); },
       100,
       {{1, Press}, {5, Release}, {10, Press}},
       {1, 33}},
      {"semi-automatic with attack speed 0 never fires",
       [] {
         auto t = std::make_unique<SemiAutomaticTrigger>(2.0f);
         t->SetAttackSpeed(0.0f);
         return t;
       },
       100,
       {{1, Press}},
       {}},
  };
  for (const auto& row : table) {
    auto trigger = row.make();
    EXPECT_EQ(ShotFrames(*trigger, row.frames, row.steps), row.shots) << row.name;
  }
}

TEST(Triggers, SetFireRateTakesTheLevelsRate) {
  WeaponLevelDefinition level;
  level.fireRate = 5.0f;
  WeaponCreationData data;
  // data holds a bare pointer, so level has to be alive when SetFireRate reads it.
  data.level = &level;
  AutomaticTrigger trigger(10.0f);
  trigger.SetFireRate(data);
  // The clock runs on from creation (0.1 s); at 5/s the first shot is due at
  // 0.2 s, then every 0.2 s from the frame of the last one.
  EXPECT_EQ(ShotFrames(trigger, 33, {{1, Press}}), (std::vector<int>{7, 20, 33}));
}

// Both the value handed back and the value stored are given, so a limit applied to just one of
// them shows.
struct InventoryCase {
  const char* name;
  std::function<int(WeaponInventory&)> act;
  int returned;
  int stored;
};

// -1 means unlimited and is also the lowest count kept, so -5 ends as -1. The maximum cuts a count
// set later (150 to 100) as well as one already stored (80 to 50), but leaves -1 alone.
TEST(WeaponInventory, CountsStayWithinMinusOneAndTheMaximum) {
  const InventoryCase table[] = {
      {"no maximum yet: 0", [](WeaponInventory& i) { return i.SetAmmoCount("g", 25); }, 0, 0},
      {"no maximum yet: -1 stays", [](WeaponInventory& i) { return i.SetAmmoCount("g", -1); }, -1,
       -1},
      {"above the maximum",
       [](WeaponInventory& i) {
         i.SetMaxAmmo("g", 100);
         return i.SetAmmoCount("g", 150);
       },
       100, 100},
      {"below -1",
       [](WeaponInventory& i) {
         i.SetMaxAmmo("g", 100);
         return i.SetAmmoCount("g", -5);
       },
       -1, -1},
      {"lower maximum lowers the count",
       [](WeaponInventory& i) {
         i.SetMaxAmmo("g", 100);
         i.SetAmmoCount("g", 80);
         return i.SetMaxAmmo("g", 50);
       },
       50, 50},
      {"lower maximum keeps unlimited",
       [](WeaponInventory& i) {
         i.SetMaxAmmo("g", 100);
         i.SetAmmoCount("g", -1);
         return i.SetMaxAmmo("g", 50);
       },
       -1, -1},
      {"maximum -1 makes any count unlimited",
       [](WeaponInventory& i) {
         i.SetMaxAmmo("g", 100);
         i.SetAmmoCount("g", 70);
         return i.SetMaxAmmo("g", -1);
       },
       -1, -1},
      {"a new group's maximum leaves count 0",
       [](WeaponInventory& i) { return i.SetMaxAmmo("g", 30); }, 0, 0},
  };
  for (const auto& row : table) {
    WeaponInventory inventory;
    EXPECT_EQ(row.act(inventory), row.returned) << row.name;
    // at throws for a group that has no entry, so the call under test must have created one, even
    // without a maximum.
    EXPECT_EQ(inventory.ammoCounts.at("g"), row.stored) << row.name;
  }
}

TEST(WeaponInventory, LevelsOfWeaponsNeverGivenAreMinusOne) {
  WeaponInventory inventory;
  EXPECT_EQ(inventory.GetWeaponLevel("pistol"), -1);
  // Level 0 is a real level and differs from -1. The lookup is case-sensitive, so "Pistol" stays
  // unknown.
  inventory.weaponLevels["pistol"] = 0;
  EXPECT_EQ(inventory.GetWeaponLevel("pistol"), 0);
  EXPECT_EQ(inventory.GetWeaponLevel("Pistol"), -1);
}

}  // namespace
}  // namespace vantorq::weapon
