/*
 * Takes effects from TOML text to live objects: loading definitions, converting their text
 * properties, building effects by name, holding them in a container and merging them. The loader
 * and converter tests work on local data. The framework tests share the process-wide factory and
 * probe log, so their fixture writes a definitions file, resets the factory and empties the log
 * for each test. Probe effects write their callbacks to that log, and comparing it whole pins both
 * the calls and their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log/log.h"
#include "errorchain.h"
#include "game/mechanics/fightsystem/effectsystem/effectcontainer.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/effectsystem/effectloader.h"
#include "logcapture.h"
#include "probeeffect.h"

namespace vantorq::effectsystem {
namespace {

using Log = std::vector<std::string>;

EffectDefinitions Load(const std::string& text) {
  EffectDefinitions definitions;
  EffectLoader::LoadText(definitions, text);
  return definitions;
}

TEST(EffectLoader, ReadsFlagsPropertiesAndDefaults) {
  struct Row {
    std::string text;
    std::uint32_t flags;
    std::size_t warnings;
  };
  // The sums give Buff 8, Debuff 16 and Aura 1: 8 + 16 = 24 and 8 + 1 = 9. An unknown name costs
  // one warning while the known ones beside it still count; "buff" is unknown because case
  // matters. Empty pieces are skipped without a warning.
  const Row rows[] = {{"Buff|Debuff", 24, 0},  {"||", 0, 0},
                      {"buff", 0, 1},          {"Buff|nope|Aura", 9, 1},
                      {"ALL", 0xffffffffu, 0}, {"", 0, 0}};
  for (const Row& row : rows) {
    test::LogCapture log;
    const auto definitions = Load("[X]\neffectFlags = \"" + row.text + "\"\n");
    EXPECT_EQ(definitions.at("X").flags, row.flags) << row.text;
    EXPECT_EQ(log.Count("for effect 'X'"), row.warnings) << row.text;
  }

  // Three places can set one property: misc wins over properties, which wins over a plain key.
  // Keys with a field of their own, such as price, stay out of the property map, and the plain
  // table under "ignored" is dropped without an error.
  const auto definitions = Load(R"(
[Empty]
[Full]
effectType = "Probe"
price = -12
buyable = true
ratio = -0.25
count = 3
on = true
over = "plain"
both = "plain"
ignored = { inner = 1 }
[Full.properties]
over = "props"
both = "props"
[Full.misc]
both = "misc"
)");
  const EffectDefinition& empty = definitions.at("Empty");
  EXPECT_EQ(empty.effectType, "Empty");
  EXPECT_EQ(empty.flags, 0u);
  EXPECT_EQ(empty.price, 0);
  EXPECT_FALSE(empty.buyable);
  EXPECT_TRUE(empty.properties.empty());
  const EffectDefinition& full = definitions.at("Full");
  EXPECT_EQ(full.effectType, "Probe");
  EXPECT_EQ(full.price, -12);  // signed: an effect may pay the player
  EXPECT_TRUE(full.buyable);
  const std::unordered_map<std::string, std::string> expected = {
      {"ratio", "-0.25"}, {"count", "3"}, {"on", "true"}, {"over", "props"}, {"both", "misc"}};
  EXPECT_EQ(full.properties, expected);
}

TEST(EffectLoader, BrokenFilesFailWholeAndNameThePlace) {
  struct Row {
    std::string text;
    std::vector<std::string> chain;
  };
  // A table nested in properties is an error, unlike one placed directly in the effect, which the
  // test above sees dropped. The two price rows lie one step outside the signed range of
  // -2147483648 to 2147483647.
  const Row rows[] = {
      {"[A]\napplyEffect = \"Gone\"\n", {"invalid applyEffect 'Gone' for 'A'"}},
      {"[A]\nlist = [1, 2]\n", {"invalid property type"}},
      {"[A]\n[A.properties]\nsub = { x = 1 }\n", {"invalid property type"}},
      {"top = 1\n", {"invalid effect 'top', the entry must be a table"}},
      // Kept in 32 bits: beyond them a price would wrap to another.
      {"[A]\nprice = 2147483648\n", {"invalid price '2147483648', it must fit 32 bits"}},
      {"[A]\nprice = -2147483649\n", {"invalid price '-2147483649', it must fit 32 bits"}},
      // NaN and infinity in no number at all.
      {"[A]\nstunDuration = nan\n",
       {"invalid value 'nan' of 'stunDuration', it must be a finite number"}},
      {"[A]\n[A.properties]\nduration = inf\n",
       {"invalid value 'inf' of 'duration', it must be a finite number"}},
      {"[A]\nslowAmount = -inf\n",
       {"invalid value '-inf' of 'slowAmount', it must be a finite number"}},
      {"[A]\nprice = \"cheap\"\n", {"invalid toml key 'price'"}},
      {"[A]\nbuyable = 1\n", {"invalid toml key 'buyable'"}},
      {"[A]\neffectFlags = 3\n", {"invalid toml key 'effectFlags'"}},
  };
  for (const Row& row : rows) {
    // The set starts with one entry and must still have just one after the throw, so nothing of a
    // broken text is left behind.
    EffectDefinitions definitions;
    definitions["Kept"] = EffectDefinition{};
    EXPECT_EQ(test::ErrorChainOf([&] { EffectLoader::LoadText(definitions, row.text); }), row.chain)
        << row.text;
    EXPECT_EQ(definitions.size(), 1u) << row.text;
  }
  // A second file may not define a name again.
  EffectDefinitions definitions = Load("[A]\n");
  // The clash is with a name already in the set passed in, so files loaded into one set need
  // distinct names.
  EXPECT_EQ(
      test::ErrorChainOf([&] { EffectLoader::LoadText(definitions, "[A]\n"); }),
      (std::vector<std::string>{"invalid effects file, effect 'A' is defined more than once"}));
  // Not TOML at all.
  EXPECT_FALSE(test::ErrorChainOf([] { Load("[A\n"); }).empty());
}

// A negative duration or count is the file's to choose: it loads as written.
TEST(EffectLoader, NegativeDurationsAndCountsLoadAsWritten) {
  const EffectDefinitions definitions =
      Load("[A]\nexplosionCount = -3\ncount = -1\n[A.misc]\nslowDuration = -1.5\n");
  const std::unordered_map<std::string, std::string> expected = {
      {"explosionCount", "-3"}, {"count", "-1"}, {"slowDuration", "-1.5"}};
  EXPECT_EQ(definitions.at("A").properties, expected);
}

TEST(EffectLoader, TheShippedFileLoadsWithoutAWarning) {
  test::LogCapture log;
  EffectDefinitions definitions;
  EffectLoader::LoadEffectFile(definitions, test::SourceDir() / "assets/config/effects.toml");
  EXPECT_FALSE(definitions.empty());
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
  const MergeTables merges = BuildMergeTables(definitions);
  EXPECT_EQ(merges.requirementsByTarget.at("Iron Fist"),
            (std::vector<std::string>{"Rusty Knuckles", "Lead Boots"}));
}

TEST(EffectCreationDataConverter, ReadsListsOfWholeNumbers) {
  EffectCreationData data;
  data.properties = {{"ranges", "<0, 5, 15>"}, {"broken", "<1, x>"}};
  std::vector<int> ranges;
  EffectCreationDataConverter::Get(data, "ranges", ranges);
  EXPECT_EQ(ranges, (std::vector<int>{0, 5, 15}));
  // The target still holds the first result here, so the last check can show that a failed
  // conversion leaves it alone, without the readable 1 of "<1, x>".
  const Log chain =
      test::ErrorChainOf([&] { EffectCreationDataConverter::Get(data, "broken", ranges); });
  ASSERT_EQ(chain.size(), 2u);  // the list reader's own report nested
  EXPECT_EQ(chain[0], "unable to convert property 'broken' from '<1, x>' to 'std::vector<int>'");
  EXPECT_EQ(ranges, (std::vector<int>{0, 5, 15}));
}

// A context without stat hosts, for the container and factory on their own.
class BareContext : public EffectContext {
 public:
  // Each getter but GetEffectList returns null, so an effect run in this context has to manage
  // without a core, a game object or stat holders.
  CoreInterface* GetCore() override { return nullptr; }
  GameObject* GetGameObject() override { return nullptr; }
  EffectList& GetEffectList() override { return list; }
  statsystem::ModifiableStats<statsystem::CommonStats>* GetAttackSpeedModifiers() override {
    return nullptr;
  }
  statsystem::ModifiableStats<statsystem::CommonMovementStats>* GetMovementModifiers() override {
    return nullptr;
  }
  statsystem::ModifiableStats<statsystem::DefenseStats>* GetDefenseStats() override {
    return nullptr;
  }
  statsystem::ModifiableStats<statsystem::AttackStats>* GetAttackStats() override {
    return nullptr;
  }
  EffectContainer list;
};

class EffectFramework : public ::testing::Test {
 protected:
  EffectFramework() {
    // The file has to be in place before a test uses the factory, which reads it at first use.
    workdir.WriteFile(
        "assets/config/effects.toml",
        test::ReadWholeFile(test::SourceDir() / "tests/game/mechanics/fightsystem/effectsystem/"
                                                "effects.toml"));
    EffectFactory::Instance().ResetForTests();
    test::RegisterProbe();
    test::ProbeLog().clear();
  }
  ~EffectFramework() override {
    // Held effects go first, while the factory still has its definitions; the reset then keeps the
    // test definitions from whatever runs next in the process.
    context.list.Clear();
    EffectFactory::Instance().ResetForTests();
  }
  void Add(const std::string& name) {
    // Only for names that build: BuildEffect returns null on failure, and the result is handed
    // over unchecked.
    context.list.AddEffect(EffectFactory::Instance().BuildEffect(name, context));
  }

  test::TempWorkdir workdir;
  BareContext context;
};

TEST_F(EffectFramework, FactoryBuildsByDefinitionNameAndReportsWhatFails) {
  test::LogCapture log;
  // The effect carries two names: "name" is the definition asked for, GetName the class text that
  // A and B share.
  auto effect = EffectFactory::Instance().BuildEffect("A", context);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->name, "A");
  EXPECT_STREQ(effect->GetName(), "Probe");
  EXPECT_EQ(test::ProbeLog(), (Log{"A:ctor", "A:SetStacks(1)"}));

  struct Row {
    std::string name;
    std::vector<std::string> lines;
  };
  // A failed build gives null and a log entry, not a throw. "Probe" is a class without a
  // definition, "Orphan" a definition without a class. The last two fail while the probe is being
  // built, and their report names the class instead of the definition requested.
  const Row rows[] = {
      {"Probe", {"invalid effect 'Probe', no definition loaded"}},
      {"Orphan", {"no class registered for effect type 'NoSuchClass' (requested: 'Orphan')"}},
      {"NoTag", {"unable to build effect 'Probe'", "<because> ", "missing property 'tag'"}},
      {"BadAmount",
       {"unable to build effect 'Probe'",
        "unable to convert property 'amount' from 'abc' to "
        "'float'"}},
  };
  for (const Row& row : rows) {
    log.Clear();
    EXPECT_FALSE(EffectFactory::Instance().BuildEffect(row.name, context)) << row.name;
    for (const auto& line : row.lines) EXPECT_TRUE(log.Contains(line)) << row.name << ": " << line;
  }

  // Overrides: only the named keys, flags kept, the stack count always.
  test::ProbeLog().clear();
  EffectOverwriteData overwrite;
  overwrite.properties = std::unordered_map<std::string, std::string>{{"amount", "4"}};
  overwrite.stacks = 3;
  auto stacked = EffectFactory::Instance().BuildEffect("B", context, &overwrite);
  ASSERT_TRUE(stacked);
  EXPECT_EQ(stacked->flags, EffectFlag::Buff);
  EXPECT_EQ(stacked->stacks, 3);
  EXPECT_EQ(test::ProbeLog(), (Log{"B:ctor", "B:SetStacks(3)"}));
  EffectQuery::Info info;
  stacked->BuildParams(info);
  // The overridden amount of 4 times 3 stacks, so this number shows that both overrides reached
  // the effect.
  EXPECT_EQ(info.params.at("amount"), 12.0f);
}

// A definitions file that cannot be loaded makes the factory's first use
// throw, naming the file; nothing of it is kept, and the next use reads the
// file again.
TEST_F(EffectFramework, AFailedLoadThrowsAtTheFirstUseAndIsTriedAgain) {
  const std::string shipped = workdir.ReadFile("assets/config/effects.toml");
  workdir.WriteFile("assets/config/effects.toml", "[A]\napplyEffect = \"Gone\"\n");
  EffectFactory::Instance().ResetForTests();
  const std::vector<std::string> expected = {
      "unable to load effect defintions from 'assets/config/effects.toml'",
      "invalid applyEffect 'Gone' for 'A'"};
  // Each of the three calls reads the file anew, since the failed load before it left nothing
  // loaded.
  EXPECT_EQ(test::ErrorChainOf([this] { EffectFactory::Instance().BuildEffect("A", context); }),
            expected);
  EXPECT_EQ(test::ErrorChainOf([] { EffectFactory::Instance().FindDefinition("A"); }), expected);
  EXPECT_EQ(test::ErrorChainOf([] { EffectFactory::Instance().Definitions(); }), expected);
  EXPECT_TRUE(test::ProbeLog().empty());

  workdir.WriteFile("assets/config/effects.toml", shipped);
  // No reset comes before this call: the factory picks up the restored file by itself after the
  // failed loads.
  EXPECT_TRUE(EffectFactory::Instance().BuildEffect("A", context));
  EXPECT_NE(EffectFactory::Instance().FindDefinition("A"), nullptr);
}

TEST_F(EffectFramework, CallbacksComeInOrderAndRemovalsFromThemWait) {
  Add("A");
  Add("B");
  test::ProbeLog().clear();
  Add("SelfRemoving");  // leaves from inside its own OnAdd
  // The removal asked for in OnAdd waits until all held effects, the new one included, have heard
  // of the addition. The leaving effect also hears of its own removal before it is destroyed.
  EXPECT_EQ(test::ProbeLog(),
            (Log{"SelfRemoving:ctor", "SelfRemoving:SetStacks(1)", "SelfRemoving:OnAdd",
                 "A:OnEffectAdded(SelfRemoving)", "B:OnEffectAdded(SelfRemoving)",
                 "SelfRemoving:OnEffectAdded(SelfRemoving)", "SelfRemoving:OnRemove",
                 "A:OnEffectRemoved(SelfRemoving)", "B:OnEffectRemoved(SelfRemoving)",
                 "SelfRemoving:OnEffectRemoved(SelfRemoving)", "SelfRemoving:dtor"}));
  EXPECT_EQ(context.list.Held().size(), 2u);

  test::ProbeLog().clear();
  context.list.RemoveEffect("A");
  context.list.RemoveEffect("A");  // nothing held of that name any more
  EXPECT_EQ(test::ProbeLog(),
            (Log{"A:OnRemove", "A:OnEffectRemoved(A)", "B:OnEffectRemoved(A)", "A:dtor"}));
  // Only B is held now. HasEffect finds it by class text and FindEffect by definition name, so the
  // two take different keys.
  EXPECT_TRUE(context.list.HasEffect("Probe"));
  EXPECT_FALSE(context.list.HasEffect("B"));  // held ones answer by class text
  EXPECT_EQ(context.list.FindEffect("B")->name, "B");
}

TEST_F(EffectFramework, ChangesDuringTheUpdatePassFollowItInOrder) {
  Add("Quitter");
  Add("Spawner");
  Add("B");
  Add("Killer");
  test::ProbeLog().clear();
  // Changes asked for during this walk reach the list only after it. B therefore still gets its
  // update, and A, built in the middle of the pass, hears of both removals because it has joined
  // by then.
  context.list.Update(0.1f);
  EXPECT_EQ(test::ProbeLog(),
            (Log{"Quitter:Update", "Spawner:Update", "A:ctor", "A:SetStacks(1)", "B:Update",
                 "Killer:Update",
                 // additions first: A joins after the pass, never updated in it
                 "A:OnAdd", "Quitter:OnEffectAdded(A)", "Spawner:OnEffectAdded(A)",
                 "B:OnEffectAdded(A)", "Killer:OnEffectAdded(A)", "A:OnEffectAdded(A)",
                 // then removals in the order asked
                 "Quitter:OnRemove", "Quitter:OnEffectRemoved(Quitter)",
                 "Spawner:OnEffectRemoved(Quitter)", "B:OnEffectRemoved(Quitter)",
                 "Killer:OnEffectRemoved(Quitter)", "A:OnEffectRemoved(Quitter)", "Quitter:dtor",
                 "B:OnRemove", "Spawner:OnEffectRemoved(B)", "B:OnEffectRemoved(B)",
                 "Killer:OnEffectRemoved(B)", "A:OnEffectRemoved(B)", "B:dtor"}));
  std::vector<std::string> held;
  for (const auto& effect : context.list.Held()) held.push_back(effect->name);
  // Survivors keep their relative order, and the newcomer goes to the end.
  EXPECT_EQ(held, (Log{"Spawner", "Killer", "A"}));
  EXPECT_EQ(context.list.PendingCount(), 0u);
}

TEST_F(EffectFramework, AnEffectAddedDuringThePassIsFoundWhilePending) {
  Add("Spawner");
  EffectBase* found = nullptr;
  bool has = false;
  // A second probe looks while the pass runs.
  context.list.ForEachNamed("Spawner", [&](EffectBase&) {
    Add("B");
    found = context.list.FindEffect("B");
    has = context.list.HasEffect("B");
  });
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(has);
  EXPECT_EQ(context.list.Held().back()->name, "B");  // joined once the walk ended
}

TEST_F(EffectFramework, MergeRecipesAreTrimmedAndTakenInOrder) {
  const std::vector<std::string> none;
  // A recipe needs all its requirements among the names passed in: A alone gives nothing, A with B
  // gives Target.
  EXPECT_FALSE(EffectMerger::CheckForMerge({"A"}, "A").merged);
  const auto merged = EffectMerger::CheckForMerge({"A", "B"}, "B");
  ASSERT_TRUE(merged.merged);
  EXPECT_EQ(merged.target, "Target");
  EXPECT_EQ(*merged.requirements, (Log{"A", "B"}));
  // A merge result can be a requirement in turn: Target leads on to Chain.
  EXPECT_EQ(EffectMerger::CheckForMerge({"Target"}, "Target").target, "Chain");
  EXPECT_FALSE(EffectMerger::CheckForMerge(none, "Nothing").merged);
}

}  // namespace
}  // namespace vantorq::effectsystem
