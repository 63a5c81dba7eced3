// The weapon holder on the headless game: inventory, ammunition, selection,
// stats, the per-frame bookkeeping and the presentation of pulls, releases
// and shots, with a firing probe weapon and real effect and shell objects.

#include "game/components/fight/spineweaponcomponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "common/platform/runtimeerror.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/safegameobjectptr.h"
#include "graphics/scenegraph/transform.h"
#include "input/mapping/gameactions.h"
#include "logcapture.h"
#include "sound/engine/soundengine.h"
#include "util/random/easyrandom.h"
#include "weapontest.h"

namespace vantorq {
namespace {

using test::LogCapture;
using test::weapons::HolderProperties;
using test::weapons::ProbeWeapon;
using test::weapons::WeaponBench;
using test::weapons::WeaponLog;
using test::weapons::Weapons;

// Drives the weapon holder on a small bench and compares its state, and the sounds, animations,
// display entries and texts it sends, with exact expectations. A test spawns a holder, attaches a
// WeaponLog, acts on the component directly or through posted events, and runs frames. Logs,
// captures and Spawned see nothing from before their creation, so the order of these steps
// matters. Firing is timed in bench frames, 64 to the second, from which the shot counts follow.
// Id gives a name the hexadecimal form in which the log prints sound ids.
std::string Id(const std::string& name) {
  return test::weapons::Hex(soundengine::GetIDFromString(name));
}

// Writes the selection as name@level, with the level counted from 0. The weapon is tested first
// because definition and level are null when there is none.
std::string CurrentName(SpineWeaponComponent& weapons) {
  if (weapons.GetCurrentWeapon() == nullptr) return "none";
  return weapons.GetCurrentDefinition()->name + "@" +
         std::to_string(weapons.GetCurrentLevel()->index);
}

void Act(GameObject* holder, GameAction action) { holder->PostEvent(GameActionEvent(action)); }

// Runs frames until the probe has fired `count` more shots (at most 10 s).
void FrameUntilShots(WeaponBench& bench, std::size_t count) {
  // The target is relative to what has been fired so far, so calls can follow each other within a
  // test.
  const std::size_t target = ProbeWeapon::Shots().size() + count;
  for (int i = 0; i < 640 && ProbeWeapon::Shots().size() < target; ++i) bench.Frames(1);
  // Frames run one at a time, so the helper stops in the very frame of the last shot. The equality
  // fails both when the limit runs out and when one frame fires past the target. A failure here
  // leaves this helper only; the calling test goes on.
  ASSERT_EQ(ProbeWeapon::Shots().size(), target);
}

// Counts the objects of each type the factory builds, and keeps their events
// of kicks and spins.
class Spawned {
 public:
  explicit Spawned(EntityFactory& factory) : factory_(factory) {
    // The callback captures this, so the object must stay in place and the destructor must take
    // the callback out again. Declare a Spawned after its bench, so that it goes before the
    // factory does.
    id_ = factory.AddCreationCallback([this](GameObject* object) {
      ++counts[object->GetType()];
      // Every type is counted, but recorders are attached to shells alone. They are connected
      // while the shell is being created, early enough to hear the kick and spin sent to it
      // afterwards.
      if (object->GetType() != "Shell") return;
      kicks.push_back(std::make_unique<test::EventRecorder<ApplyPhysicsKickEvent>>(object));
      spins.push_back(std::make_unique<test::EventRecorder<SetAngularVelocityEvent>>(object));
      shells.push_back(object);
    });
  }
  ~Spawned() { factory_.RemoveCreationCallback(id_); }

  std::map<std::string, int> counts;
  // Filled in step with kicks and spins, so one index names the same shell in all three. The
  // pointers are not owning and may outlive their shells; use them for counting, not for access.
  std::vector<GameObject*> shells;
  // Held through pointers so that growth of the vector does not move a recorder that is already
  // listening.
  std::vector<std::unique_ptr<test::EventRecorder<ApplyPhysicsKickEvent>>> kicks;
  std::vector<std::unique_ptr<test::EventRecorder<SetAngularVelocityEvent>>> spins;

