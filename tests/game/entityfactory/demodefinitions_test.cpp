// The shipped entity definitions load without a warning, name only registered
// components, and every name they and the shipped spawn tables use resolves
// to something shipped: entity types, spawn tables, skeletons with the
// animations, events and bones the components ask for, weapons and items.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/log/log.h"
#include "common/platform/commandline.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/componentfactory.h"
#include "game/mechanics/drops/spawntable.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/registry/componenttable.h"
#include "game/valueparsing/valueconverter.h"
#include "graphics/systems/spine/engine/skeletal.h"
#include "graphics/util/textureatlas/textureatlas.h"
#include "logcapture.h"
#include "shippedskeleton.h"

namespace vantorq {
namespace {

TEST(DemoDefinitions, LoadCleanlyWithRegisteredComponentsOnly) {
  test::TempWorkdir dir;
  std::filesystem::copy(test::SourceDir() / "assets/config/entity", "entity",
                        std::filesystem::copy_options::recursive);
  test::LogCapture log;
  ComponentFactory::SetTable(&ComponentRegistrationTable);
  for (const bool caching : {false, true, true}) {
    config::commandLineSwitches[config::option::kEnablePcbGeneration] = caching;
    EntityFactory factory;
    factory.LoadDefinitions("entity/main.vscm", "entity/interfaces.vscm");
    EXPECT_FALSE(factory.GetBlueprints().empty());
    for (const auto& [name, blueprint] : factory.GetBlueprints()) {
      for (const auto& key : blueprint.componentOrder) {
        EXPECT_TRUE(ComponentFactory::Get().Contains(key)) << name << " " << key;
      }
    }
  }
  config::commandLineSwitches[config::option::kEnablePcbGeneration] = false;
  EXPECT_TRUE(log.Contains("full cache load, skipping validation"));
  for (const auto& record : log.Records()) {
    EXPECT_LT(record.level, logging::kWarn) << record.message;
  }
}

class ShippedNames : public ::testing::Test {
 protected:
  ShippedNames() {
    for (const char* file : {"assets/config/entity", "assets/config/spawntable.toml",
                             "assets/config/weapons.toml", "assets/config/effects.toml"}) {
      dir.CopyFromSource(file);
    }
    factory.LoadDefinitions("assets/config/entity/main.vscm",
                            "assets/config/entity/interfaces.vscm");
    SpawnTableLoader::Load(tables, "assets/config/spawntable.toml");
  }

  // (entity, value) of every use of the component's property.
  std::vector<std::pair<std::string, std::string>> Uses(const std::string& component,
                                                        const std::string& property) const {
    std::vector<std::pair<std::string, std::string>> uses;
    for (const auto& [name, blueprint] : factory.GetBlueprints()) {
      const auto found = blueprint.components.find(component);
      if (found == blueprint.components.end()) continue;
      const auto value = found->second.find(property);
      if (value != found->second.end()) uses.emplace_back(name, value->second);
    }
    return uses;
  }

  // The skeleton a blueprint draws with.
  const spine::SkeletonData* Skeleton(const std::string& entity) {
    const auto& components = factory.GetBlueprint(entity)->components;
    const std::string id = components.at("@SpineGraphicsComponent").at("resourceId");
    const std::string unquoted = ValueConverter<std::string>::Convert(id);
    skeletons.push_back(test::ReadShippedSkeleton(unquoted));
    return skeletons.back()->skeletonData.get();
  }

  // Each weapon's bone is on the skeleton, each weapon shipped with its
  // animations (on the skeleton) and its shot (an entity).
  void BonesAndWeaponsAreShipped(const spine::SkeletonData* skeleton,
                                 const std::map<std::string, std::string>& weapons) {
    for (const auto& [bone, weapon] : weapons) {
      EXPECT_NE(skeleton->FindBone(bone), nullptr) << bone;
      ASSERT_TRUE(GlobalWeapons::Instance().weapons.count(weapon)) << weapon;
      for (const auto& level : GlobalWeapons::Instance().weapons.at(weapon).levels) {
        for (const std::string& animation : {level.onSelect, level.onIdle, level.onBullet})
          EXPECT_NE(skeleton->FindAnimation(animation), nullptr) << weapon << " " << animation;
        EXPECT_NE(factory.GetBlueprint(level.ammoType), nullptr) << weapon;
      }
    }
  }

