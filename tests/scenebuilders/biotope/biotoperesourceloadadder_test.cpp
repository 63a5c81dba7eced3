// What a laid-out world needs loaded: the resource group files, and the ids
// gathered from map objects, weapons, spawn tables and effects through
// entity definitions written for these tests. Nothing is loaded here (the
// batch is never started); the scene's tests load for real.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "errorchain.h"
#include "game/entityfactory/entityfactory.h"
#include "game/mechanics/drops/spawntable.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "logcapture.h"
#include "resources/batchloader.h"
#include "resources/core/resourcelist.h"
#include "scenebuilders/biotope/helper/biotoperesourceloadadder.h"

namespace vantorq::biotope {
namespace {

using Chain = std::vector<std::string>;
using Referenced = std::map<std::string, std::string>;

// The property types the gatherer looks at, on two made-up components.
constexpr const char* kInterfaces = R"([@Look]
resourceId = string, ""
bgResourceId = string, ""
[@Links]
child = gameObject, []
entityIds = list, <>
playEffectsOnFloor = list, <>
lootSlots = list, <>
dropSlots = list, <>
spawnTables = list, <>
animationEventEffectMapping = map, {}
parallaxTargetObjectTypes = map, {}
)";

// Each definition serves one rule. Self links to itself, Chain1 to Chain6 make a hierarchy six
// deep with a resource only at its end, and Dropper names entities through each kind of list or
// map property. Two names lead nowhere on purpose: Ghost has no definition and 'nowhere' has no
// spawn table. The empty [] in entityIds must be passed over.
constexpr const char* kEntities = R"([Hero]
@Look
    resourceId = "hero.skin"
[Crate]
@Look
    resourceId = "crate.red"
[Backdrop]
@Look
    resourceId = "backdrop"
    bgResourceId = ""
[Blank]
@Look
[Self]
@Links
    child = [Self]
@Look
    resourceId = "self.skin"
[Chain1]
@Links
    child = [Chain2]
[Chain2]
@Links
    child = [Chain3]
[Chain3]
@Links
    child = [Chain4]
[Chain4]
@Links
    child = [Chain5]
[Chain5]
@Links
    child = [Chain6]
[Chain6]
@Look
    resourceId = "deep.skin"
[Dropper]
@Links
    entityIds = <[Hero], [], [Ghost]>
    playEffectsOnFloor = <[Dust]>
    lootSlots = <{0.5, loot}>
    dropSlots = <{1, nowhere}>
    spawnTables = <waves>
    animationEventEffectMapping = {{hit, "{Spark, true}"}}
    parallaxTargetObjectTypes = {{far, "<Cloud, Hill>"}}
[Dust]
@Look
    resourceId = "fx.dust"
[Spark]
@Look
    resourceId = "fx.spark"
[Cloud]
@Look
    resourceId = "bg.cloud"
[Hill]
@Look
    resourceId = "bg.hill"
[Coin]
@Look
    resourceId = "coin"
[Walker]
@Look
    resourceId = "walker"
[Shot]
@Look
    resourceId = "shot"
[Casing]
@Look
    resourceId = "casing"
[Flash]
@Look
    resourceId = "flash"
[Sparkle]
@Look
    resourceId = "sparkle"
[Boom]
@Look
    resourceId = "boom"
)";

// Every id above, as a texture.
constexpr const char* kGroups = R"(# every id the definitions name
[hero.skin]
t/hero.png
[crate.red]
t/crate_red.png
[crate.blue]
t/crate_blue.png
[backdrop]
t/backdrop.png
[self.skin]
t/self.png
[deep.skin]
t/deep.png
[fx.dust]
t/dust.png
[fx.spark]
t/spark.png
[bg.cloud]
t/cloud.png
[bg.hill]
t/hill.png
[coin]
t/coin.png
[walker]
t/walker.png
[shot]
t/shot.png
[casing]
t/casing.png
[flash]
t/flash.png
[sparkle]
t/sparkle.png
[boom]
t/boom.png
)";