 private:
  EntityFactory& factory_;
  EntityFactory::CallbackId id_ = 0;
};

// --- construction -------------------------------------------------------------------

TEST(SpineWeaponComponent, ConstructionFailsOnlyWithoutGraphicsOrMuzzle) {
  struct Case {
    const char* what;
    bool graphics;
    PropertyMap more;
    const char* error;    // thrown, or null
    const char* warning;  // logged, or null
    const char* current;
  };
  // Two kinds of outcome share the table. Rows with an error must throw from Spawn, and their
  // current is null since no holder comes to be. The other rows must spawn with a warning, and
  // only an unknown initial weapon leaves the holder unarmed. The bad ammo weight does both: it
  // logs the failed conversion and then throws.
  const Case cases[] = {
      {"no graphics component",
       false,
       {},
       "'vantorq::SpineWeaponComponent::SpineWeaponComponent' requests component "
       "'SpineGraphicsComponent', either missing or components specified in wrong order",
       nullptr,
       nullptr},
      {"unknown muzzle bone",
       true,
       {{"muzzleBone", "nope"}},
       "invalid muzzleBone name 'nope'",
       nullptr,
       nullptr},
      {"unknown theme",
       true,
       {{"overlayTextTheme", "clown"}},
       nullptr,
       "invalid overlay text theme 'clown'",
       "blaster@0"},
      {"unknown ejection port",
       true,
       {{"ejectionPortBone", "nope"}},
       nullptr,
       "invalid ejectionPortBone name 'nope'",
       "blaster@0"},
      {"unknown initial weapon",
       true,
       {{"initWeapon", "nothing"}},
       nullptr,
       "invalid weapon name 'nothing'",
       "none"},
      {"ammo weight that is no number",
       true,
       {{"ammoWeights", "{{cells, lots}}"}},
       "invalid property convertion [property: 'ammoWeights', value: '{{cells, lots}}']",
       "cannot convert property to desired type",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponBench bench;
    LogCapture log;
    // The order of this list is the order of construction the holder depends on: graphics must
    // come before the weapon component, which looks it up.
    std::vector<test::ComponentSpec> components;
    if (c.graphics) {
      components.push_back(
          {"@SpineGraphicsComponent", test::fixtures::SpineGraphics(bench.skeleton.Id())});
    }
    components.push_back({"@SpineWeaponComponent", HolderProperties("blaster", 10, true, c.more)});
    if (c.error != nullptr) {
      try {
        bench.core.Spawn("holder", components);
        ADD_FAILURE() << "no error";
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.GetMessage(), c.error);
      }
      if (c.warning != nullptr) EXPECT_TRUE(log.Contains(c.warning));
      continue;
    }
    GameObject* holder = bench.core.Spawn("holder", components);
    EXPECT_TRUE(log.Contains(c.warning));
    EXPECT_EQ(CurrentName(Weapons(holder)), c.current);
    // One frame shows that a holder that only warned, even one without a weapon or ejection port,
    // also survives its update.
    bench.Frames(1);
  }
}

TEST(SpineWeaponComponent, WithoutWeaponActionsDoNothingAndSlotsSelectOnlyHeldWeapons) {
  WeaponBench bench;
  GameObject* holder = bench.SpawnHolder(HolderProperties("", 0, true));
  SpineWeaponComponent& weapons = Weapons(holder);
  WeaponLog log(holder);
  // Fire, stop, next, previous and direct slot choices are all sent to an unarmed holder, since
  // each takes its own path to a current weapon that is null here.
  for (GameAction action :
       {GameAction::FIRE_PRIMARY_START, GameAction::FIRE_PRIMARY_STOP,
        GameAction::FIRE_SECONDARY_START, GameAction::FIRE_SECONDARY_STOP, GameAction::NEXT_SLOT,
        GameAction::PREV_SLOT, GameAction::SLOT0, GameAction::SLOT2, GameAction::SLOT9}) {
    Act(holder, action);
  }
  bench.Frames(10);
  EXPECT_EQ(CurrentName(weapons), "none");
  EXPECT_FALSE(weapons.IsTriggerHeld());
  EXPECT_TRUE(log.Take().empty());
  EXPECT_TRUE(ProbeWeapon::Shots().empty());

  weapons.EnableWeaponLevel("cannon", 0, false, false);  // no weapon yet: selected
  EXPECT_EQ(CurrentName(weapons), "cannon@0");
  Act(holder, GameAction::SLOT0);  // blaster is not held
  EXPECT_EQ(CurrentName(weapons), "cannon@0");
}

// --- inventory ----------------------------------------------------------------------

std::vector<std::string> GuiEntries(WeaponLog& log) {
  // Keeps the entries meant for the display and leaves out sounds, switches and animations.
  // Reading also empties the log, so a second call returns only what came since.
  return log.Take({"ammo", "new", "select", "tooltip"});
}

TEST(SpineWeaponComponent, GivingWeaponsAnnouncesAndSelectsByTheSlotRule) {
  struct Case {
    const char* what;
    const char* initWeapon;
    // An empty function is allowed and skipped. What it causes is taken out of the log before act
    // runs.
    std::function<void(SpineWeaponComponent&)> before;  // not logged
    std::function<void(SpineWeaponComponent&)> act;
    std::vector<std::string> gui;
    const char* current;
    int cells;  // count of the group "cells" afterwards
  };
  // A given weapon is selected when none is current or when it raises the level of the current
  // one; another slot or a lower level is only recorded. The ammo entry reads count/maximum and
  // comes first, the new and select entries end in level and slot. A group without a maximum shows
  // 2147483647, the largest 32-bit count.
  const Case cases[] = {
      {"the level already held is silent",
       "blaster",
       nullptr,
       [](auto& w) { w.EnableWeaponLevel("blaster", 0, false, true); },
       {},
       "blaster@0",
       20},
      {"a first weapon is selected, with its tooltip",
       "",
       nullptr,
       [](auto& w) { w.EnableWeaponLevel("blaster", 0, false, true); },
       {"ammo cells 0/50", "new blaster cells 0 0", "tooltip tip.blaster", "select blaster 0 0"},
       "blaster@0",
       0},
      {"no tooltip unless asked",
       "",
       nullptr,
       [](auto& w) { w.EnableWeaponLevel("blaster", 0, false, false); },
       {"ammo cells 0/50", "new blaster cells 0 0", "select blaster 0 0"},
       "blaster@0",
       0},
      {"an upgrade of the current weapon is selected",
       "blaster",
       nullptr,
       [](auto& w) { w.UpgradeWeapon("blaster", true); },
       {"ammo cells 20/30", "new blaster cells 1 0", "select blaster 1 0"},
       "blaster@1",
       20},
      {"another slot is recorded, not selected",
       "blaster",
       nullptr,
       [](auto& w) { w.UpgradeWeapon("cannon", false); },
       {"ammo shells 0/8", "new cannon shells 0 2"},
       "blaster@0",
       20},
      {"a weapon without a slot reaches the page with slot -1",
       "",
       nullptr,
       [](auto& w) { w.EnableWeaponLevel("noslot", 0, false, false); },
       {"ammo cells 0/2147483647", "new noslot cells 0 -1", "select noslot 0 -1"},
       "noslot@0",
       0},
      {"a lower level clamps the count and does not reselect",
       "blaster",
       [](auto& w) {
         // 45 fits under the maximum of 50 at level 0. Giving level 1 later, with its maximum of
         // 30, cuts the count to 30 although level 2 stays selected.
         w.SetAmmoGroupCount("cells", 45);
         w.EnableWeaponLevel("blaster", 2, false, false);
       },
       [](auto& w) { w.EnableWeaponLevel("blaster", 1, false, false); },
       {"ammo cells 30/30", "new blaster cells 1 0"},
       "blaster@2",
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponBench bench;
    // The 20 rounds belong to the initial weapon. In the rows that start without one they are not
    // kept for later, which is why cells is 0 there after the blaster is given.
    GameObject* holder = bench.SpawnHolder(HolderProperties(c.initWeapon, 20, true));
    SpineWeaponComponent& weapons = Weapons(holder);
    WeaponLog log(holder);
    if (c.before) c.before(weapons);
    log.Take();
    c.act(weapons);
    EXPECT_EQ(GuiEntries(log), c.gui);
    EXPECT_EQ(CurrentName(weapons), c.current);
    EXPECT_EQ(weapons.GetInventory().ammoCounts.at("cells"), c.cells);
    // Inventory and weapon each hold a count, and both must agree right after the change. If they
    // differed, the next frame's bookkeeping would announce a correction, which the check after
    // the frame would catch.
    EXPECT_EQ(weapons.GetCurrentWeapon()->GetAmmo(), c.cells);
    bench.Frames(1);  // the weapon agrees with the inventory: nothing more to tell
    EXPECT_TRUE(GuiEntries(log).empty());
  }
}

TEST(SpineWeaponComponent, BadRequestsWarnAndChangeNothing) {
  struct Case {
    std::function<void(SpineWeaponComponent&)> act;
    const char* warning;
  };
  // A weapon can be set only up to the level held: with blaster at level 0, blaster@1 is locked,
  // and so is cannon@0, which is not held at all. Names and the range of levels are checked when
  // giving a weapon, and ammunition needs a known group and, for shares, a weight.
  const Case cases[] = {
      {[](auto& w) { w.SetWeapon("nothing", 0); }, "invalid weapon name 'nothing'"},
      {[](auto& w) { w.EnableWeaponLevel("nothing", 0, false, true); },
       "invalid weapon name 'nothing'"},
      {[](auto& w) { w.UpgradeWeapon("nothing", true); }, "invalid weapon type 'nothing'"},
      {[](auto& w) { w.EnableWeaponLevel("blaster", 3, false, true); },
       "invalid weapon level 3 for weapon 'blaster'"},
      {[](auto& w) { w.EnableWeaponLevel("blaster", -1, false, true); },
       "invalid weapon level -1 for weapon 'blaster'"},
      {[](auto& w) { w.SetWeapon("cannon", 0); }, "weapon level locked 'cannon@0'"},
      {[](auto& w) { w.SetWeapon("blaster", 1); }, "weapon level locked 'blaster@1'"},
      // Not held: the held level -1 is not below it, and there is no level -1.
      {[](auto& w) { w.SetWeapon("cannon", -1); }, "invalid weapon level -1 for weapon 'cannon'"},
      {[](auto& w) { w.SetAmmoGroupCount("plasma", 3); }, "invalid ammo group 'plasma'"},
      {[](auto& w) { w.AddAmmoGroupCountNorm("rockets", 0.5f); },
       "missing ammo weight for ammo group 'rockets'"},
  };
  // One holder serves all the rows. That works only because every request must leave it untouched,
  // so a row that did change something would also fail the rows after it.
  WeaponBench bench;
  GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", 20, true));
  SpineWeaponComponent& weapons = Weapons(holder);
  WeaponLog log(holder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    LogCapture capture;
    c.act(weapons);
    EXPECT_EQ(capture.Count(c.warning), 1u);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(CurrentName(weapons), "blaster@0");
    EXPECT_EQ(weapons.GetInventory().weaponLevels.size(), 1u);
    EXPECT_EQ(weapons.GetInventory().ammoCounts.at("cells"), 20);
  }
  // An upgrade past the last level ends in the level warning.
  LogCapture capture;
  // Three upgrades from level 0 ask for levels 1, 2 and 3. The third is refused, and the holder
  // stays at level 2.
  weapons.UpgradeWeapon("blaster", false);
  weapons.UpgradeWeapon("blaster", false);
  weapons.UpgradeWeapon("blaster", false);
  EXPECT_EQ(capture.Count("invalid weapon level 3 for weapon 'blaster'"), 1u);
  EXPECT_EQ(CurrentName(weapons), "blaster@2");
}

// A weapon that cannot be made leaves the holder without a weapon, the one it
// had included, until the next weapon that can be made; the held trigger is
// kept.
TEST(SpineWeaponComponent, FailedWeaponCreationLeavesNoWeapon) {
  // The two failures come from different stages: the first type has no factory at all, while the
  // second is known but lacks a property it needs.
  const std::pair<const char*, const char*> cases[] = {
      {"broken", "unable to set weapon, error: 'no factory for weapon type nosuchtype'"},
      {"spinner",
       "unable to set weapon, error: 'weapon property 'startUpTime' missing for weapon "
       "'spinner@0''"},
  };
  for (const auto& [name, warning] : cases) {
    SCOPED_TRACE(name);
    WeaponBench bench;
    GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", -1, true));
    SpineWeaponComponent& weapons = Weapons(holder);
    // The trigger is pulled and a shot awaited first, so that the silence after the failure comes
    // from the missing weapon and not from an idle trigger.
    weapons.PullTrigger();
    FrameUntilShots(bench, 1);
    LogCapture capture;
    // Giving the weapon only records it, as its slot is not the current one. The creation is tried
    // by SetWeapon below, hence a single warning for the two calls.
    weapons.EnableWeaponLevel(name, 0, false, false);
    weapons.SetWeapon(name, 0);
    EXPECT_EQ(capture.Count(warning), 1u);
    EXPECT_EQ(weapons.GetCurrentWeapon(), nullptr);
    EXPECT_EQ(weapons.GetCurrentDefinition(), nullptr);
    EXPECT_EQ(weapons.GetCurrentLevel(), nullptr);
    EXPECT_TRUE(weapons.IsTriggerHeld());
    const std::size_t shots = ProbeWeapon::Shots().size();
    bench.Frames(30);  // unarmed: nothing fires
    EXPECT_EQ(ProbeWeapon::Shots().size(), shots);
    weapons.SetWeapon("blaster", 0);
    EXPECT_EQ(CurrentName(weapons), "blaster@0");
  }
  // A hearer that fails while the new weapon is voiced fails the change the
  // same way.
  WeaponBench bench;
  GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", -1, true));
  SpineWeaponComponent& weapons = Weapons(holder);
  struct FailingHearer {
    void On(const WWisePlayEvent&) { VANTORQ_THROW("no voice for it"); }
  } hearer;
  // Connected after the spawn, so the initial weapon is voiced without trouble and only the
  // upgrade meets the exception. Being declared after hearer, the connection ends before the
  // object it calls.
  const eventsystem::ScopedConnection connection =
      holder->GetEventQueue().Connect(&hearer, &FailingHearer::On);
  LogCapture capture;
  weapons.UpgradeWeapon("blaster", false);
  EXPECT_EQ(capture.Count("unable to set weapon, error: 'no voice for it'"), 1u);
  EXPECT_EQ(weapons.GetCurrentWeapon(), nullptr);
  EXPECT_EQ(weapons.GetCurrentDefinition(), nullptr);
  // The level is recorded before the weapon is made, so it stays in the inventory although the
  // selection failed.
  EXPECT_EQ(weapons.GetInventory().GetWeaponLevel("blaster"), 1);
}

// --- ammunition ---------------------------------------------------------------------

TEST(SpineWeaponComponent, AmmunitionIsClampedCappedAndAddedByWeight) {
  struct Case {
    const char* what;
    std::function<void(SpineWeaponComponent&)> act;
    std::map<std::string, int> counts;
    // Blaster uses cells, so rows that touch only shells or rockets expect the untouched 20 here.
    int weaponAmmo;  // of the current blaster
  };
  // Shares are the fraction of the weight cut to a whole number: 0.33 of 30 is 9.9 and adds 9,
  // giving 29 from 20. Without a group name the default groups cells and shells both receive, so
  // half of the weights 30 and 4 adds 15 and 2. After that the group's maximum applies, and
  // unlimited absorbs whatever is added.
  const Case cases[] = {
      {"a negative count is unlimited",
       [](auto& w) { w.SetAmmoGroupCount("cells", -5); },
       {{"cells", -1}},
       -1},
      {"a count above the maximum is the maximum",
       [](auto& w) { w.SetAmmoGroupCount("cells", 70); },
       {{"cells", 50}},
       50},
      {"a group not held is capped by its first weapon's first level",
       [](auto& w) { w.SetAmmoGroupCount("shells", 20); },
       {{"shells", 8}},
       20},
      {"a group without maximum caps nothing",
       [](auto& w) { w.SetAmmoGroupCount("rockets", 2000000000); },
       {{"rockets", 2000000000}},
       20},
      {"half of weight 30 is 15",
       [](auto& w) { w.AddAmmoGroupCountNorm("cells", 0.5f); },
       {{"cells", 35}},
       35},
      {"0.33 of weight 30 is 9",
       [](auto& w) { w.AddAmmoGroupCountNorm("cells", 0.33f); },
       {{"cells", 29}},
       29},
      {"counted ammunition", [](auto& w) { w.AddAmmoGroupCount("cells", 7); }, {{"cells", 27}}, 27},
      {"no group: every default group",
       [](auto& w) { w.AddAmmoGroupCount("", 5); },
       {{"cells", 25}, {"shells", 5}},
       25},
      {"no group, by weight: every default group",
       [](auto& w) { w.AddAmmoGroupCountNorm("", 0.5f); },
       {{"cells", 35}, {"shells", 2}},
       35},
      {"unlimited stays unlimited with a pickup",
       [](auto& w) {
         w.SetAmmoGroupCount("cells", -1);
         w.AddAmmoGroupCount("cells", 10);
       },
       {{"cells", -1}},
       -1},
      {"unlimited stays unlimited with a weighted pickup",
       [](auto& w) {
         w.SetAmmoGroupCount("cells", -1);
         w.AddAmmoGroupCountNorm("", 1.0f);
       },
       {{"cells", -1}, {"shells", 4}},
       -1},
      // Sums and shares that leave 32 bits stop at its end (then the maximum).
      {"a sum beyond 32 bits stops at its end",
       [](auto& w) {
         // 4000000000 does not fit a signed 32-bit count. If the sum wrapped it could turn
         // negative, and a negative count means unlimited; the expected value is therefore the
         // largest int, 2147483647.
         w.SetAmmoGroupCount("rockets", 2000000000);
         w.AddAmmoGroupCount("rockets", 2000000000);
       },
       {{"rockets", 2147483647}},
       20},
      {"a share beyond 32 bits fills the group",
       [](auto& w) { w.AddAmmoGroupCountNorm("cells", 1e30f); },
       {{"cells", 50}},
       50},
      {"a fraction that is no number adds nothing",
       [](auto& w) { w.AddAmmoGroupCountNorm("cells", std::numeric_limits<float>::quiet_NaN()); },
       {{"cells", 20}},
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponBench bench;
    GameObject* holder = bench.SpawnHolder(
        HolderProperties("blaster", 20, true, {{"ammoWeights", "{{cells, 30}, {shells, 4}}"}}));
    SpineWeaponComponent& weapons = Weapons(holder);
    WeaponLog log(holder);
    c.act(weapons);
    for (const auto& [group, count] : c.counts) {
      EXPECT_EQ(weapons.GetInventory().ammoCounts.at(group), count) << group;
    }
    EXPECT_EQ(weapons.GetCurrentWeapon()->GetAmmo(), c.weaponAmmo);
    // Every change is announced with the stored count.
    const std::vector<std::string> ammo = log.Take({"ammo"});
    ASSERT_FALSE(ammo.empty());
    // The last key of the map is the group announced last: for additions without a group name
    // cells comes first and shells after it.
    const auto& [group, count] = *c.counts.rbegin();
    // Finding the text at position 0 is a prefix test. The maximum after the slash is left open
    // because it differs between the groups.
    EXPECT_EQ(ammo.back().rfind("ammo " + group + " " + std::to_string(count) + "/", 0), 0u)
        << ammo.back();
  }
}

// --- selection ----------------------------------------------------------------------

TEST(SpineWeaponComponent, SlotsSelectHeldWeaponsAndWrapAround) {
  WeaponBench bench;
  GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", 0, false));
  SpineWeaponComponent& weapons = Weapons(holder);
  Act(holder, GameAction::NEXT_SLOT);  // one weapon: nothing to go to
  EXPECT_EQ(CurrentName(weapons), "blaster@0");
  weapons.EnableWeaponLevel("cannon", 0, false, false);
  weapons.EnableWeaponLevel("launcher", 0, false, false);
  WeaponLog log(holder);
  struct Step {
    GameAction action;
    const char* current;
  };
  // Blaster, cannon and launcher sit in slots 0, 2 and 5. Next from 5 wraps to 0, previous from 0
  // wraps to 5, and previous from 5 skips the empty slots down to 2. Choosing the current slot, or
  // the empty slots 3 and 7, must keep the weapon.
  const Step steps[] = {
      {GameAction::SLOT5, "launcher@0"},     {GameAction::NEXT_SLOT, "blaster@0"},
      {GameAction::PREV_SLOT, "launcher@0"}, {GameAction::PREV_SLOT, "cannon@0"},
      {GameAction::SLOT2, "cannon@0"},       {GameAction::SLOT3, "cannon@0"},
      {GameAction::SLOT7, "cannon@0"},       {GameAction::NEXT_SLOT, "launcher@0"},
  };
  std::string previous = CurrentName(weapons);
  for (const Step& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.action));
    Act(holder, step.action);
    EXPECT_EQ(CurrentName(weapons), step.current);
    // A selection that changes nothing sends nothing.
    const std::size_t sent = log.Take({"sound"}).size();
    // Each real selection plays exactly one select sound, so the number of sounds tells a change
    // from a request that was ignored.
    EXPECT_EQ(sent, previous == step.current ? 0u : 1u);
    previous = step.current;
  }
}

TEST(SpineWeaponComponent, SelectionSetsTheSoundSwitchesAndAnimations) {
  WeaponBench bench;
  GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", 0, true));
  SpineWeaponComponent& weapons = Weapons(holder);
  // The first upgrade gives the cannon at level 0, the second raises it to level 1. Neither
  // selects it, because the blaster in slot 0 is current.
  weapons.UpgradeWeapon("cannon", false);
  weapons.UpgradeWeapon("cannon", false);
  WeaponLog log(holder);
  Act(holder, GameAction::SLOT2);
  // The switches must precede the sound, since they choose how it is voiced. Their level names
  // count from 1, so index 1 is level_2, while the select entry at the end keeps the index and
  // adds slot 2.
  const std::vector<std::string> expected = {
      "switch EAFBB478 " + Id("otherprobe"),
      "switch 18234BE2 " + Id("level_2"),
      "sound 10EC3684",
      "clear 2",  // the second level names no animations
      "select cannon 1 2",
  };
  EXPECT_EQ(log.Take(), expected);
  Act(holder, GameAction::SLOT0);
  // The hold animation is queued on the track of the select animation, so it follows that one
  // instead of replacing it. The animations left on track 2 are cleared in between.
  const std::vector<std::string> back = {
      "switch EAFBB478 " + Id("probe"),
      "switch 18234BE2 " + Id("level_1"),
      "sound 10EC3684",
      "anim select track 1 record",
      "clear 2",
      "anim hold track 1 loop queue",
      "select blaster 0 0",
  };
  EXPECT_EQ(log.Take(), back);
}

// The demo banks name the weapon's events by these texts.
TEST(SpineWeaponComponent, SoundIdsAreThoseOfTheBankNames) {
  // The numbers are hashes of the names, so a changed constant or a renamed bank event shows up
  // here. The two bare values are the switch groups seen in the selection test above.
  const std::pair<std::uint32_t, const char*> table[] = {
      {weaponsound::kSelect, "weapon_switch"},
      {weaponsound::kTriggerPull, "weapon_attack_start"},
      {weaponsound::kTriggerRelease, "weapon_attack_stop"},
      {weaponsound::kShot, "weapon_muzzle_flash"},
      {weaponsound::kOutOfAmmo, "weapon_out_of_ammo"},
      {0xEAFBB478u, "weapon_type"},
      {0x18234BE2u, "weapon_level"},
  };
  for (const auto& [id, name] : table) EXPECT_EQ(soundengine::GetIDFromString(name), id) << name;
}

// --- stats and firing over frames ---------------------------------------------------

TEST(SpineWeaponComponent, StatsReachTheCurrentAndLaterWeapons) {
  WeaponBench bench;
  GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", -1, false));
  SpineWeaponComponent& weapons = Weapons(holder);
  statsystem::AttackStats attack;
  attack.damageMultiplier = 3.0f;
  attack.critChance = 0.25f;
  // Sent while the first blaster is current; the upgrade further down builds another weapon, which
  // never sees this event. The holder has to keep the stats and hand them on.
  holder->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::Attack, attack));
  EXPECT_EQ(weapons.GetCurrentWeapon()->GetAttackStats().damageMultiplier, 3.0f);
  // Here the 2 is the attack speed, which comes with the common stats and not with the attack
  // stats.
  holder->PostEvent(StatsChangedEvent::Make(statsystem::StatsKind::EntityCommon,
                                            statsystem::CommonStats{2.0f, 1.0f}));
  // Other kinds are not attack stats.
  holder->PostEvent(
      StatsChangedEvent::Make(statsystem::StatsKind::Defense, statsystem::DefenseStats{}));
  weapons.UpgradeWeapon("blaster", false);
  EXPECT_EQ(weapons.GetCurrentWeapon()->GetAttackStats().critChance, 0.25f);

