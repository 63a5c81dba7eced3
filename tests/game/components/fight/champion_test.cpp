// Champions: the selector gives its object different "Champion" effects of
// effects.toml, as many as drawn between its bounds, through the object's
// real effect system.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "effectowner.h"
#include "game/components/fight/championeffectselectorcomponent.h"
#include "util/random/easyrandom.h"

namespace vantorq {
namespace {

// Writes six effect definitions, makes an object a champion and reads back which effects it then
// holds. The constructor prepares the definitions and the random engine, Crown makes one draw on a
// new owner and clears it away, and the test repeats Crown over a table of bounds and allowed
// lists, checking single draws first and then their spread.
class Champions : public test::EffectOwner {
 protected:
  Champions() {
    core.Workdir().WriteFile(
        "assets/config/effects.toml",
        "[Tough]\neffectType = \"StatModifiers\"\neffectFlags = \"Champion|System\"\n"
        "def_armor = 10.0\n"
        "[Swift]\neffectType = \"StatModifiers\"\neffectFlags = \"Champion\"\n"
        "mov_speedModifier = 0.2\n"
        "[Brutal]\neffectType = \"StatModifiers\"\neffectFlags = \"Champion\"\n"
        "atk_additionalDamage = 3.0\n"
        "[Spiky]\neffectType = \"StatModifiers\"\neffectFlags = \"Champion\"\n"
        "atk_critChance = 0.1\n"
        "[Vampiric]\neffectType = \"StatModifiers\"\neffectFlags = \"Champion\"\n"
        "utl_additionalHealth = 20.0\n"
        "[Shop]\neffectType = \"StatModifiers\"\neffectFlags = \"Buff\"\n"
        "def_armor = 1.0\n");
    // The factory is one instance shared between tests, so it is reset once the file is written;
    // definitions from an earlier test must not be drawn from.
    effectsystem::EffectFactory::Instance().ResetForTests();
    // A fixed seed keeps the spread checks below repeatable.
    random::GetThreadEngine().seed(173);
  }
  // A fresh owner made a champion; the names of the effects it holds.
  std::vector<std::string> Crown(int min, int max, const std::string& allowed) {
    EffectSystemComponent* owner = MakeOwner(false);
    PropertyMap selector = {{"minAmount", std::to_string(min)},
                            {"maxAmount", std::to_string(max)},
                            {"allowedEffects", allowed}};
    ComponentCreationData data = object->MakeComponentCreationData();
    // The creation data holds only a pointer, so selector has to live until the component is
    // added.
    data.properties = &selector;
    // The draw happens in OnComponentsCreated, called by hand because the object already stands.
    object->AddComponent<ChampionEffectSelectorComponent>(data)->OnComponentsCreated();
    std::vector<std::string> names;
    // Names are copied out before the object that holds the effects is removed.
    for (const auto& effect : owner->effects.Held()) names.push_back(effect->name);
    core.Remove(object);
    core.Frame();
    return names;
  }
};

TEST_F(Champions, DrawDifferentChampionEffectsWithinTheBounds) {
  const std::set<std::string> all = {"Tough", "Swift", "Brutal", "Spiky", "Vampiric"};
  struct Case {
    int min, max;
    const char* allowed;
    std::set<std::string> pool;
    std::size_t fewest, most;
  };
  // Shop is a Buff and Nothing is not defined, so of the fourth row's list only Brutal can be
  // drawn.
  const Case cases[] = {
      {2, 2, "<>", all, 2, 2},
      {1, 2, "<Swift, Spiky, Tough>", {"Swift", "Spiky", "Tough"}, 1, 2},
      {0, 9, "<>", all, 0, 5},
      {4, 9, "<Brutal, Shop, Nothing>", {"Brutal"}, 1, 1},  // fewer candidates than min
      {3, 1, "<>", all, 1, 1},                              // min above max: max
      {1, 3, "<Shop>", {}, 0, 0},                           // no champion among them
      {-2, -1, "<>", {}, 0, 0},                             // negative bounds: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " " + c.allowed);
    // Sorted, so the first entry is the smallest draw and the last the largest.
    std::set<std::size_t> counts;
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
      const std::vector<std::string> names = Crown(c.min, c.max, c.allowed);
      const std::set<std::string> distinct(names.begin(), names.end());
      // The set drops repeats: equal sizes mean no effect was given twice.
      EXPECT_EQ(distinct.size(), names.size());
      for (const std::string& name : names) EXPECT_TRUE(c.pool.count(name)) << name;
      counts.insert(names.size());
      seen.insert(names.begin(), names.end());
    }
    EXPECT_EQ(*counts.begin(), c.fewest);
    EXPECT_EQ(*counts.rbegin(), c.most);
    // Every allowed champion comes up sooner or later.
    EXPECT_EQ(seen, c.most == 0 ? std::set<std::string>{} : c.pool);
  }
}

}  // namespace
}  // namespace vantorq