// Shot, Casing and Flash are defined entities with a resource each. Missing is not, so gathering
// the weapons gives exactly one warning, which also tells a test whether the weapons were looked
// at.
constexpr const char* kWeapons = R"([gun]
weaponType = "revolver"
ammoGroup = "light"
weaponCategory = "default"
  [[gun.level]]
  ammoType = "Shot"
  shellType = "Casing"
  fireRate = 4
  [gun.level.effects]
  muzzleFlashTypes = ["Flash", "Missing"]
)";

// The first entry of loot points at another table, so Coin is found only by following loot to
// coins. Crate is named directly, and waves is reached through Dropper's spawnTables.
constexpr const char* kSpawnTables = R"([loot]
list = ["(coins) 2", "Crate"]
[coins]
list = ["5 Coin"]
[waves]
list = ["Walker"]
)";

// NotLookedAt has no definition. If the gatherer read spawnObject1, a "no blueprint" warning would
// turn up in the test that expects only the one for Missing.
constexpr const char* kEffects = R"([glow]
effectType = "Glow"
visualEffect = "Sparkle"
[blast]
effectType = "Blast"
spawnObject = "Boom"
spawnObject1 = "NotLookedAt"
)";

// These tables are global and outlive a fixture, so they are emptied before and after each test.
// Otherwise one test's weapons, spawn tables or effects could show up in the next.
void ResetTables() {
  GlobalWeapons::ResetForTests();
  GlobalSpawnTable::ResetForTests();
  effectsystem::EffectFactory::Instance().ResetForTests();
}

TMXObject MapObject(const std::string& type, const std::string& name,
                    TMXProperties properties = {}) {
  TMXObject object;
  object.type = type;
  object.name = name;
  object.properties = std::move(properties);
  return object;
}

// The constructor writes the definition files and loads the entities, Place() fills the one map,
// and Gather() runs the gatherer over it. The gathering happens in the adder's constructor, so a
// test may rewrite files or change the map up to that call, and errors are thrown out of Gather()
// itself.
class Gathering : public ::testing::Test {
 protected:
  Gathering() {
    dir.WriteFile("entity/interfaces.vscm", kInterfaces);
    dir.WriteFile("entity/main.vscm", kEntities);
    dir.WriteFile("assets/resourcegroups/groups.txt", kGroups);
    dir.WriteFile("assets/config/weapons.toml", kWeapons);
    dir.WriteFile("assets/config/spawntable.toml", kSpawnTables);
    dir.WriteFile("assets/config/effects.toml", kEffects);
    ResetTables();
    config::commandLineSwitches[config::option::kEnablePcbGeneration] = false;
    factory.LoadDefinitions("entity/main.vscm", "entity/interfaces.vscm");
    // The definitions themselves must load without a warning. The log is then cleared, so that the
    // exact warning lists compared in the tests hold only what the gathering wrote.
    for (const auto& record : log.Records()) {
      EXPECT_LT(record.level, logging::kWarn) << record.message;
    }
    log.Clear();
    map.path = "maps/a.tmx";
  }
  ~Gathering() override { ResetTables(); }

  // One map holding the objects in a group named "entities".
  void Place(std::vector<TMXObject> objects, bool visible = true) {
    // Each call adds another group, under the same name. Context() has that name and the map's
    // path written into it, so a change here or to map.path must be made there too.
    TMXObjectGroup group;
    group.name = "entities";
    group.visible = visible;
    group.objects = std::move(objects);
    map.objectGroups.push_back(std::move(group));
  }

  std::unique_ptr<BiotopeResourceLoadAdder> Gather(std::int32_t flags) {
    // The world keeps a pointer to the fixture's map, not a copy, and any maps a test has set up
    // before are replaced. Tests that need two maps or another factory therefore build the adder
    // themselves.
    world.maps = {{map.path, {0, 0}, &map}};
    return std::make_unique<BiotopeResourceLoadAdder>(world, NewBatch(), factory, flags);
  }