  // Level 1 fires 16 shots a second, at attack speed 2 thirty-two.
  weapons.PullTrigger();
  // 64 frames are one second: 16 shots at attack speed 1, doubled to 32.
  bench.Frames(64);
  EXPECT_EQ(ProbeWeapon::Shots().size(), 32u);
}

TEST(SpineWeaponComponent, HeldTriggerCarriesOverAnUpgradeButNotATypeChange) {
  WeaponBench bench;
  GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", -1, false));
  SpineWeaponComponent& weapons = Weapons(holder);
  weapons.EnableWeaponLevel("cannon", 0, false, false);
  // The cannon needs ammunition here, or its silence after the switch could be blamed on an empty
  // weapon instead of the trigger.
  weapons.SetAmmoGroupCount("shells", 5);
  WeaponLog log(holder);
  weapons.PullTrigger();
  // Level 0 fires every 8 frames and level 1 every 4. Four frames after a shot the old level would
  // still wait, while the upgraded one is already due.
  FrameUntilShots(bench, 2);  // 8 a second
  bench.Frames(4);            // the next shot of the faster level is due
  const glm::vec2 muzzle = weapons.GetMuzzleBoneNode()->GetWorldPosition();
  // Guards the position check below: a muzzle at the origin would match a shot whose place was
  // never set.
  ASSERT_NE(muzzle, glm::vec2(0.0f, 0.0f));
  log.Take();

  weapons.UpgradeWeapon("blaster", false);
  // The upgrade replays the start and loop animations as a fresh pull would, because the trigger
  // stays held across it.
  EXPECT_EQ(log.Take({"anim"}),
            (std::vector<std::string>{"anim select track 1 record", "anim start track 2",
                                      "anim loop track 2 loop queue"}));
  const std::size_t before = ProbeWeapon::Shots().size();
  bench.Frames(1);
  // The new weapon's first shot leaves at once, from the muzzle.
  ASSERT_EQ(ProbeWeapon::Shots().size(), before + 1);
  EXPECT_EQ(ProbeWeapon::Shots().back(), muzzle);
  bench.Frames(63);
  // One shot in the first frame and then one every 4 frames: 63 more frames hold 15 of them, 16 in
  // all.
  EXPECT_EQ(ProbeWeapon::Shots().size() - before, 16u);

  // Another type: neither idle nor start animations, and no shot until pulled again.
  log.Take();
  Act(holder, GameAction::SLOT2);
  EXPECT_EQ(CurrentName(weapons), "cannon@0");
  EXPECT_EQ(log.Take({"anim"}), std::vector<std::string>{"anim select track 1 record"});
  // The trigger still counts as held after the change of type, yet the new weapon does not fire.
  // The flag alone must not be read as firing; it takes another pull.
  EXPECT_TRUE(weapons.IsTriggerHeld());
  const std::size_t held = ProbeWeapon::Shots().size();
  bench.Frames(60);
  EXPECT_EQ(ProbeWeapon::Shots().size(), held);
  weapons.PullTrigger();
  FrameUntilShots(bench, 1);
}