  test::TempWorkdir dir;
  EntityFactory factory;
  SpawnTableSet tables;
  std::vector<std::unique_ptr<rendering::SpineAnimationLoadData>> skeletons;
};

TEST_F(ShippedNames, EverySpawnTableEntryIsAnEntity) {
  std::set<std::string> names;
  for (const auto& [table, entries] : tables) {
    for (const std::string& name : GetSpawnTableItemNames(tables, table)) names.insert(name);
  }
  for (const char* expected : {"Coin", "Gem", "AmmoPackSmall", "AmmoPackLarge", "HealOrbSmall",
                               "HealOrbLarge", "Nothing", "WeaponShotgun", "Brawler", "DrHover"}) {
    EXPECT_TRUE(names.count(expected)) << expected;
  }
  for (const std::string& name : names) EXPECT_NE(factory.GetBlueprint(name), nullptr) << name;
}

TEST_F(ShippedNames, EveryNamedSpawnTableExists) {
  std::vector<std::pair<std::string, std::string>> named;
  for (const char* component : {"@SpawnLootComponent", "@ChestSpawnLootComponent"}) {
    for (const char* property : {"lootSlots", "dropSlots"}) {
      for (const auto& [entity, text] : Uses(component, property)) {
        for (const auto& slot :
             ValueConverter<std::vector<std::pair<float, std::string>>>::Convert(text)) {
          named.emplace_back(entity, slot.second);
        }
      }
    }
  }
  for (const auto& [entity, text] : Uses("@SpawnLootComponent", "spawnTables")) {
    for (const auto& table : ValueConverter<std::vector<std::string>>::Convert(text)) {
      named.emplace_back(entity, table);
    }
  }
  for (const auto& [entity, text] : Uses("@OneArmBanditComponent", "spawnTable")) {
    named.emplace_back(entity, ValueConverter<std::string>::Convert(text));
  }
  EXPECT_GE(named.size(), 2u);
  for (const auto& [entity, table] : named)
    EXPECT_TRUE(tables.count(table)) << entity << " " << table;
}

TEST_F(ShippedNames, EverySkeletonIsShipped) {
  const auto uses = Uses("@SpineGraphicsComponent", "resourceId");
  ASSERT_FALSE(uses.empty());
  for (const auto& [entity, id] : uses) {
    const std::string unquoted = ValueConverter<std::string>::Convert(id);
    const test::ShippedSkeletonFiles files = test::FindShippedSkeleton(unquoted);
    ASSERT_FALSE(files.skeleton.empty()) << entity << " " << unquoted;
    // It reads, and its start animation exists.
    const spine::SkeletonData* skeleton = Skeleton(entity);
    const auto& properties = factory.GetBlueprint(entity)->components.at("@SpineGraphicsComponent");
    const auto animation = properties.find("animation");
    const std::string start = animation == properties.end()
                                  ? "idle"
                                  : ValueConverter<std::string>::Convert(animation->second);
    EXPECT_NE(skeleton->FindAnimation(start), nullptr) << entity << " " << start;
  }
}

TEST_F(ShippedNames, ChestsAndSlotMachinesFindTheirAnimationsEventsAndBones) {
  auto text = [](const auto& properties, const char* name) {
    return ValueConverter<std::string>::Convert(properties.at(name));
  };
  std::size_t checked = 0;
  for (const auto& [entity, blueprint] : factory.GetBlueprints()) {
    const auto chest = blueprint.components.find("@ChestSpawnLootComponent");
    const auto bandit = blueprint.components.find("@OneArmBanditComponent");
    if (chest == blueprint.components.end() && bandit == blueprint.components.end()) continue;
    const spine::SkeletonData* skeleton = Skeleton(entity);
    ++checked;
    if (chest != blueprint.components.end()) {
      for (const char* name : {"playAnimationOnUse", "playAnimationOnEnterActiveRange",
                               "playAnimationOnLeaveActiveRange"}) {
        EXPECT_NE(skeleton->FindAnimation(text(chest->second, name)), nullptr) << entity << name;
      }
      EXPECT_NE(skeleton->FindEvent(text(chest->second, "spawnOnSpineEvent")), nullptr) << entity;
      continue;
    }
    // The interface's defaults count where the entity sets nothing.
    std::unordered_map<std::string, std::string> properties = {
        {"useAnimation", "use"},   {"winAnimation", "win"}, {"loseAnimation", "lose"},
        {"idleAnimation", "idle"}, {"spawnEvent", "spawn"}, {"spawnBone", "spawn"}};
    for (const auto& [key, value] : bandit->second) properties[key] = value;
    for (const char* name : {"useAnimation", "winAnimation", "loseAnimation"}) {
      EXPECT_NE(skeleton->FindAnimation(text(properties, name)), nullptr) << entity << name;
    }
    for (int price : {1, 2, 3, 5, 8, 13, 21, 34, 55}) {
      const std::string idle = text(properties, "idleAnimation") + std::to_string(price);
      EXPECT_NE(skeleton->FindAnimation(idle), nullptr) << entity << " " << idle;
    }
    EXPECT_NE(skeleton->FindEvent(text(properties, "spawnEvent")), nullptr) << entity;
    EXPECT_NE(skeleton->FindBone(text(properties, "spawnBone")), nullptr) << entity;
  }
  EXPECT_EQ(checked, 2u);
}

// Doors and teleports play animations and wait for events of their own
// skeletons; a name the skeleton lacks would leave a door stuck or the player
// waiting. Empty names play nothing.
TEST_F(ShippedNames, DoorsAndTeleportsFindTheirAnimationsAndEvents) {
  struct Uses {
    const char* component;
    std::vector<std::pair<std::string, std::string>> animations;  // key, interface default
    std::vector<std::pair<std::string, std::string>> events;
  };
  const Uses table[] = {
      {"@DoorComponent",
       {{"openAnimation", "open"},
        {"openLoop", ""},
        {"closeAnimation", "close"},
        {"closeLoop", ""}},
       {}},
      {"@TeleportToTargetComponent", {{"teleportAnimation", ""}}, {{"teleportEvent", ""}}},
      {"@TeleportTargetComponent", {{"arriveAnimation", ""}}, {{"reactivateControlsEvent", ""}}},
  };
  std::size_t checked = 0;
  for (const Uses& uses : table) {
    for (const auto& [entity, blueprint] : factory.GetBlueprints()) {
      const auto found = blueprint.components.find(uses.component);
      if (found == blueprint.components.end()) continue;
      const spine::SkeletonData* skeleton = Skeleton(entity);
      ++checked;
      auto text = [&](const std::pair<std::string, std::string>& key) {
        const auto value = found->second.find(key.first);
        return value == found->second.end() ? key.second
                                            : ValueConverter<std::string>::Convert(value->second);
      };
      for (const auto& key : uses.animations) {
        const std::string name = text(key);
        if (name.empty()) continue;
        EXPECT_NE(skeleton->FindAnimation(name), nullptr) << entity << " " << name;
      }
      for (const auto& key : uses.events) {
        const std::string name = text(key);
        if (name.empty()) continue;
        EXPECT_NE(skeleton->FindEvent(name), nullptr) << entity << " " << name;
      }
    }
  }
  EXPECT_GE(checked, 3u);
}

// The atlas frames that images, backgrounds, scripted moments, trails,
// shadows and ray beams show are in the atlases their resource groups name,
// and particle effects in the particle files of theirs; the lists of scenery entities name
// shipped entities.
TEST_F(ShippedNames, SceneryNamesShippedAtlasFramesAndEntities) {
  std::map<std::string, std::vector<std::string>> groups;  // id -> paths
  {
    std::ifstream in(test::SourceDir() / "assets/resourcegroups/game.txt");
    std::string line, id;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == '[') {
        id = line.substr(1, line.find(']') - 1);
      } else {
        groups[id].push_back(line);
      }
    }
  }
  auto frameExists = [&](const std::string& atlasId, const std::string& frame) {
    const auto paths = groups.find(atlasId);
    if (paths == groups.end() || paths->second.empty()) return false;
    const std::filesystem::path file = test::SourceDir() / paths->second.front();
    rapidjson::Document json;
    const rendering::TextureAtlasDocument document =
        rendering::ReadTextureAtlasDocument(test::ReadWholeFile(file), file, json);
    return document.page.frames.count(frame) != 0;
  };
  auto text = [](const std::string& value) { return ValueConverter<std::string>::Convert(value); };
  std::size_t images = 0;
  for (const char* component : {"@AtlasImageComponent", "@BgImageComponent"}) {
    const auto atlases = Uses(component, "resourceId");
    for (const auto& [entity, id] : atlases) {
      const std::string frame =
          text(factory.GetBlueprint(entity)->components.at(component).at("imageId"));
      EXPECT_TRUE(frameExists(text(id), frame)) << entity << " " << text(id) << "/" << frame;
      ++images;
    }
  }
  // Effects' images: trails, shadows and the three pieces of ray beams.
  const std::vector<std::pair<const char*, std::vector<const char*>>> effectImages = {
      {"@TailRenderComponent", {"imageId"}},
      {"@ShadowComponent", {"imageId"}},
      {"@HitRayBulletLineComponent", {"start", "middle", "end"}}};
  for (const auto& [component, properties] : effectImages) {
    for (const auto& [entity, id] : Uses(component, "resourceId")) {
      for (const char* property : properties) {
        const std::string frame =
            text(factory.GetBlueprint(entity)->components.at(component).at(property));
        EXPECT_TRUE(frameExists(text(id), frame)) << entity << " " << text(id) << "/" << frame;
        ++images;
      }
    }
  }
  // Particle effects are emitters or folders of the particle file of their group.
  std::size_t effects = 0;
  for (const auto& [entity, id] : Uses("@ParticleSystemComponent", "resourceId")) {
    const auto paths = groups.find(text(id));
    ASSERT_NE(paths, groups.end()) << entity << " " << text(id);
    const std::string file = test::ReadWholeFile(test::SourceDir() / paths->second.front());
    const std::string effect =
        text(factory.GetBlueprint(entity)->components.at("@ParticleSystemComponent").at("effect"));
    const std::regex declared("(^|\\n)\\s*(emitter|folder) " + effect + "(\\s|$)");
    EXPECT_TRUE(std::regex_search(file, declared)) << entity << " " << effect;
    ++effects;
  }
  EXPECT_GE(effects, 4u);
  for (const auto& [entity, id] : Uses("@ActivateActionComponent", "bgResourceId")) {
    if (text(id).empty()) continue;
    const std::string frame = text(
        factory.GetBlueprint(entity)->components.at("@ActivateActionComponent").at("bgImageId"));
    EXPECT_TRUE(frameExists(text(id), frame)) << entity << " " << text(id) << "/" << frame;
    ++images;
  }
  EXPECT_GE(images, 10u);