  // The text the gatherer stores beside an id to say who asked for it. The object is the one
  // placed on the map, even when the id was found in an entity several links further down.
  static std::string Context(const std::string& type, const std::string& object) {
    return "[entity: '" + type + "', map: 'maps/a.tmx', object group: 'entities', object: '" +
           object + "']";
  }

  // A fresh batch each time: one batch refuses an id twice, with a warning.
  BatchLoader& NewBatch() { return *batches.emplace_back(std::make_unique<BatchLoader>(lists)); }

  test::TempWorkdir dir;
  test::LogCapture log;
  EntityFactory factory;
  ResourceLists lists;
  // Every loader is kept until the test ends, so an adder from an earlier Gather() still has its
  // batch. Declared after the lists they are built on, the loaders are destroyed first.
  std::vector<std::unique_ptr<BatchLoader>> batches;
  TMXMap map;
  layout::World world;
};

TEST_F(Gathering, MapObjectsNameTheirEntitiesAndEverythingThoseName) {
  TMXObject hidden = MapObject("Hero", "hidden");
  hidden.visible = false;
  Place({MapObject("Dropper", "d1"), MapObject("Backdrop", "bd"), MapObject("npc_boundary", "nb"),
         MapObject("physics_wall", "w"), MapObject("physics_ground_floor", "f"),
         MapObject("", "untyped"), MapObject("Nobody", "n1"), MapObject("Nobody", "n2"),
         MapObject("Nobody", "n3"), hidden});
  // Self appears in no other group here. Looking into this invisible group would add self.skin to
  // the result and a warning about recursion to the log.
  TMXObjectGroup invisible;
  invisible.name = "off";
  invisible.visible = false;
  invisible.objects = {MapObject("Self", "s")};
  map.objectGroups.push_back(invisible);

  const auto adder = Gather(BiotopeResourceLoadAdder::kTiledEntities);
  const std::string d1 = Context("Dropper", "d1");
  // Eight ids come from d1: hero.skin from entityIds, fx.dust from the floor effects, coin and
  // crate.red through loot, walker through waves, fx.spark from the animation events, and bg.cloud
  // and bg.hill from the parallax types. Backdrop adds the ninth; its empty bgResourceId is
  // accepted, unlike an empty resourceId.
  const Referenced expected = {
      {"hero.skin", d1}, {"fx.dust", d1}, {"crate.red", d1},
      {"coin", d1},      {"walker", d1},  {"fx.spark", d1},
      {"bg.cloud", d1},  {"bg.hill", d1}, {"backdrop", Context("Backdrop", "bd")}};
  EXPECT_EQ(adder->GetReferencedResources(), expected);
  // Once per missing name, with where it was named from; collision types
  // and a spawn table that does not exist pass silently.
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            (Chain{"no blueprint for entity [name: 'Ghost', referenced in: 'tiled']",
                   "no blueprint for entity [name: 'Nobody', referenced in: 'tiled']"}));
  EXPECT_TRUE(log.Contains("9 resources referenced via tmxmap(s)"));
  // The share is cut off, not rounded: 9 of 17 is 52.9%, logged as 52%. The 17 are the sections of
  // kGroups, so adding one there changes this line.
  EXPECT_TRUE(log.Contains("loading 9 (52%) of 17 defined resources"));
}

TEST_F(Gathering, AnEntityNamingItselfIsWarnedAboutOnceAndStillGathered) {
  // Two objects of the same type show that the warning is not repeated for the second, and that
  // the id keeps the context of the first object that led to it.
  Place({MapObject("Self", "s1"), MapObject("Self", "s2")});
  const auto adder = Gather(BiotopeResourceLoadAdder::kTiledEntities);
  EXPECT_EQ(adder->GetReferencedResources(), (Referenced{{"self.skin", Context("Self", "s1")}}));
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            Chain{"recursive object hierarchy for entity [name: 'Self', callstack: [Self]]"});
}

