/*
 * Drives an EntityFactory through loading definition files and building game objects from them,
 * and checks results, failures and log output. Before each test the fixture writes a small set of
 * definitions to a work directory and loads it into the factory owned by a fake core. A test then
 * fills a creation record, asks the factory for an object and inspects its components, ids and
 * messages. Three small component types, registered before main runs, act as the parts being
 * built: one counts its living instances, one fails on request and one reads no properties.
 */
#include "game/entityfactory/entityfactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "common/platform/runtimeerror.h"
#include "fakecore.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/componentfactory.h"
#include "graphics/scenegraph/transform.h"
#include "logcapture.h"

namespace vantorq {

namespace {
// Shared by all tests of the program. A check for 0 therefore also relies on earlier tests having
// destroyed their objects, which happens when their locals and fixture go.
int probesAlive = 0;
}  // namespace

// Reads its properties and keeps what it was given.
class Probe : public GameComponent<Probe> {
 public:
  explicit Probe(const ComponentCreationData& data)
      : GameComponent<Probe>(data),
        speed(PropertyGet::as<float>(data, "speed")),
        properties(*data.properties),
        layer(data.drawLayer),
        shape(data.shape),
        blueprint(data.blueprint) {
    // Counted in the body, after the initialisers: if reading "speed" throws, the destructor never
    // runs, and the count must not have gone up either.
    ++probesAlive;
  }
  ~Probe() override { --probesAlive; }
  float speed;
  // Held by value, so a test can still look at the properties after creation has finished.
  PropertyMap properties;
  rendering::DrawLayer layer;
  // A plain pointer taken from the creation data, valid only while the shape it points to lives.
  // The test that reads it keeps its record in scope until then.
  const ObjectShape* shape;
  const EntityBlueprint* blueprint;
};

// Fails to build when told to.
class Picky : public GameComponent<Picky> {
 public:
  explicit Picky(const ComponentCreationData& data) : GameComponent<Picky>(data) {
    // Read before "mood", so with both properties absent it is "fail" that gets reported as
    // missing.
    if (PropertyGet::as<bool>(data, "fail")) VANTORQ_THROW("picky refuses");
    mood = PropertyGet::as<std::string>(data, "mood");
  }
  // Gives a failure that comes after all constructors have succeeded, unlike "fail", which stops
  // the component from being built at all.
  void OnComponentsCreated() override {
    if (mood == "grim") VANTORQ_THROW("picky sulks");
  }
  std::string mood;
};

// Reads nothing, as system components do.
class Plain : public GameComponent<Plain> {
 public:
  using GameComponent<Plain>::GameComponent;
};

namespace {

// The registry of this test program, handed to the factory before any test runs.
std::vector<ComponentRegistration> TestComponentTable() {
  // The names carry the "@" and must match the section heads in the interface file, the keys of
  // propertyOverwrites and the names in error messages.
  return {BindComponent<Probe>("@Probe"), BindComponent<Picky>("@Picky"),
          BindComponent<Plain>("@Plain")};
}
// The comma expression turns the call into an initialiser, so it runs during static
// initialisation, ahead of main and thus of every fixture. The bool itself is not read.
[[maybe_unused]] const bool tableSet = (ComponentFactory::SetTable(&TestComponentTable), true);

namespace fs = std::filesystem;

class Factory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values after the type are defaults: an entity that lists @Picky without properties gets
    // fail = false and mood = "calm".
    dir_.WriteFile("entity/interfaces.vscm",
                   "[@Probe]\n"
                   "speed = float, 1\n"
                   "[@Picky]\n"
                   "fail = bool, false\n"
                   "mood = string (\"calm\", \"grim\"), \"calm\"\n");
    // Marker has both tags, Floating has none, and Misspelt has a wrong layer and a wrong group.
    // The wrong spellings are test data: correcting them would break the tests that expect Light
    // and Always.
    dir_.WriteFile("entity/main.vscm",
                   "#require \"units/walkers.vscm\"\n"
                   "#require \"effects.vscm\"\n"
                   "[Marker] (layer=SceneOverlay, updateGroup=Never)\n"
                   "@Probe\n"
                   "    speed = 2.5\n"
                   "[Floating]\n"
                   "@Probe\n"
                   "[Misspelt] (layer=Frontobjects, updateGroup=Visibel)\n"
                   "@Probe\n");
    // "!" changes a component inherited from the parent, where "@" adds one. Runner thus has Probe
    // with speed 9 instead of 3 and an untouched Picky, while Quitter keeps speed 3 and has a
    // Picky that throws.
    dir_.WriteFile("entity/units/walkers.vscm",
                   "[Walker] (intermediate)\n"
                   "@Probe\n"
                   "    speed = 3\n"
                   "@Picky\n"
                   "[Runner : Walker] (layer=Mobs, updateGroup=Visible)\n"
                   "!Probe\n"
                   "    speed = 9\n"
                   "[Quitter : Walker] (layer=Mobs)\n"
                   "!Picky\n"
                   "    fail = true\n");
    dir_.WriteFile("entity/effects.vscm", "[Flash] (layer=ScreenOverlay)\n@Picky\n");
    config::commandLineSwitches[config::option::kEnablePcbGeneration] = false;
    factory().LoadDefinitions("entity/main.vscm", "entity/interfaces.vscm");
  }