  std::size_t lists = 0;
  for (const char* component : {"@CloudComponent", "@ParallaxLayerComponent"}) {
    for (const auto& [entity, value] : Uses(component, "entityIds")) {
      for (const GameObjectName& piece :
           ValueConverter<std::vector<GameObjectName>>::Convert(value)) {
        EXPECT_NE(factory.GetBlueprint(piece.name), nullptr) << entity << " " << piece.name;
      }
      ++lists;
    }
  }
  for (const auto& [entity, value] :
       Uses("@ParallaxBuilderComponent", "parallaxTargetObjectTypes")) {
    for (const auto& [group, types] :
         ValueConverter<std::map<std::string, std::vector<std::string>>>::Convert(value)) {
      for (const std::string& type : types) {
        EXPECT_NE(factory.GetBlueprint(type), nullptr) << entity << " " << group << " " << type;
      }
    }
    ++lists;
  }
  EXPECT_GE(lists, 5u);
}

// The test component draws an untextured green square of 256 px: a marker
// for trying out levels, never a picture of the game. The pellet lines a
// shotgun blast makes (under a name the blast itself gives) are beams, whose
// frames the test above finds in the shipped atlas, laid out along the
// length the blast tells.
TEST_F(ShippedNames, OnlyTheLevelMarkerDrawsTheUntexturedSquare) {
  for (const auto& [name, blueprint] : factory.GetBlueprints()) {
    if (name == "Marker") continue;
    EXPECT_EQ(blueprint.components.count("@TestComponent"), 0u) << name;
  }
  const EntityBlueprint* line = factory.GetBlueprint("SHOTGUN_LINE");
  ASSERT_NE(line, nullptr);
  const auto beam = line->components.find("@HitRayBulletLineComponent");
  ASSERT_NE(beam, line->components.end());
  EXPECT_EQ(beam->second.at("waitForBuildEvent"), "true");
}