TEST_F(Gathering, ASixthNestedEntityIsWarnedAboutAndGatheringGoesOn) {
  Place({MapObject("Chain1", "c")});
  const auto adder = Gather(BiotopeResourceLoadAdder::kTiledEntities);
  // The sixth level only brings the warning; it does not stop the descent. deep.skin belongs to
  // Chain6 and is still found, under the context of the placed Chain1.
  EXPECT_EQ(adder->GetReferencedResources(), (Referenced{{"deep.skin", Context("Chain1", "c")}}));
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            Chain{"deep object hierarchy, please check validity: [Chain1, Chain2, "
                  "Chain3, Chain4, Chain5, Chain6]"});
}

TEST_F(Gathering, AnEmptyResourceIdIsAnErrorNamingTheObject) {
  // Blank has the component but sets no resourceId, so the default "" from the interfaces applies.
  // The chain runs from the outermost error, which names the object and map, to the actual cause.
  Place({MapObject("Blank", "b1")});
  EXPECT_EQ(test::ErrorChainOf([&] { Gather(BiotopeResourceLoadAdder::kTiledEntities); }),
            (Chain{"unable to parse object 'b1' of type: 'Blank', from 'maps/a.tmx'",
                   "unable to parse 'resourceId' " + Context("Blank", "b1"),
                   "'resourceId' cannot be empty " + Context("Blank", "b1")}));
}

TEST_F(Gathering, AnUnreadableListIsAnErrorNamingTheList) {
  // An overwrite's key is component, '#', property. The value lacks its closing brackets, so the
  // list cannot be parsed. Only the two outer messages are compared exactly; below them it is
  // enough that a cause is present.
  Place({MapObject("Dropper", "l", {{"@Links#entityIds", "<[Hero"}})});
  const Chain chain = test::ErrorChainOf([&] { Gather(BiotopeResourceLoadAdder::kTiledEntities); });
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(chain[0], "unable to parse object 'l' of type: 'Dropper', from 'maps/a.tmx'");
  EXPECT_EQ(chain[1], "unable to parse list 'entityIds' as game objects");
}

// Overwrites may name other resources: every object with other overwrites
// is gathered again, so that what it names is loaded too.
TEST_F(Gathering, EachObjectsOverwritesAreGathered) {
  // Six crates give two ids. "blue again" repeats an overwrite, so the context of "blue" stays,
  // and the empty overwrite neither adds an id nor raises the error an empty id in a definition
  // does. The last two name a property or component Crate does not have; were "nothing" gathered,
  // it would fail for want of a resource group.
  Place({MapObject("Crate", "plain"),
         MapObject("Crate", "blue", {{"@Look#resourceId", "crate.blue"}}),
         MapObject("Crate", "blue again", {{"@Look#resourceId", "crate.blue"}}),
         MapObject("Crate", "empty", {{"@Look#resourceId", ""}}),
         MapObject("Crate", "not its property", {{"@Look#other", "nothing"}}),
         MapObject("Crate", "not its component", {{"@Links#resourceId", "nothing"}})});
  const auto adder = Gather(BiotopeResourceLoadAdder::kTiledEntities);
  EXPECT_EQ(adder->GetReferencedResources(),
            (Referenced{{"crate.red", Context("Crate", "plain")},
                        {"crate.blue", Context("Crate", "blue")}}));
}