  EntityFactory& factory() { return core_.GetEntityFactory(); }
  // Fills in only what creation needs at the least. The name stays empty, in which case the object
  // is named after its type, and without a layer here the blueprint must supply one.
  EntityCreationData Record(const std::string& type) {
    EntityCreationData data;
    data.core = &core_;
    data.type = type;
    return data;
  }

  // Members are built in this order and destroyed in reverse. The log capture is therefore in
  // place before the core exists and before SetUp loads the definitions, and it outlives the core.
  test::TempWorkdir dir_;
  test::LogCapture log_;
  test::FakeCore core_;
};

TEST_F(Factory, ObjectsGetTheirBlueprintsComponentsPropertiesAndPlaces) {
  EntityCreationData data = Record("Runner");
  data.position = {10.0f, 20.0f};
  data.shape.points = {{0.0f, 0.0f}, {4.0f, 0.0f}};
  auto runner = factory().CreateGameObject(data);
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->GetName(), "Runner");
  EXPECT_EQ(runner->GetType(), "Runner");
  EXPECT_EQ(runner->GetDrawLayer(), rendering::DrawLayer::Mobs);
  EXPECT_EQ(runner->GetUpdateGroup(), GameObjectUpdateGroup::Visible);
  EXPECT_EQ(runner->GetTransform()->GetPosition(), glm::vec2(10.0f, 20.0f));
  // Runner's own definition mentions only Probe; the second component, Picky, comes from Walker.
  ASSERT_EQ(runner->GetComponents().size(), 2u);
  const auto* probe = runner->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_FLOAT_EQ(probe->speed, 9.0f);
  EXPECT_EQ(probe->layer, rendering::DrawLayer::Mobs);
  EXPECT_EQ(probe->shape->points.size(), 2u);
  EXPECT_EQ(probe->blueprint, factory().GetBlueprint("Runner"));
  EXPECT_EQ(runner->GetComponent<Picky>()->mood, "calm");
}

struct LayerCase {
  const char* entity;
  // The layer the creation record asks for; the two fields after it are what the object is
  // expected to end up with.
  rendering::DrawLayer recordLayer;
  rendering::DrawLayer layer;
  GameObjectUpdateGroup group;
};

