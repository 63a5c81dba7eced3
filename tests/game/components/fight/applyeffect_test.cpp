// The apply-effect component: its contact list goes to what the object
// touches and to what its ray and polygon hits strike, its damage list to
// what it attacks; the add event extends the list its selector names.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../physics/recorder.h"
#include "game/components/fight/applyeffectcomponent.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "testcore.h"

namespace vantorq {
namespace {

using test::TestCore;

// The effects asked of the target since the last call, as "name" with
// "+refresh" and "+reset" for the flags.
std::vector<std::string> Take(test::EventRecorder<AddEffectEvent>& recorder) {
  std::vector<std::string> names;
  for (const AddEffectEvent& event : recorder.events) {
    EXPECT_EQ(event.count, 1) << event.name;
    names.push_back(event.name + (event.refresh ? "+refresh" : "") +
                    (event.resetStacks ? "+reset" : ""));
  }
  recorder.events.clear();
  return names;
}

TEST(ApplyEffect, EachListReachesItsTargetsAndSelectorsExtendTheirList) {
  TestCore core;
  GameObject* carrier = core.Spawn(
      "carrier", {{"@ApplyEffectComponent",
                   {{"applyOnContact", "<Burn, Slow>"}, {"applyOnDealDamage", "<Stun>"}}}});
  GameObject* target = core.Spawn("target", {});
  test::EventRecorder<AddEffectEvent> effects(target);

  const auto touch = [&] {
    BeginContactEvent event;
    event.otherObject = ContactObject(target);
    carrier->PostEvent(event);
  };
  const auto ray = [&](GameObject* object) {
    return [=] {
      RayContact event;
      event.object = object;
      carrier->PostEvent(event);
    };
  };
  const auto polygon = [&] {
    PolygonContact event;
    event.object = target;
    carrier->PostEvent(event);
  };
  const auto attack = [&] {
    AttackingGameObject event;
    event.target = target;
    carrier->PostEvent(event);
  };
  const auto extend = [&](std::int32_t selector, const char* name, bool refresh, bool reset) {
    AddEffectToApplyEffectComponentEvent event;
    event.selector = selector;
    event.name = name;
    event.refresh = refresh;
    event.resetStacks = reset;
    carrier->PostEvent(event);
  };

  struct Row {
    const char* what;
    std::function<void()> post;
    std::vector<std::string> asked;
  };
  const Row before[] = {
      {"touch", touch, {"Burn", "Slow"}},    {"ray hit", ray(target), {"Burn", "Slow"}},
      {"ray into a wall", ray(nullptr), {}}, {"polygon hit", polygon, {"Burn", "Slow"}},
      {"attack", attack, {"Stun"}},
  };
  for (const Row& row : before) {
    row.post();
    EXPECT_EQ(Take(effects), row.asked) << row.what;
  }

  // Selector 0 extends the contact list, 1 the damage list, others nothing;
  // the flags travel with the added effect.
  extend(0, "Freeze", true, false);
  extend(1, "Poison", false, true);
  extend(2, "Nowhere", true, true);
  extend(-1, "Nowhere", true, true);
  EXPECT_TRUE(Take(effects).empty()) << "extending a list asks nothing of anyone";
  const Row after[] = {
      {"touch", touch, {"Burn", "Slow", "Freeze+refresh"}},
      {"ray hit", ray(target), {"Burn", "Slow", "Freeze+refresh"}},
      {"polygon hit", polygon, {"Burn", "Slow", "Freeze+refresh"}},
      {"attack", attack, {"Stun", "Poison+reset"}},
  };
  for (const Row& row : after) {
    row.post();
    EXPECT_EQ(Take(effects), row.asked) << row.what;
  }
  const auto& component = *carrier->GetComponent<ApplyEffectComponent>();
  EXPECT_EQ(component.contactList.size(), 3u);
  EXPECT_EQ(component.damageList.size(), 2u);
}

// An effect that, once added, arms its carrier further: the walk asks for
// what the list held when it began, and the list it walks may grow meanwhile.
struct Rearmer {
  void OnAdd(const AddEffectEvent& event) {
    asked.push_back(event.name);
    for (int i = 0; i < 16; ++i) {
      AddEffectToApplyEffectComponentEvent more;
      more.selector = 1;
      more.name = "More";
      carrier->PostEvent(more);
    }
  }
  GameObject* carrier = nullptr;
  std::vector<std::string> asked;
};

TEST(ApplyEffect, AnEffectThatExtendsTheListWhileItIsWalkedIsSafe) {
  TestCore core;
  GameObject* carrier =
      core.Spawn("carrier", {{"@ApplyEffectComponent",
                              {{"applyOnContact", "<>"}, {"applyOnDealDamage", "<Stun, Burn>"}}}});
  GameObject* target = core.Spawn("target", {});
  Rearmer rearmer;
  rearmer.carrier = carrier;
  const auto connection = target->GetEventQueue().Connect(&rearmer, &Rearmer::OnAdd);
  AttackingGameObject attack;
  attack.target = target;
  carrier->PostEvent(attack);
  EXPECT_EQ(rearmer.asked, (std::vector<std::string>{"Stun", "Burn"}));
  EXPECT_EQ(carrier->GetComponent<ApplyEffectComponent>()->damageList.size(), 34u);
}

}  // namespace
}  // namespace vantorq