TEST_F(Gathering, WeaponsDropsAndEffectsNameEntitiesTooUnlessLeftOut) {
  Place({MapObject("Shot", "on the map")});
  // The flags are bits, and 3 covers only what comes from the maps. The empty warning list below
  // confirms it: reading the weapons would have warned about Missing.
  const auto mapOnly = Gather(3);
  EXPECT_EQ(mapOnly->GetReferencedResources(),
            (Referenced{{"shot", Context("Shot", "on the map")}}));
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn), Chain{});

  // -1 has every bit set, so weapons, drops and effects are gathered as well, into a new batch and
  // from the same map.
  const auto all = Gather(-1);
  const Referenced expected = {
      {"shot", Context("Shot", "on the map")},  // the first request's context stays
      {"casing", "[from: <weapons file>, entity: 'Casing']"},
      {"flash", "[from: <weapons file>, entity: 'Flash']"},
      {"crate.red", "[from: <droptable file>, entity: 'Crate']"},
      {"coin", "[from: <droptable file>, entity: 'Coin']"},
      {"walker", "[from: <droptable file>, entity: 'Walker']"},
      {"boom", "[from: <effects file>, effect: 'blast', entity: 'Boom']"},
      {"sparkle", "[from: <effects file>, effect: 'glow', entity: 'Sparkle']"}};
  EXPECT_EQ(all->GetReferencedResources(), expected);
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn),
            Chain{"no blueprint for entity [name: 'Missing', referenced in: 'weapons']"});
  // Only ids not yet known are counted. The gun names Shot, Casing and Flash, but shot was already
  // requested by the map object, which leaves 2.
  EXPECT_TRUE(log.Contains("2 resources referenced via weapons"));
  EXPECT_TRUE(log.Contains("3 resources referenced via drops"));
  EXPECT_TRUE(log.Contains("2 resources referenced via effects"));
}

TEST_F(Gathering, AnIdWithoutResourceGroupIsAnErrorNamingWhoAskedForIt) {
  // Replaces the group file the constructor wrote. Hero still names hero.skin, which now has no
  // section, and the error carries the context of the object that led to it.
  dir.WriteFile("assets/resourcegroups/groups.txt", "[other]\nt/other.png\n");
  Place({MapObject("Hero", "h")});
  EXPECT_EQ(test::ErrorChainOf([&] { Gather(BiotopeResourceLoadAdder::kTiledEntities); }),
            Chain{"invalid resource 'hero.skin' requested from '" + Context("Hero", "h") + "'"});
}

TEST_F(Gathering, TheKindOfAResourceComesFromItsFirstPathsExtension) {
  Place({MapObject("Hero", "h")});
  // The extension is compared with its case, so .PNG is refused although .png is known. In the
  // second case the .png on the next line does not help, since the first path alone decides.
  const std::pair<const char*, const char*> cases[] = {
      {"t/hero.PNG\n", "unknown ressource type [id: hero.skin, path: t/hero.PNG]"},
      {"t/hero.gif\nt/hero.png\n", "unknown ressource type [id: hero.skin, path: t/hero.gif]"},
      {"t/hero\n", "unknown ressource type [id: hero.skin, path: t/hero]"}};
  for (const auto& [paths, error] : cases) {
    dir.WriteFile("assets/resourcegroups/groups.txt", std::string("[hero.skin]\n") + paths);
    EXPECT_EQ(test::ErrorChainOf([&] { Gather(BiotopeResourceLoadAdder::kTiledEntities); }),
              Chain{error})
        << paths;
  }
  // A skeleton without its atlas is queued too; its load is what fails.
  for (const char* paths :
       {"t/hero.png\nt/hero.atlas\n", "t/hero.jpeg\n", "f/hero.otf\n",
        "s/hero.anim\ns/hero.atlas\n", "s/hero.anim\n", "p/hero.ptc\n", "t/hero.atlas\n"}) {
    dir.WriteFile("assets/resourcegroups/groups.txt", std::string("[hero.skin]\n") + paths);
    EXPECT_EQ(test::ErrorChainOf([&] { Gather(BiotopeResourceLoadAdder::kTiledEntities); }),
              Chain{})
        << paths;
  }
}