TEST_F(Factory, LayerAndGroupComeFromTagsBeforeTheRecord) {
  using L = rendering::DrawLayer;
  using G = GameObjectUpdateGroup;
  // Marker's tag beats the record's GUI. Floating has no tag, so the record's GUI stands and the
  // group falls back to InUpdateRange. Misspelt becomes Light although the record offers GUI,
  // because a tag that is present but unknown still wins. Flash needs no layer in the record.
  const LayerCase cases[] = {
      {"Marker", L::GUI, L::SceneOverlay, G::Never},
      {"Floating", L::GUI, L::GUI, G::InUpdateRange},
      {"Misspelt", L::GUI, L::Light, G::Always},
      {"Flash", L::INVALID, L::ScreenOverlay, G::InUpdateRange},
  };
  for (const auto& c : cases) {
    EntityCreationData data = Record(c.entity);
    data.drawLayer = c.recordLayer;
    auto object = factory().CreateGameObject(data);
    ASSERT_NE(object, nullptr) << c.entity;
    EXPECT_EQ(object->GetDrawLayer(), c.layer) << c.entity;
    EXPECT_EQ(object->GetUpdateGroup(), c.group) << c.entity;
  }
  EntityBlueprint trimmed;
  // Blanks and tabs around a tag's value are ignored.
  trimmed.tags = {"layer= SceneOverlay ", "updateGroup=\tNever "};
  EXPECT_EQ(EntityFactory::GetBlueprintLayer(trimmed), L::SceneOverlay);
  EXPECT_EQ(EntityFactory::GetBlueprintUpdateGroup(trimmed), G::Never);
  EXPECT_EQ(EntityFactory::GetBlueprintLayer(EntityBlueprint{}), L::INVALID);
  // A tag with nothing after the equals sign counts as no layer, not as a misspelt one, which
  // would give Light.
  EXPECT_EQ(EntityFactory::GetBlueprintLayer(EntityBlueprint{"x", {"layer="}, {}, {}}), L::INVALID);
}

// A misspelt layer or group is silently Light or Always, at load and at
// creation alike.
TEST_F(Factory, MisspeltLayersAndGroupsPassSilently) {
  // Must come before the Clear: at this point the log still holds what the load in SetUp wrote.
  EXPECT_TRUE(log_.AtLevel(logging::kWarn).empty());
  log_.Clear();
  EXPECT_NE(factory().CreateGameObject(Record("Misspelt")), nullptr);
  EXPECT_TRUE(log_.AtLevel(logging::kWarn).empty());
  EXPECT_TRUE(log_.AtLevel(logging::kError).empty());
}

TEST_F(Factory, AnObjectWithoutLayerIsRefusedWithTheReason) {
  log_.Clear();
  EXPECT_EQ(factory().CreateGameObject(Record("Floating")), nullptr);
  const auto errors = log_.AtLevel(logging::kError);
  // One failure makes two entries, first which entity failed and then why. The component in the
  // first is blank because the refusal comes before any component is built.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].message,
            "unable to create entity [name: '', type: 'Floating', error in: '']");
  // The reason with the place it was raised.
  EXPECT_EQ(errors[1].message.rfind("<because> ", 0), 0u);
  EXPECT_NE(errors[1].message.find("unable to create entity, neither was a drawlayer specified "
                                   "nor does the gameobject have a default layer"),
            std::string::npos);
}

TEST_F(Factory, AFailingComponentDestroysTheObjectAndIsNamed) {
  log_.Clear();
  EntityCreationData data = Record("Quitter");
  data.name = "quitter_1";
  EXPECT_EQ(factory().CreateGameObject(data), nullptr);
  // Walker lists Probe ahead of Picky, so the count rises to 1 before Picky throws. Back at 0, it
  // shows that the half-built object took its finished components with it.
  EXPECT_EQ(probesAlive, 0);
  ASSERT_FALSE(log_.AtLevel(logging::kError).empty());
  EXPECT_EQ(log_.AtLevel(logging::kError)[0].message,
            "unable to create entity [name: 'quitter_1', type: 'Quitter', error in: '@Picky']");
  EXPECT_TRUE(log_.Contains("picky refuses"));
}