TEST(SpineWeaponComponent, LowAmmunitionTextShowsOncePerArming) {
  struct Case {
    const char* what;
    bool isActor;
    const char* weights;
    int start;
    std::size_t texts;
  };
  // The weight is also the threshold. From 30 the first shot leaves 29, below it, and shows the
  // text; 28 and 27 stay silent, the refill to 30 arms it again, and the next shot gives the
  // second text. From 40 three shots leave 37, so only the shot after the count is set to 30 shows
  // one.
  const Case cases[] = {
      {"falling below the weight, and again after a refill", true, "{{cells, 30}}", 30, 2},
      {"above the weight until the refill", true, "{{cells, 30}}", 40, 1},
      {"an enemy never", false, "{{cells, 30}}", 30, 0},
      {"weight 0 never", true, "{{cells, 0}}", 30, 0},
      {"unlimited never", true, "{{cells, 30}}", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponBench bench;
    GameObject* holder = bench.SpawnHolder(
        HolderProperties("blaster", c.start, c.isActor, {{"ammoWeights", c.weights}}));
    SpineWeaponComponent& weapons = Weapons(holder);
    WeaponLog log(holder);
    weapons.PullTrigger();
    FrameUntilShots(bench, 3);
    // The unlimited row must stay at -1. Setting it to 30 would turn it into a counted weapon that
    // then shows the text.
    weapons.SetAmmoGroupCount("cells", c.start == -1 ? -1 : 30);
    FrameUntilShots(bench, 1);
    log.Take();
    ASSERT_EQ(log.texts.size(), c.texts);
    for (const AddDamageOverlayText& text : log.texts) {
      EXPECT_EQ(text.text, "low ammo");
      EXPECT_EQ(text.color, glm::vec4(255.0f, 138.0f, 0.0f, 255.0f));
      EXPECT_EQ(text.fontSize, 18);
      EXPECT_EQ(text.position, holder->GetTransform()->GetWorldPosition() + glm::vec2(0, 40));
      EXPECT_EQ(text.travel, glm::vec2(0.0f, 100.0f));
      EXPECT_EQ(text.duration, 2.0f);
    }
  }
}

TEST(SpineWeaponComponent, EmptyWeaponPlaysOutOfAmmoForEveryDueShot) {
  struct Case {
    const char* what;
    bool isActor;
    PropertyMap more;
    std::size_t texts;
  };
  // The rows differ in who holds the weapon and whether a text can be shown. An enemy gets
  // out-of-ammo texts through its theme, whereas the low-ammunition text is for the actor alone.
  const Case cases[] = {
      {"the player", true, {}, 3},
      {"an enemy with a theme", false, {{"overlayTextTheme", "bot"}}, 3},
      {"overlay texts off", true, {{"emmitOverlayText", "false"}}, 0},
      {"no theme", true, {{"overlayTextTheme", "clown"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponBench bench;
    GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", 2, c.isActor, c.more));
    SpineWeaponComponent& weapons = Weapons(holder);
    WeaponLog log(holder);
    weapons.PullTrigger();
    FrameUntilShots(bench, 2);
    bench.Frames(16);  // two more due shots find the weapon empty
    EXPECT_EQ(weapons.GetInventory().ammoCounts.at("cells"), 0);
    // In order: the pull, two shots, then the refusals of the empty weapon. The list is the same
    // in every row, so switching off the texts or naming an unknown theme must not silence the
    // sounds.
    const std::vector<std::string> sounds = {"sound AFC20D19", "sound C5C0C3A4", "sound C5C0C3A4",
                                             "sound EDACEFA1", "sound EDACEFA1", "sound EDACEFA1"};
    EXPECT_EQ(log.Take({"sound"}), sounds);
    ASSERT_EQ(log.texts.size(), c.texts);
    for (const AddDamageOverlayText& text : log.texts) {
      EXPECT_EQ(text.text, "out of ammo ");
      EXPECT_EQ(text.color, glm::vec4(219.0f, 0.0f, 0.0f, 255.0f));
      EXPECT_EQ(text.fontSize, 18);
      EXPECT_EQ(text.duration, 2.0f);
    }
  }
}

// --- muzzle effects, flashes and shells -------------------------------------------

TEST(SpineWeaponComponent, MuzzleEffectsFollowPullsAndReleases) {
  WeaponBench bench;
  Spawned spawned(bench.core.GetEntityFactory());
  GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", -1, false));
  SpineWeaponComponent& weapons = Weapons(holder);
  WeaponLog log(holder);

  weapons.PullTrigger();
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"sound AFC20D19", "anim start track 2",
                                                  "anim loop track 2 loop queue"}));
  GameObject* start = weapons.GetMuzzleStartObject();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->GetName(), "<weapon_muzzle_start>");
  EXPECT_EQ(start->GetTransform()->GetParent(), weapons.GetMuzzleBoneNode());
  // This pointer turns false once the object is gone, so the test can watch the effect end without
  // touching freed memory.
  SafeGameObjectPtr first(start);

  // A second pull ends the first effect before it makes the next one.
  weapons.PullTrigger();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->IsShuttingDown());
  // Being detached matters as much as shutting down: an ending effect that kept its parent would
  // go on following the muzzle.
  EXPECT_EQ(first->GetTransform()->GetParent(), nullptr);
  GameObject* second = weapons.GetMuzzleStartObject();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first.Get());
  EXPECT_EQ(spawned.counts["MuzzleStart"], 2);
  bench.Frames(3);
  log.Take();

  SafeGameObjectPtr held(second);
  // Taken before the release, because detaching changes what the effect's transform is relative
  // to. Its place in the world must not jump; the small tolerance below covers the rounding of
  // that conversion.
  const glm::vec2 place = second->GetTransform()->GetWorldPosition();
  weapons.ReleaseTrigger();
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"sound A77AFEF3", "anim stop track 2"}));
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->IsShuttingDown());
  EXPECT_EQ(held->GetTransform()->GetParent(), nullptr);
  const glm::vec2 now = held->GetTransform()->GetWorldPosition();
  EXPECT_NEAR(now.x, place.x, 1e-3f);
  EXPECT_NEAR(now.y, place.y, 1e-3f);
  EXPECT_EQ(weapons.GetMuzzleStartObject(), nullptr);
  GameObject* stop = weapons.GetMuzzleStopObject();
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->GetName(), "<weapon_muzzle_stop>");
  EXPECT_EQ(stop->GetTransform()->GetParent(), weapons.GetMuzzleBoneNode());

  // While the stop effect lives, a release makes no second one.
  weapons.PullTrigger();
  weapons.ReleaseTrigger();
  // The pull just before made a new start effect, but the stop effect from the earlier release is
  // still alive and is used as it is. Comparing the pointer and the count rules out a replacement.
  EXPECT_EQ(weapons.GetMuzzleStopObject(), stop);
  EXPECT_EQ(spawned.counts["MuzzleStop"], 1);
  bench.Frames(3);
  // Shutting down takes a few frames. Both ended start effects were still reachable above and must
  // be gone by now.
  EXPECT_FALSE(first);
  EXPECT_FALSE(held);

  // The holder's end ends its effects, off the bone that goes with it.
  weapons.PullTrigger();
  SafeGameObjectPtr last(weapons.GetMuzzleStartObject());
  SafeGameObjectPtr lastStop(weapons.GetMuzzleStopObject());
  ASSERT_TRUE(last);
  ASSERT_TRUE(lastStop);
  bench.core.Remove(holder);
  bench.Frames(1);
  // Either state is accepted after one frame: an effect has already gone, or it is ending and no
  // longer hangs on a bone that was removed with the holder.
  for (const SafeGameObjectPtr* effect : {&last, &lastStop}) {
    if (!*effect) continue;  // already gone
    EXPECT_TRUE((*effect)->IsShuttingDown());
    EXPECT_EQ((*effect)->GetTransform()->GetParent(), nullptr);
  }
  bench.Frames(3);
  EXPECT_FALSE(last);
}