TEST_F(Gathering, TilesetsAreQueuedOncePerImageUnderTheirNames) {
  TMXMap second;
  second.path = "maps/deeper/b.tmx";
  // The image paths are relative to their map's folder: "../tiles/props.png" from maps/ and
  // "../../tiles/props.png" from maps/deeper/ are both tiles/props.png. Four tilesets thus come
  // down to two images, and the name "alias" makes no item of its own.
  map.tilesets = {{64, 64, 0, 0, 1, 4, 2, "levels", 128, 128, "../tiles/levels.png"},
                  {64, 64, 0, 0, 5, 4, 2, "props", 128, 128, "../tiles/props.png"}};
  second.tilesets = {{64, 64, 0, 0, 1, 4, 2, "levels", 128, 128, "../../tiles/levels.png"},
                     {64, 64, 0, 0, 5, 4, 2, "alias", 128, 128, "../../tiles/props.png"}};
  world.maps = {{map.path, {0, 0}, &map}, {second.path, {640, 0}, &second}};
  BiotopeResourceLoadAdder adder(world, NewBatch(), factory, BiotopeResourceLoadAdder::kTilesets);
  EXPECT_TRUE(log.Contains("loading 2 tileset(s)"));
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn), Chain{});

  // One name for two images: two items with one id, the batch keeps the
  // first and says so.
  log.Clear();
  // The world points at this map, so the change is seen by the next adder. levels.png, props.png
  // and other.png now make three items, two of which want the id tmx.levels.
  second.tilesets[1].imageSource = "../../tiles/other.png";
  second.tilesets[1].name = "levels";
  BiotopeResourceLoadAdder(world, NewBatch(), factory, BiotopeResourceLoadAdder::kTilesets);
  EXPECT_TRUE(log.Contains("loading 3 tileset(s)"));
  EXPECT_EQ(log.MessagesAtLevel(logging::kWarn), Chain{"id 'tmx.levels' already used, ignoring"});
}

// ----- resource group files

ResourceGroups Read(const std::string& text) {
  // The text comes from the stream; no file is opened. The name passed along is the one that
  // appears in the log messages.
  ResourceGroups groups;
  std::istringstream in(text);
  ReadResourceGroups(in, "groups.txt", groups);
  return groups;
}

using Paths = std::vector<std::filesystem::path>;

TEST(ResourceGroupFiles, SectionsHoldTheirPathsAndEmptyOnesAreDropped) {
  test::LogCapture log;
  const ResourceGroups groups = Read("# icons\n[ui.icons]\nui/a.png\nui/b.png\n[ui.empty]\n");
  EXPECT_EQ(groups, (ResourceGroups{{"ui.icons", Paths{"ui/a.png", "ui/b.png"}}}));
  EXPECT_TRUE(log.Contains("empty pathlist found [file: 'groups.txt', id: 'ui.empty']"));
}

TEST(ResourceGroupFiles, LinesAreTrimmedAndOnlyALeadingHashIsAComment) {
  test::LogCapture log;
  // Trimming comes before the check for '#', so the indented "# gone" is a comment, while "# old"
  // stays part of its path. A path ahead of the first header is kept under the empty id.
  const ResourceGroups groups = Read(
      "lost/before.png\n  [ui.icons]  \r\ndata/a.png # old\r\n\t# gone\n\n"
      "textures/[old]/a.png\n");
  EXPECT_EQ(groups, (ResourceGroups{{"", Paths{"lost/before.png"}},
                                    {"ui.icons", Paths{"data/a.png # old"}}}));
  // The bracketed folder opened a section, left empty.
  EXPECT_TRUE(log.Contains("empty pathlist found [file: 'groups.txt', id: 'old']"));
}

TEST(ResourceGroupFiles, ALaterSectionOfAnIdReplacesTheEarlier) {
  // The second [a] takes the place of the first and is not merged with it: x.png is gone, and only
  // z.png remains.
  const ResourceGroups groups = Read("[a]\nx.png\n[b]\ny.png\n[a]\nz.png\n");
  EXPECT_EQ(groups, (ResourceGroups{{"a", Paths{"z.png"}}, {"b", Paths{"y.png"}}}));
}