// Failures after the last component was built still name that component.
TEST_F(Factory, ACallbackOrSetUpFailureNamesTheLastComponent) {
  struct Case {
    const char* what;
    bool grim;
    bool throwingCallback;
    const char* reason;
  };
  const Case cases[] = {
      {"creation callback", false, true, "a callback refuses"},
      {"OnComponentsCreated", true, false, "picky sulks"},
  };
  // Taken from the blueprint rather than written out, so the expected message follows the build
  // order.
  const std::string last = factory().GetBlueprint("Runner")->componentOrder.back();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    const auto id = factory().AddCreationCallback([&c](GameObject*) {
      if (c.throwingCallback) VANTORQ_THROW("a callback refuses");
    });
    EntityCreationData data = Record("Runner");
    data.name = "runner_1";
    // The value is written as in a definition file, with its own quotes; the component then sees
    // the bare word grim.
    if (c.grim) data.propertyOverwrites["@Picky"] = {{"mood", "\"grim\""}};
    EXPECT_EQ(factory().CreateGameObject(data), nullptr);
    // Without this the throwing callback of the first case would still be registered in the second
    // and could fail the creation for the wrong reason.
    factory().RemoveCreationCallback(id);
    ASSERT_FALSE(log_.AtLevel(logging::kError).empty());
    EXPECT_EQ(
        log_.AtLevel(logging::kError)[0].message,
        "unable to create entity [name: 'runner_1', type: 'Runner', error in: '" + last + "']");
    EXPECT_TRUE(log_.Contains(c.reason));
    EXPECT_EQ(probesAlive, 0);
  }
}

// A folder in the interface file's place ends the load with the reason; in
// the entity file's place the file is reported and left out.
TEST_F(Factory, ADefinitionFileThatIsNoFileLeavesNoEntities) {
  // Saved up front, because the first round replaces this file with a folder and the second needs
  // it back. The entity file is never restored, so it has to come last in the list.
  const std::string interfaces = dir_.ReadFile("entity/interfaces.vscm");
  for (const char* file : {"entity/interfaces.vscm", "entity/main.vscm"}) {
    SCOPED_TRACE(file);
    fs::remove_all("entity/interfaces.vscm");
    dir_.WriteFile("entity/interfaces.vscm", interfaces);
    fs::remove_all(file);
    fs::create_directory(file);
    log_.Clear();
    // The fixture's factory already holds interface definitions and accepts no second set, so each
    // round needs a new one.
    EntityFactory fresh;
    const bool interfaceFile = std::string(file) == "entity/interfaces.vscm";
    try {
      fresh.LoadDefinitions("entity/main.vscm", "entity/interfaces.vscm");
      // Reached only if the load returned, which must be the round with the entity file; the check
      // in the handler is its counterpart for the interface file.
      EXPECT_FALSE(interfaceFile);
      EXPECT_TRUE(log_.Contains("unable to open file for reading '"));
    } catch (const RuntimeError& error) {
      EXPECT_TRUE(interfaceFile);
      EXPECT_STREQ(error.what(), "unable to open file for reading 'entity/interfaces.vscm'");
    }
    EXPECT_EQ(fresh.GetBlueprint("Marker"), nullptr);
    EXPECT_FALSE(log_.Contains("[reason: "));
  }
}

TEST_F(Factory, OverwritesReachOnlyTheirComponentAndMayAddProperties) {
  EntityCreationData data = Record("Runner");
  data.propertyOverwrites["@Probe"] = {{"speed", "4"}, {"extra", "x"}};
  // Names a component Runner does not have. The entry is passed over and creation still succeeds.
  data.propertyOverwrites["@Unlisted"] = {{"speed", "5"}};
  auto object = factory().CreateGameObject(data);
  ASSERT_NE(object, nullptr);
  const auto* probe = object->GetComponent<Probe>();
  EXPECT_FLOAT_EQ(probe->speed, 4.0f);
  EXPECT_EQ(probe->properties.at("extra"), "x");
  // The overwrite changed this one object from 9 to 4; the blueprint must keep 9 for the objects
  // created later.
  EXPECT_EQ(factory().GetBlueprint("Runner")->components.at("@Probe").at("speed"), "9");
}