TEST_F(ShippedNames, PickupsGiveShippedWeaponsAndItems) {
  GlobalWeapons::ResetForTests();
  auto& effects = effectsystem::EffectFactory::Instance();
  effects.ResetForTests();
  std::size_t checked = 0;
  // An empty name gives nothing of that kind.
  for (const auto& [entity, text] : Uses("@PickupGeneratorComponent", "weaponName")) {
    const std::string weapon = ValueConverter<std::string>::Convert(text);
    if (weapon.empty()) continue;
    EXPECT_TRUE(GlobalWeapons::Instance().weapons.count(weapon)) << entity;
    ++checked;
  }
  for (const auto& [entity, text] : Uses("@PickupGeneratorComponent", "itemName")) {
    const std::string item = ValueConverter<std::string>::Convert(text);
    if (item.empty()) continue;
    EXPECT_NE(effects.FindDefinition(item), nullptr) << entity;
    ++checked;
  }
  EXPECT_GE(checked, 1u);
  GlobalWeapons::ResetForTests();
  effects.ResetForTests();
}

// The maps' merchant placements build the "Merchant" blueprint; a merchant's
// manual offers name shipped weapons, items or the pickups merchants sell.
TEST_F(ShippedNames, MerchantsAndTheirOffersAreShipped) {
  for (const char* entity : {"Merchant", "UpgradeMerchant"}) {
    EXPECT_NE(factory.GetBlueprint(entity), nullptr) << entity;
  }
  EXPECT_GE(Uses("@MerchantComponent", "ammoPacksPerWeaponBuy").size(), 1u);
  GlobalWeapons::ResetForTests();
  auto& effects = effectsystem::EffectFactory::Instance();
  effects.ResetForTests();
  const std::set<std::string> pickups = {"ammo.small",    "ammo.medium",    "ammo.large",
                                         "healorb.small", "healorb.medium", "healorb.large"};
  for (const auto& [entity, text] : Uses("@MerchantComponent", "initialItems")) {
    for (const std::string& id : ValueConverter<std::vector<std::string>>::Convert(text)) {
      EXPECT_TRUE(pickups.count(id) || GlobalWeapons::Instance().weapons.count(id) ||
                  effects.FindDefinition(id) != nullptr)
          << entity << " " << id;
    }
  }
  GlobalWeapons::ResetForTests();
  effects.ResetForTests();
}

// Spawners, pads and missiles name shipped entities and tables; towers find
// their animations, aimed bones and weapons; champions have more champion
// effects to draw from than they take.
TEST_F(ShippedNames, SpawnersTowersAndPadsFindWhatTheyName) {
  // Entity types named by spawners, pads and missiles.
  struct Reference {
    const char* component;
    const char* property;
  };
  const Reference references[] = {
      {"@SpawnOnContactComponent", "entityId"},
      {"@SpawnOnDeathComponent", "entityIds"},
      {"@EntityCreatorComponent", "entityId"},
      {"@EntitySpawnPointComponent", "spawnEntity"},
      {"@ApplyKickOnContactComponent", "activateEffect"},
  };
  std::set<std::string> kinds;
  for (const Reference& reference : references) {
    for (const auto& [entity, text] : Uses(reference.component, reference.property)) {
      for (const GameObjectName& name : ValueConverter<std::vector<GameObjectName>>::Convert(
               text.front() == '<' ? text : "<" + text + ">")) {
        if (name.name.empty()) continue;
        kinds.insert(reference.component);
        EXPECT_NE(factory.GetBlueprint(name.name), nullptr) << entity << " " << name.name;
      }
    }
  }
  EXPECT_EQ(kinds.size(), 4u);  // all but the creator are shipped
  for (const auto& [entity, text] : Uses("@EntitySpawnPointComponent", "spawnTable")) {
    const std::string table = ValueConverter<std::string>::Convert(text);
    if (!table.empty()) {
      EXPECT_TRUE(tables.count(table)) << entity << " " << table;
    }
  }
  // Towers: their animations and aimed bones, their weapon's animations and shot.
  GlobalWeapons::ResetForTests();
  std::size_t towers = 0;
  for (const auto& [entity, blueprint] : factory.GetBlueprints()) {
    const auto tower = blueprint.components.find("@TowerComponent");
    if (tower == blueprint.components.end() || IsIntermediate(blueprint.tags)) continue;
    ++towers;
    const spine::SkeletonData* skeleton = Skeleton(entity);
    for (const char* property :
         {"idleAnimation", "activeAnimation", "activateAnimation", "deactivateAnimation"}) {
      const std::string animation =
          ValueConverter<std::string>::Convert(tower->second.at(property));
      if (!animation.empty()) {
        EXPECT_NE(skeleton->FindAnimation(animation), nullptr) << entity << " " << animation;
      }
    }
    for (const std::string& bone : ValueConverter<std::vector<std::string>>::Convert(
             blueprint.components.at("@BoneAimComponent").at("shoulderBones"))) {
      EXPECT_NE(skeleton->FindBone(bone), nullptr) << entity << " " << bone;
    }
    const std::string weapon = ValueConverter<std::string>::Convert(
        blueprint.components.at("@SpineWeaponComponent").at("initWeapon"));
    ASSERT_TRUE(GlobalWeapons::Instance().weapons.count(weapon)) << entity << " " << weapon;
    for (const auto& level : GlobalWeapons::Instance().weapons.at(weapon).levels) {
      for (const std::string& animation : {level.onSelect, level.onIdle, level.onBullet})
        EXPECT_NE(skeleton->FindAnimation(animation), nullptr) << entity << " " << animation;
      EXPECT_NE(factory.GetBlueprint(level.ammoType), nullptr) << weapon;
    }
  }
  EXPECT_GE(towers, 1u);
  // Champions have more champion effects to draw from than they take.
  auto& effects = effectsystem::EffectFactory::Instance();
  effects.ResetForTests();
  std::size_t champions = 0;
  for (const auto& [name, definition] : effects.Definitions()) {
    champions += (definition.flags & effectsystem::EffectFlag::Champion) != 0;
  }
  effects.ResetForTests();
  GlobalWeapons::ResetForTests();
  for (const auto& [entity, text] : Uses("@ChampionEffectSelectorComponent", "maxAmount")) {
    EXPECT_GT(champions, static_cast<std::size_t>(std::stoi(text))) << entity;
  }
}