TEST(ResourceGroupFiles, HeadersAreFoundAsTheirPatternFindsThem) {
  // The id starts after a '[' that is not directly followed by ']' and runs to the next ']'. In
  // "[] [b]" the first bracket fails and the search goes on to "b"; in "[[a]" the second bracket
  // belongs to the id. A carriage return is accepted as the id's first character but prevents a
  // match further in. Null means that no header is found.
  const std::pair<const char*, const char*> found[] = {
      {"[a]", "a"},         {"x[ab]y", "ab"},    {"[]]", nullptr}, {"[] [b]", "b"},
      {"[[a]", "[a"},       {"[a", nullptr},     {"[]", nullptr},  {"[a]]", "a"},
      {"[ a b ]", " a b "}, {"[a\rb]", nullptr}, {"[\rb]", "\rb"}, {"]a[", nullptr}};
  for (const auto& [line, id] : found) {
    std::string out;
    EXPECT_EQ(FindResourceGroupHeader(line, out), id != nullptr) << line;
    if (id) {
      EXPECT_EQ(out, id) << line;
    }
  }
}

TEST_F(Gathering, EveryFileOfTheFolderIsReadInNameOrderTheLaterWinning) {
  // The order by name is a.cfg, b.txt, groups.txt, whatever the extension. Replacement goes id by
  // id, so "extra" from a.cfg survives although its hero.skin is overwritten twice. The subfolder
  // is not entered.
  dir.WriteFile("assets/resourcegroups/b.txt", "[hero.skin]\nt/from_b.png\n");
  dir.WriteFile("assets/resourcegroups/a.cfg", "[hero.skin]\nt/from_a.png\n[extra]\nt/x.png\n");
  dir.WriteFile("assets/resourcegroups/sub/c.txt", "[never]\nt/never.png\n");
  // With no flag set nothing is gathered, yet the group files are read all the same.
  const auto adder = Gather(0);
  const ResourceGroups& groups = adder->GetResourceGroups();
  EXPECT_EQ(groups.at("hero.skin"), Paths{"t/hero.png"});  // groups.txt comes last
  EXPECT_EQ(groups.at("extra"), Paths{"t/x.png"});
  EXPECT_EQ(groups.count("never"), 0u);
}

TEST_F(Gathering, TheShareOfDefinedResourcesLoadedIsLogged) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "[g" + std::to_string(i) + "]\nt/g.png\n";
  dir.WriteFile("assets/resourcegroups/groups.txt", text);
  dir.WriteFile("entity/main.vscm",
                "[A]\n@Look\n    resourceId = \"g1\"\n[B]\n@Look\n    resourceId = \"g2\"\n"
                "[C]\n@Look\n    resourceId = \"g3\"\n");
  // The fixture's factory read entity/main.vscm in the constructor, before it was rewritten here.
  // A second one is needed to get A, B and C, and Gather() cannot be used because it passes the
  // fixture's own.
  EntityFactory three;
  three.LoadDefinitions("entity/main.vscm", "entity/interfaces.vscm");
  Place({MapObject("A", "a"), MapObject("B", "b"), MapObject("C", "c")});
  world.maps = {{map.path, {0, 0}, &map}};
  BiotopeResourceLoadAdder adder(world, NewBatch(), three, 2);
  // Three of the twelve groups g0 to g11 are requested: 3 of 12 is 25%.
  EXPECT_TRUE(log.Contains("loading 3 (25%) of 12 defined resources"));

  dir.WriteFile("assets/resourcegroups/groups.txt", "");
  // With no groups defined the share must come out as 0% and not divide by zero. The flags are 0
  // because A, B and C would otherwise ask for ids that no longer have a group, which is an error.
  BiotopeResourceLoadAdder none(world, NewBatch(), three, 0);
  EXPECT_TRUE(log.Contains("loading 0 (0%) of 0 defined resources"));
}

}  // namespace
}  // namespace vantorq::biotope