TEST_F(Factory, IdsCountOnAcrossObjectsAndSystemObjects) {
  log_.Clear();
  // An unknown type takes no id either: the next object still gets 0.
  EXPECT_EQ(factory().CreateGameObject(Record("Nobody")), nullptr);
  EXPECT_TRUE(log_.Contains("unknown entity [type: 'Nobody']"));
  auto first = factory().CreateGameObject(Record("Marker"));
  auto system = factory().CreateSystemGameObject(
      &core_, "<plain>", {"@Plain"}, rendering::DrawLayer::GUI, GameObjectUpdateGroup::Always, 1);
  // Refused before an id is taken.
  EXPECT_EQ(factory().CreateGameObject(Record("Floating")), nullptr);
  // Refused by a component: its id is gone.
  EXPECT_EQ(factory().CreateGameObject(Record("Quitter")), nullptr);
  GameObject* added = factory().CreateAndAddGameObject(Record("Marker"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(added, nullptr);
  // The ids run: first Marker 0, system object 1, Floating none, Quitter 2 and lost, second Marker
  // 3.
  EXPECT_EQ(first->GetObjectId(), 0);
  EXPECT_EQ(system->GetObjectId(), 1);
  EXPECT_EQ(system->GetType(), "<system>");
  EXPECT_NE(system->GetComponent<Plain>(), nullptr);
  EXPECT_EQ(added->GetObjectId(), 3);
}

TEST_F(Factory, IntermediatesWarnAndMayFailForWantOfDefaults) {
  log_.Clear();
  EntityCreationData data = Record("Walker");
  // Walker has no layer tag. Without this the creation would be refused for its layer, before any
  // component could miss a property.
  data.drawLayer = rendering::DrawLayer::Mobs;
  // An intermediate blueprint gets no defaults: "fail" is missing.
  EXPECT_EQ(factory().CreateGameObject(data), nullptr);
  EXPECT_TRUE(log_.Contains("missing property for component"));
  EXPECT_TRUE(
      log_.Contains("trying to create intermediate entity, this might fail. [entity: "
                    "'Walker']"));
}

TEST_F(Factory, CallbacksRunInOrderAndSurviveRemovals) {
  std::vector<std::string> calls;
  const auto first = factory().AddCreationCallback([&](GameObject*) { calls.push_back("first"); });
  const auto second =
      factory().AddCreationCallback([&](GameObject*) { calls.push_back("second"); });
  const auto third = factory().AddCreationCallback(
      [&](GameObject* object) { calls.push_back("third " + object->GetName()); });
  factory().RemoveCreationCallback(second);
  EXPECT_NE(factory().CreateGameObject(Record("Marker")), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third Marker"}));
  factory().RemoveCreationCallback(first);
  factory().RemoveCreationCallback(third);
  EXPECT_NE(factory().CreateGameObject(Record("Marker")), nullptr);
  EXPECT_EQ(calls.size(), 2u);
  // A callback that takes itself out, and one that adds another, during the
  // walk: the walk goes on over the callbacks it started with.
  calls.clear();
  // Declared ahead of the lambda, which captures it by reference and so reads the id assigned
  // after registration.
  EntityFactory::CallbackId once = 0;
  once = factory().AddCreationCallback([&](GameObject*) {
    calls.push_back("once");
    factory().RemoveCreationCallback(once);
  });
  // Stays registered and adds one more callback per creation. The one added in the first walk
  // shows up in the second; the one added in the second would only be seen in a third.
  factory().AddCreationCallback([&](GameObject*) {
    calls.push_back("adder");
    factory().AddCreationCallback([&](GameObject*) { calls.push_back("added"); });
  });
  EXPECT_NE(factory().CreateGameObject(Record("Marker")), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"once", "adder"}));
  calls.clear();
  EXPECT_NE(factory().CreateGameObject(Record("Marker")), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"adder", "added"}));
}