// The effects' objects and visuals are entities (a world load gathers every
// effect's visual as one), their applied effects definitions, and the bones
// and attachment animations the items name are on the robot's skeleton.
TEST_F(ShippedNames, ItemsNameShippedObjectsEffectsBonesAndAnimations) {
  auto& effects = effectsystem::EffectFactory::Instance();
  effects.ResetForTests();
  const spine::SkeletonData* robot = Skeleton("PlayerRobot");
  std::size_t checked = 0;
  for (const auto& [name, definition] : effects.Definitions()) {
    const bool item = (definition.flags & effectsystem::EffectFlag::Buff) != 0;
    for (const auto& [key, value] : definition.properties) {
      const auto starts = [&key = key](const char* prefix) { return key.rfind(prefix, 0) == 0; };
      std::vector<std::string> entities;
      if (starts("spawnObject") || starts("visualEffect")) {
        entities.push_back(value);
      } else if (key == "objectTypeList") {
        entities = ValueConverter<std::vector<std::string>>::Convert(value);
      } else if (key == "applyEffect") {
        EXPECT_NE(effects.FindDefinition(value), nullptr) << name << " " << key;
        ++checked;
      } else if (item && (starts("effectBone") || key == "activateBone")) {
        EXPECT_NE(robot->FindBone(value), nullptr) << name << " " << key << " " << value;
        ++checked;
      } else if (item && key.find("AttachementAnimation") != std::string::npos) {
        EXPECT_NE(robot->FindAnimation(value), nullptr) << name << " " << key << " " << value;
        ++checked;
      }
      for (const std::string& entity : entities) {
        EXPECT_NE(factory.GetBlueprint(entity), nullptr) << name << " " << key << " " << entity;
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 40u);
  effects.ResetForTests();
}

// Every biotope's scenery moment sets the light as well as the sky, so that
// no biotope keeps the light of the one before (the caverns' dusk).
TEST_F(ShippedNames, EveryBiotopesSceneryMomentSetsItsLight) {
  std::size_t moments = 0;
  for (const auto& [entity, blueprint] : factory.GetBlueprints()) {
    const auto action = blueprint.components.find("@ActivateActionComponent");
    if (action == blueprint.components.end() || !action->second.count("bgImageId")) continue;
    // A moment that changes no sky (a boss hall's camera) is no biotope's.
    const std::string sky = action->second.at("bgImageId");
    if (sky.empty() || sky == "\"\"") continue;
    ++moments;
    // Not the interface's default, (-1, -1, -1), which leaves the light as it is.
    EXPECT_EQ(action->second.at("ambientColor").find('-'), std::string::npos) << entity;
  }
  EXPECT_EQ(moments, 4u);
}

// What an item's hit puts on a fighter (a stun's stars, a slow's frost)
// shows at a bone that every skeleton of a fighter with effect feedback has.
TEST_F(ShippedNames, EffectsPutOnFightersFindTheirBonesOnEveryFighter) {
  auto& effects = effectsystem::EffectFactory::Instance();
  effects.ResetForTests();
  std::set<std::string> bones;
  for (const auto& [name, definition] : effects.Definitions()) {
    const auto applied = definition.properties.find("applyEffect");
    if (applied == definition.properties.end()) continue;
    const auto* target = effects.FindDefinition(applied->second);
    ASSERT_NE(target, nullptr) << name;
    const auto bone = target->properties.find("effectBone");
    if (bone != target->properties.end()) bones.insert(bone->second);
  }
  ASSERT_FALSE(bones.empty());
  std::size_t fighters = 0;
  for (const auto& [entity, blueprint] : factory.GetBlueprints()) {
    if (IsIntermediate(blueprint.tags) || !blueprint.components.count("@GameFeedbackComponent") ||
        !blueprint.components.count("@SpineGraphicsComponent") ||
        !blueprint.components.count("@EntityStatsComponent"))
      continue;
    ++fighters;
    // The feedback finds the skeleton only when it is built after it.
    const auto& order = blueprint.componentOrder;
    EXPECT_LT(std::find(order.begin(), order.end(), "@SpineGraphicsComponent"),
              std::find(order.begin(), order.end(), "@GameFeedbackComponent"))
        << entity;
    const spine::SkeletonData* skeleton = Skeleton(entity);
    for (const std::string& bone : bones)
      EXPECT_NE(skeleton->FindBone(bone), nullptr) << entity << " " << bone;
  }
  EXPECT_GE(fighters, 8u);
  effects.ResetForTests();
}

// Every enemy's effects and explosion are entities, its skeleton has every
// animation its behaviour asks for (the hades's also the "explode" event, the
// odin's the events that pull and release its trigger), and the guns of the
// drhover and the odin are shipped weapons whose animations their skeletons have.
TEST_F(ShippedNames, EnemiesFindTheirEffectsAnimationsAndWeapons) {
  struct Enemy {
    const char* component;
    std::vector<const char*> effects;
    std::vector<const char*> animations;
  };
  const std::vector<const char*> melee = {"idle",  "walk", "seen",   "run",
                                          "chase", "jump", "attack", "stunned"};
  const std::unordered_map<std::string, Enemy> kinds = {
      {"@BrawlerBehaviourComponent",
       {"@BrawlerBehaviourComponent",
        {"walkeEffect", "runEffect", "jumpEffect", "hitEffect"},
        melee}},
      {"@DrHoverBehaviourComponent",
       {"@DrHoverBehaviourComponent",
        {"walkeEffect", "runEffect", "jumpEffect", "hitEffect"},
        melee}},
      {"@HadesBehaviourComponent",
       {"@HadesBehaviourComponent",
        {"explodeObject", "jumpEffect"},
        {"idle", "walk", "seen", "chase", "jump", "explode", "stunned"}}},
      {"@HerculesBehaviourComponent",
       {"@HerculesBehaviourComponent",
        {"walkeEffect", "runEffect", "chargeEffect", "jumpEffect", "dashEffect", "dashHitEffect",
         "hitEffect"},
        {"idle", "idle_2", "chase", "charge", "dash", "dazed", "jump"}}},
      {"@OdinBehaviourComponent", {"@OdinBehaviourComponent", {}, {"idle", "fly", "attack"}}}};
  GlobalWeapons::ResetForTests();
  std::set<std::string> checked;
  for (const auto& [entity, blueprint] : factory.GetBlueprints()) {
    for (const auto& [key, kind] : kinds) {
      const auto found = blueprint.components.find(key);
      if (found == blueprint.components.end() || IsIntermediate(blueprint.tags)) continue;
      checked.insert(key);
      for (const char* property : kind.effects) {
        const std::string effect =
            ValueConverter<GameObjectName>::Convert(found->second.at(property)).name;
        EXPECT_NE(factory.GetBlueprint(effect), nullptr) << entity << " " << property;
      }
      const spine::SkeletonData* skeleton = Skeleton(entity);
      for (const char* animation : kind.animations)
        EXPECT_NE(skeleton->FindAnimation(animation), nullptr) << entity << " " << animation;
      if (key == "@HadesBehaviourComponent") {
        EXPECT_NE(skeleton->FindEvent("explode"), nullptr) << entity;
      }
      if (key == "@OdinBehaviourComponent") {
        for (const char* event : {"attack_start", "attack_end"})
          EXPECT_NE(skeleton->FindEvent(event), nullptr) << entity << " " << event;
      }
      const auto weapon = blueprint.components.find("@SpineWeaponComponent");
      if (weapon == blueprint.components.end()) continue;
      const std::string name =
          ValueConverter<std::string>::Convert(weapon->second.at("initWeapon"));
      ASSERT_TRUE(GlobalWeapons::Instance().weapons.count(name)) << entity << " " << name;
      for (const auto& level : GlobalWeapons::Instance().weapons.at(name).levels) {
        for (const std::string& animation : {level.onSelect, level.onIdle, level.onBullet})
          EXPECT_NE(skeleton->FindAnimation(animation), nullptr) << entity << " " << animation;
        EXPECT_NE(factory.GetBlueprint(level.ammoType), nullptr) << name;
      }
    }
  }
  EXPECT_EQ(checked.size(), kinds.size());
  GlobalWeapons::ResetForTests();
}

// The damage visualisation finds the graphics it blinks when it is made:
// every shipped entity with one lists its skeleton or picture before it.
TEST_F(ShippedNames, EveryEntityThatBlinksListsItsGraphicsFirst) {
  std::size_t checked = 0;
  for (const auto& [entity, blueprint] : factory.GetBlueprints()) {
    const std::vector<std::string>& order = blueprint.componentOrder;
    const auto blink = std::find(order.begin(), order.end(), "@TakeDamageVisualizationComponent");
    if (blink == order.end() || IsIntermediate(blueprint.tags)) continue;
    ++checked;
    EXPECT_TRUE(std::any_of(order.begin(), blink, [](const std::string& key) {
      return key == "@SpineGraphicsComponent" || key == "@AtlasImageComponent";
    })) << entity;
  }
  EXPECT_GE(checked, 8u);
}

// The guardian's skeleton has every animation, timeline event and bone its
// behaviour, its aim and its weapons name; the objects it creates are
// entities, its weapons shipped ones with their shots; its intro stun is an
// effect definition.
TEST_F(ShippedNames, TheGuardianFindsWhatItNames) {
  const EntityBlueprint* guardian = factory.GetBlueprint("Guardian");
  ASSERT_NE(guardian, nullptr);
  const auto& behaviour = guardian->components.at("@GuardianBehaviourComponent");
  auto text = [&behaviour](const char* property) {
    return ValueConverter<std::string>::Convert(behaviour.at(property));
  };
  const spine::SkeletonData* skeleton = Skeleton("Guardian");
  for (const char* property :
       {"wakeupAnimation", "moveAnimation", "plasmaAttackAnimation", "rocketAttackAnimation",
        "jumpAnimation", "fallAnimation", "stompAnimation", "swordSlashAnimation",
        "spawnerAnimation", "swordSpawnerAnimation", "rocketStormAnimation", "winAnimation",
        "deathAnimation", "phaseChangeAnimation"})
    EXPECT_NE(skeleton->FindAnimation(text(property)), nullptr) << property;
  // The death plays "empty" first; the definition's first animation is its sleep.
  EXPECT_NE(skeleton->FindAnimation("empty"), nullptr);
  EXPECT_NE(skeleton->FindAnimation(ValueConverter<std::string>::Convert(
                guardian->components.at("@SpineGraphicsComponent").at("animation"))),
            nullptr);
  for (const std::string& event :
       {text("spawnerEvent"), text("swordSpawnerEvent"), text("rocketStormEvent"),
        std::string("jump"), std::string("wakeup_complete")})
    EXPECT_NE(skeleton->FindEvent(event), nullptr) << event;
  // The wake-up animation carries "wakeup_complete", the jump "jump".
  auto keys = [skeleton](const std::string& animation) {
    std::vector<const spine::Timeline::Key*> out;
    if (const spine::Animation* found = skeleton->FindAnimation(animation)) {
      for (const spine::Timeline& timeline : found->timelines)
        for (const auto& key : timeline.events) out.push_back(&key);
    }
    return out;
  };
  auto keyed = [&keys](const std::string& animation, const std::string& event) {
    for (const auto* key : keys(animation))
      if (key->data != nullptr && key->data->name == event) return true;
    return false;
  };
  EXPECT_TRUE(keyed(text("wakeupAnimation"), "wakeup_complete"));
  EXPECT_TRUE(keyed(text("jumpAnimation"), "jump"));
  EXPECT_TRUE(keyed(text("spawnerAnimation"), text("spawnerEvent")));
  EXPECT_TRUE(keyed(text("swordSpawnerAnimation"), text("swordSpawnerEvent")));
  EXPECT_TRUE(keyed(text("rocketStormAnimation"), text("rocketStormEvent")));
  EXPECT_NE(skeleton->FindBone(text("swordSpawnerSpawnBone")), nullptr);
  for (const std::string& bone : ValueConverter<std::vector<std::string>>::Convert(
           guardian->components.at("@BoneAimComponent").at("shoulderBones")))
    EXPECT_NE(skeleton->FindBone(bone), nullptr) << bone;
  for (const char* property :
       {"jumpTargetObject", "jumpDmgObject", "spawnerObject", "spawnerIndicatorObject",
        "swordSpawnerObject", "rocketStormObject"}) {
    const std::string type = ValueConverter<GameObjectName>::Convert(behaviour.at(property)).name;
    EXPECT_NE(factory.GetBlueprint(type), nullptr) << property << " " << type;
  }
  // Each weapon's bone is on the skeleton, each weapon shipped with its
  // animations and shot, and the attack animations pull the triggers of
  // bones that have a weapon.
  GlobalWeapons::ResetForTests();
  const auto weapons = ValueConverter<std::map<std::string, std::string>>::Convert(
      guardian->components.at("@MultiWeaponComponent").at("weapons"));
  EXPECT_EQ(weapons.size(), 3u);
  BonesAndWeaponsAreShipped(skeleton, weapons);
  std::set<std::string> fired;
  for (const char* property :
       {"plasmaAttackAnimation", "rocketAttackAnimation", "swordSlashAnimation"}) {
    for (const auto* key : keys(text(property))) {
      if (key->data == nullptr || key->data->name != "attack_start") continue;
      fired.insert(key->stringValue);
      EXPECT_TRUE(weapons.count(key->stringValue)) << property << " " << key->stringValue;
    }
  }
  EXPECT_EQ(fired.size(), 3u);
  GlobalWeapons::ResetForTests();
  auto& effects = effectsystem::EffectFactory::Instance();
  effects.ResetForTests();
  EXPECT_TRUE(effects.Definitions().count("GuardianIntroStun"));
  effects.ResetForTests();
}

// The quarrow's and the league boss's skeletons have every animation and
// timeline event their behaviours name; each weapon is on a bone of the
// skeleton and shipped with its animations and shot, and the attacks pull the
// triggers of bones with a weapon; the quarrow's shape is its skeleton's
// bounding boxes; the quarrow's intro stun is an effect definition.
TEST_F(ShippedNames, TheArenaBossesFindWhatTheyName) {
  GlobalWeapons::ResetForTests();
  for (const char* boss : {"Quarrow", "League"}) {
    SCOPED_TRACE(boss);
    const EntityBlueprint* blueprint = factory.GetBlueprint(boss);
    ASSERT_NE(blueprint, nullptr);
    const auto& behaviour =
        blueprint->components.at("@" + std::string(boss) + "BehaviourComponent");
    auto text = [&behaviour](const char* property) {
      return ValueConverter<std::string>::Convert(behaviour.at(property));
    };
    const spine::SkeletonData* skeleton = Skeleton(boss);
    const auto attacks =
        ValueConverter<std::vector<std::string>>::Convert(behaviour.at("attackAnimations"));
    EXPECT_FALSE(attacks.empty());
    std::vector<std::string> animations = attacks;
    for (const char* property : {"wakeupAnimation", "winAnimation", "deathAnimation"})
      animations.push_back(text(property));
    animations.push_back(ValueConverter<std::string>::Convert(
        blueprint->components.at("@SpineGraphicsComponent").at("animation")));
    for (const std::string& animation : animations)
      EXPECT_NE(skeleton->FindAnimation(animation), nullptr) << animation;
    // The attack animations' "attack_start" keys name bones with a weapon.
    const auto weapons = ValueConverter<std::map<std::string, std::string>>::Convert(
        blueprint->components.at("@MultiWeaponComponent").at("weapons"));
    std::set<std::string> fired;
    for (const std::string& attack : attacks) {
      const spine::Animation* found = skeleton->FindAnimation(attack);
      if (found == nullptr) continue;
      for (const spine::Timeline& timeline : found->timelines) {
        for (const auto& key : timeline.events) {
          if (key.data == nullptr || key.data->name != "attack_start") continue;
          fired.insert(key.stringValue);
          EXPECT_TRUE(weapons.count(key.stringValue)) << attack << " " << key.stringValue;
        }
      }
    }
    EXPECT_EQ(fired.size(), weapons.size());
    for (const auto& [bone, weapon] : weapons) {
      EXPECT_NE(skeleton->FindBone(bone), nullptr) << bone;
      ASSERT_TRUE(GlobalWeapons::Instance().weapons.count(weapon)) << weapon;
      for (const auto& level : GlobalWeapons::Instance().weapons.at(weapon).levels) {
        for (const std::string& animation : {level.onSelect, level.onIdle, level.onBullet})
          EXPECT_NE(skeleton->FindAnimation(animation), nullptr) << weapon << " " << animation;
        EXPECT_NE(factory.GetBlueprint(level.ammoType), nullptr) << weapon;
      }
    }
  }
  GlobalWeapons::ResetForTests();
  // The quarrow's intro ends on "wakeup_complete" in its wake-up animation,
  // and its hitboxes (two or more) are bounding boxes of its skeleton.
  const spine::SkeletonData* quarrow = Skeleton("Quarrow");
  bool keyed = false;
  if (const spine::Animation* wakeup = quarrow->FindAnimation("wakeup")) {
    for (const spine::Timeline& timeline : wakeup->timelines)
      for (const auto& key : timeline.events)
        keyed = keyed || (key.data != nullptr && key.data->name == "wakeup_complete");
  }
  EXPECT_TRUE(keyed);
  int boxes = 0;
  for (const auto& [key, attachment] : quarrow->DefaultSkin().attachments)
    boxes += attachment->type == spine::AttachmentType::kBoundingBox ? 1 : 0;
  EXPECT_GE(boxes, 2);
  EXPECT_TRUE(factory.GetBlueprint("Quarrow")->components.count("@SpineHitboxComponent"));
  auto& effects = effectsystem::EffectFactory::Instance();
  effects.ResetForTests();
  EXPECT_TRUE(effects.Definitions().count("GuardianIntroStun"));
  effects.ResetForTests();
}

// The voice boss's skeleton has every animation its behaviour names and the
// bones of its weapons; the objects it creates are entities, its weapons
// shipped ones with their shots, and its attack animations pull the
// triggers of both weapons.
TEST_F(ShippedNames, TheVoiceBossFindsWhatItNames) {
  const EntityBlueprint* voice = factory.GetBlueprint("Voice");
  ASSERT_NE(voice, nullptr);
  const auto& behaviour = voice->components.at("@VoiceBehaviourComponent");
  auto text = [&behaviour](const char* property) {
    return ValueConverter<std::string>::Convert(behaviour.at(property));
  };
  const spine::SkeletonData* skeleton = Skeleton("Voice");
  ASSERT_NE(skeleton, nullptr);
  std::vector<std::string> animations =
      ValueConverter<std::vector<std::string>>::Convert(behaviour.at("attackAnimations"));
  for (const char* property :
       {"winAnimation", "deathAnimation", "wakeupAnimation", "healAnimation",
        "rocketStormAnimation", "shieldAnimation", "orbitalLaserAnimation",
        "stealthAttackAnimation", "stealthAttackTeleportAnimation", "teleportAnimation"})
    animations.push_back(text(property));
  animations.push_back(ValueConverter<std::string>::Convert(
      voice->components.at("@SpineGraphicsComponent").at("animation")));
  for (const std::string& animation : animations)
    EXPECT_NE(skeleton->FindAnimation(animation), nullptr) << animation;
  for (const char* property : {"rocketStormObject", "shieldObject", "orbitaLaserObject"}) {
    const std::string type = ValueConverter<GameObjectName>::Convert(behaviour.at(property)).name;
    const EntityBlueprint* made = factory.GetBlueprint(type);
    ASSERT_NE(made, nullptr) << property << " " << type;
    if (!made->components.count("@SpineGraphicsComponent")) continue;
    const spine::SkeletonData* own = Skeleton(type);
    ASSERT_NE(own, nullptr) << type;
    EXPECT_NE(own->FindAnimation(ValueConverter<std::string>::Convert(
                  made->components.at("@SpineGraphicsComponent").at("animation"))),
              nullptr)
        << type;
  }
  GlobalWeapons::ResetForTests();
  const auto weapons = ValueConverter<std::map<std::string, std::string>>::Convert(
      voice->components.at("@MultiWeaponComponent").at("weapons"));
  EXPECT_EQ(weapons.size(), 2u);
  BonesAndWeaponsAreShipped(skeleton, weapons);
  std::set<std::string> fired;
  for (const std::string& animation : animations) {
    const spine::Animation* found = skeleton->FindAnimation(animation);
    if (found == nullptr) continue;
    for (const spine::Timeline& timeline : found->timelines) {
      for (const auto& key : timeline.events) {
        if (key.data == nullptr || key.data->name != "attack_start") continue;
        fired.insert(key.stringValue);
        EXPECT_TRUE(weapons.count(key.stringValue)) << animation << " " << key.stringValue;
      }
    }
  }
  EXPECT_EQ(fired.size(), 2u);
  GlobalWeapons::ResetForTests();
}

}  // namespace
}  // namespace vantorq