TEST(SpineWeaponComponent, ShotsArePresentedAndAnnouncedUnlessEmptyOrExtra) {
  struct Case {
    const char* what;
    bool empty;
    bool announce;
    std::vector<std::string> log;
    int flashes;
  };
  // The switches are set again for every shot and before its sound, so the shot is voiced for the
  // weapon that fired it. Ids are built from blaster's type probe and its first level.
  const std::vector<std::string> presented = {"anim shoot track 3 record",
                                              "switch EAFBB478 " + Id("probe"),
                                              "switch 18234BE2 " + Id("level_1"), "sound C5C0C3A4"};
  std::vector<std::string> announced = presented;
  // An announced shot differs from an extra one by this entry alone, and it comes after the
  // presentation.
  announced.push_back("release 1");
  const Case cases[] = {
      {"nothing spawned", true, true, {}, 0},
      {"an extra shot", false, false, presented, 1},
      {"a shot", false, true, announced, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponBench bench;
    GameObject* holder = bench.SpawnHolder(HolderProperties("blaster", -1, false));
    GameObject* target = bench.core.Spawn("shot", {});
    // Created after the holder and the target, so those two are not counted and the flash and
    // shell counts come from the shot.
    Spawned spawned(bench.core.GetEntityFactory());
    WeaponLog log(holder);
    std::vector<GameObject*> list;
    if (!c.empty) list.push_back(target);
    // HandleShot is called directly, without a pull, so no pull sound or start animation mixes
    // into the expected list. An empty list of spawned objects must stop it before anything is
    // shown, even when announcing is asked for.
    Weapons(holder).HandleShot(list, c.announce);
    EXPECT_EQ(log.Take(), c.log);
    EXPECT_EQ(spawned.counts["Flash"], c.flashes);
    EXPECT_EQ(spawned.counts["Shell"], c.flashes);
  }
}

TEST(SpineWeaponComponent, ShellsAreKickedFromThePortWithSpinInRange) {
  struct Case {
    const char* weapon;
    float spin;  // the range's magnitude
  };
  const Case cases[] = {{"blaster", 2.0f}, {"spin0", 0.0f}, {"spinback", 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    WeaponBench bench;
    Spawned spawned(bench.core.GetEntityFactory());
    GameObject* holder = bench.SpawnHolder(HolderProperties("", 0, false));
    SpineWeaponComponent& weapons = Weapons(holder);
    weapons.EnableWeaponLevel(c.weapon, 0, false, false);
    // Unlimited ammunition, because the holder starts unarmed with no rounds and 24 shots are
    // needed.
    weapons.SetAmmoGroupCount("cells", -1);
    // A fixed seed makes the 24 random spins the same in every run. Without it the check for both
    // signs below could fail by chance.
    random::GetThreadEngine().seed(1234);
    weapons.PullTrigger();
    FrameUntilShots(bench, 24);
    // One shell for each shot; the loop then uses the same index for kicks and spins.
    ASSERT_EQ(spawned.shells.size(), 24u);
    float lowest = 0.0f;
    float highest = 0.0f;
    for (std::size_t i = 0; i < spawned.shells.size(); ++i) {
      // Fatal on purpose: the lines below read the first event, which must exist, and a second
      // kick or spin for the same shell would also be an error.
      ASSERT_EQ(spawned.kicks[i]->events.size(), 1u);
      ASSERT_EQ(spawned.spins[i]->events.size(), 1u);
      const ApplyPhysicsKickEvent& kick = spawned.kicks[i]->events[0];
      EXPECT_TRUE(kick.resetVelocity);
      EXPECT_FALSE(kick.force);
      // The port points right: the kick within 0.1 radians of it.
      const float angle = std::atan2(kick.kick.y, kick.kick.x);
      // The port points along positive x, so the angle is itself the deviation from it and the
      // length is the strength, between 0.5 and 0.7. The 1e-6 allows for float rounding at the
      // ends.
      const float length = std::hypot(kick.kick.x, kick.kick.y);
      EXPECT_LE(std::fabs(angle), 0.1f + 1e-6f);
      EXPECT_GE(length, 0.5f - 1e-6f);
      EXPECT_LE(length, 0.7f + 1e-6f);
      const float spin = spawned.spins[i]->events[0].velocity;
      EXPECT_LE(std::fabs(spin), c.spin);
      // Both extremes start at 0, so with a range of 0 they must stay there, while the other
      // weapons must push one below and the other above it.
      lowest = std::min(lowest, spin);
      highest = std::max(highest, spin);
    }
    if (c.spin > 0.0f) {
      // Both signs must occur among the 24 shells. A spin that only ever turned one way would
      // still pass the magnitude check in the loop.
      EXPECT_LT(lowest, 0.0f);
      EXPECT_GT(highest, 0.0f);
    } else {
      EXPECT_EQ(lowest, 0.0f);
      EXPECT_EQ(highest, 0.0f);
    }
  }
}

}  // namespace
}  // namespace vantorq