// An empty callback is called like the others: std::bad_function_call
// passes out of the creation (it is no error of the entity's making, so
// nothing is logged), after the callbacks before it ran and before those
// after it; the object built so far is destroyed.
TEST_F(Factory, AnEmptyCallbackThrowsBadFunctionCall) {
  std::vector<std::string> calls;
  factory().AddCreationCallback([&](GameObject*) { calls.push_back("before"); });
  // The null pointer becomes an empty std::function. Registering it is accepted, and the exception
  // comes only when it is called.
  const auto empty = factory().AddCreationCallback(nullptr);
  factory().AddCreationCallback([&](GameObject*) { calls.push_back("after"); });
  log_.Clear();
  EXPECT_THROW(factory().CreateGameObject(Record("Marker")), std::bad_function_call);
  EXPECT_EQ(calls, std::vector<std::string>{"before"});
  EXPECT_EQ(probesAlive, 0);
  EXPECT_TRUE(log_.AtLevel(logging::kError).empty());
  EXPECT_TRUE(log_.AtLevel(logging::kWarn).empty());
  EXPECT_EQ(core_.GetGameObjectList().GetQueuedCount(), 0u);
  // The exception leaves before the object is handed to the core's list, so the queue stays empty
  // here too.
  EXPECT_THROW(factory().CreateAndAddGameObject(Record("Marker")), std::bad_function_call);
  EXPECT_EQ(core_.GetGameObjectList().GetQueuedCount(), 0u);
  factory().RemoveCreationCallback(empty);
  calls.clear();
  auto object = factory().CreateGameObject(Record("Marker"));
  // Two creations threw, using up ids 0 and 1.
  ASSERT_NE(object, nullptr);
  // The failed creations took their ids.
  EXPECT_EQ(object->GetObjectId(), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
}

TEST_F(Factory, AccessorsForBlueprintsAndInterfaces) {
  // Three entities from the main file, three from the walkers and one from the effects. The
  // intermediate Walker counts as well.
  EXPECT_EQ(factory().GetBlueprints().size(), 7u);
  EXPECT_EQ(factory().GetBlueprint("Nobody"), nullptr);
  ASSERT_NE(factory().GetPropertyTypeName("@Picky", "mood"), nullptr);
  EXPECT_EQ(*factory().GetPropertyTypeName("@Picky", "mood"), "string");
  EXPECT_EQ(factory().GetPropertyTypeName("@Picky", "nothing"), nullptr);
  // Only @Probe and @Picky have interface sections; @Plain is registered as a component without
  // one.
  EXPECT_EQ(factory().GetComponentInterfaceDefinitions().size(), 2u);
  EXPECT_EQ(factory().GetBlueprint("Runner")->componentOrder,
            (std::vector<std::string>{"@Probe", "@Picky"}));
}

TEST_F(Factory, InterfacesAreLoadedOncePerFactory) {
  log_.Clear();
  // SetUp has already loaded once, so this is the second load. The failed assertion is logged, the
  // program goes on and the two interfaces remain as they were.
  factory().LoadDefinitions("entity/main.vscm", "entity/interfaces.vscm");
  EXPECT_TRUE(log_.Contains("Assertion 'componentInterfaceDefinitions.empty()' failed in "));
  EXPECT_TRUE(log_.Contains("currently no merge of interface definitions is supported"));
  EXPECT_EQ(factory().GetComponentInterfaceDefinitions().size(), 2u);
}

// The compiler's errors pass out of the load untouched; the factory stays
// without definitions.
TEST_F(Factory, ABrokenDefinitionSetPassesOutOfTheLoad) {
  // In the second line the "1" of "1x" stands in column 16 and the stray "x" in column 17, the
  // position the error message names.
  dir_.WriteFile("broken/interfaces.vscm", "[@Probe]\nspeed = float, 1x\n");
  dir_.WriteFile("broken/main.vscm", "[Thing]\n@Probe\n");
  log_.Clear();
  EntityFactory other;
  try {
    other.LoadDefinitions("broken/main.vscm", "broken/interfaces.vscm");
    // Reached only if the load wrongly succeeds. It records a failure without throwing, so the
    // checks after the handler still run.
    ADD_FAILURE() << "loaded";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what())
                  .rfind("unable to parse component interface file, error at line 2 column 17:", 0),
              0u)
        << error.what();
  }
  EXPECT_TRUE(other.GetBlueprints().empty());
  EXPECT_TRUE(log_.AtLevel(logging::kError).empty());
  // A failed load does not use the factory up: the same one can be asked again, and the broken
  // interface file makes it throw again.
  EXPECT_THROW(other.LoadDefinitions("broken/none.vscm", "broken/interfaces.vscm"), RuntimeError);
}

}  // namespace
}  // namespace vantorq
