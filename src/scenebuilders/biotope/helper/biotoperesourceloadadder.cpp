/*
 * Works out which resources a world needs and queues load items for them, all inside the
 * constructor. It first reads the resource groups, then runs the steps the flags pick, and last
 * turns the collected ids into load items. Tilesets go straight to the batch, while the other
 * steps name entities and share one recursive walk over blueprints, which collects resource ids
 * along with the context that first asked for them. The sets of finished and missing entities and
 * the spawn table cache are shared by the steps, so an entity met again with the same overwrites
 * costs no second walk.
 */
#include "scenebuilders/biotope/helper/biotoperesourceloadadder.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/filesystem/filewalker.h"
#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/mechanics/drops/spawntable.h"
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"
#include "game/mechanics/fightsystem/weapondefinitions.h"
#include "game/valueparsing/valueconverter.h"
#include "resources/batchloader.h"
#include "resources/core/resourcekinds.h"
#include "scenebuilders/biotope/helper/tiledobjectproperties.h"

namespace vantorq::biotope {

const char* const BiotopeResourceLoadAdder::kResourceGroupFolder = "assets/resourcegroups";

namespace {

// More entities nested in one another than this is worth a look.
constexpr std::size_t kDeepHierarchy = 5;

std::string StackText(const std::vector<std::string>& names) {
  return ListToString(names, ", ", "[]");
}

// Object types the level builders turn into collision, not entities.
bool IsCollisionType(const std::string& name) {
  // Without this test these types would reach the blueprint lookup and could be warned about as
  // missing.
  return name == "physics_wall" || name == "physics_ground_floor" || name == "npc_boundary";
}

// The key under which an entity walked with these overwrites counts as done:
// its name alone without them.
std::string ProcessedKey(const std::string& name, const PropertyOverwrites& overwrites) {
  if (overwrites.empty()) return name;
  // Sorted so that equal overwrites give the same key whatever order their containers iterate in.
  const std::map<std::string, std::map<std::string, std::string>> sorted = [&] {
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const auto& [component, properties] : overwrites) {
      out[component].insert(properties.begin(), properties.end());
    }
    return out;
  }();
  std::ostringstream key;
  key << name;
  // Property texts may hold anything: lengths keep the parts apart.
  for (const auto& [component, properties] : sorted) {
    for (const auto& [property, value] : properties) {
      // Component Sprite, property id and value a add a line break and 6:Sprite2:id1:a to the
      // name.
      key << '\n'
          << component.size() << ':' << component << property.size() << ':' << property
          << value.size() << ':' << value;
    }
  }
  return key.str();
}

template <class T>
void AddItem(BatchLoader& batch, const std::string& id, std::vector<std::filesystem::path> paths) {
  batch.Add(std::make_unique<LoadItem<T>>(id, PathList(std::move(paths))));
}

}  // namespace

BiotopeResourceLoadAdder::BiotopeResourceLoadAdder(const layout::World& world,
                                                   BatchLoader& batchLoader,
                                                   const EntityFactory& entityFactory,
                                                   std::int32_t flags)
    : world_(&world), batchLoader_(&batchLoader), entityFactory_(&entityFactory) {
  // The groups must be read before AddReferencedResources, the one step that looks ids up in them.
  FileWalker walker(kResourceGroupFolder, false);
  walker.AddCallback(
      "", [this](const std::filesystem::path& path) { ParseResourceDefinitionFile(path); });
  walker.IterateFiles(kResourceGroupFolder);

  // The order matters for messages: an id keeps the context of the first step that found it, and
  // ids already found add nothing to the counts of later steps.
  const std::pair<Kinds, void (BiotopeResourceLoadAdder::*)()> steps[] = {
      {kTilesets, &BiotopeResourceLoadAdder::EnumerateTilesets},
      {kTiledEntities, &BiotopeResourceLoadAdder::EnumerateResourcesReferencedInTiled},
      {kWeapons, &BiotopeResourceLoadAdder::EnumerateResourcesReferencedInWeapons},
      {kDrops, &BiotopeResourceLoadAdder::EnumerateResourcesReferencedInDrops},
      {kEffects, &BiotopeResourceLoadAdder::EnumerateResourcesReferencedInEffects}};
  for (const auto& [kind, step] : steps) {
    // A set of flags such as kTilesets | kDrops runs just those two steps, and -1 runs all five.
    if (flags == -1 || (flags & kind) != 0) (this->*step)();
  }
  // Runs whatever the flags were; with tilesets alone no ids were collected and it adds no items.
  AddReferencedResources();
}

void BiotopeResourceLoadAdder::EnumerateTilesets() {
  // Once per image; the id is the tileset's name, so one name for two images
  // gives two items with one id, and the batch keeps the first.
  std::set<std::filesystem::path> seen;
  for (const layout::WorldMap& entry : world_->maps) {
    const std::filesystem::path folder = std::filesystem::path(entry.map->path).parent_path();
    for (const TMXTileset& tileset : entry.map->tilesets) {
      // Image sources are taken relative to the map's folder. Normalising makes
      // maps/a/../tiles.png and maps/tiles.png one path, so that two maps sharing an image queue
      // it once.
      const std::filesystem::path image = (folder / tileset.imageSource).lexically_normal();
      if (!seen.insert(image).second) continue;
      AddItem<glow::Texture>(*batchLoader_, "tmx." + tileset.name, {image});
    }
  }
  VANTORQ_LOG_DEBUG("loading " << seen.size() << " tileset(s)");
}

void BiotopeResourceLoadAdder::EnumerateResourcesReferencedInTiled() {
  for (const layout::WorldMap& entry : world_->maps) {
    const TMXMap& map = *entry.map;
    for (const TMXObjectGroup& group : map.objectGroups) {
      if (!group.visible) continue;
      for (const TMXObject& object : group.objects) {
        if (!object.visible) continue;
        const std::string context = "[entity: '" + object.type + "', map: '" + map.path +
                                    "', object group: '" + group.name + "', object: '" +
                                    object.name + "']";
        try {
          // Each object starts a walk of its own, with no ancestors. Overwrites enter the walk
          // only here, since the other steps pass none.
          ResourceGatherStackFrames stack;
          GatherResourcesByEntityNameRecursive(object.type, context, "tiled",
                                               GetEntityPropertyDefaultOverwrites(object), stack);
        } catch (const RuntimeError&) {
          // Adds the object and map to the failure and keeps the inner error nested; the first
          // failure ends the whole construction.
          VANTORQ_THROW_NESTED("unable to parse object '" << object.name << "' of type: '"
                                                          << object.type << "', from '" << map.path
                                                          << "'");
        }
      }
    }
  }
  VANTORQ_LOG_DEBUG(referencedResources_.size() << " resources referenced via tmxmap(s)");
}

void BiotopeResourceLoadAdder::EnumerateResourcesReferencedInWeapons() {
  // The difference counts ids new to this step; one already found in a map is not counted again.
  const std::size_t before = referencedResources_.size();
  auto gather = [&](const std::string& name) {
    ResourceGatherStackFrames stack;
    GatherResourcesByEntityNameRecursive(name, "[from: <weapons file>, entity: '" + name + "']",
                                         "weapons", {}, stack);
  };
  for (const auto& [weaponName, weapon] : GlobalWeapons::Instance().weapons) {
    for (const WeaponLevelDefinition& level : weapon.levels) {
      // Names left empty are fine here, since the walk returns at once on them.
      for (const std::string* name :
           {&level.ammoType, &level.shellType, &level.activeTimeEffect, &level.stopEffect}) {
        gather(*name);
      }
      for (const std::string& name : level.muzzleFlashTypes) gather(name);
    }
  }
  VANTORQ_LOG_DEBUG(referencedResources_.size() - before << " resources referenced via weapons");
}

void BiotopeResourceLoadAdder::EnumerateResourcesReferencedInDrops() {
  const std::size_t before = referencedResources_.size();
  for (const auto& [tableName, entries] : GlobalSpawnTable::Instance()) {
    for (const SpawnTableEntry& entry : entries) {
      // The name of a reference is not that of an entity, so it is kept out of the blueprint
      // lookup.
      if (entry.isReference) continue;
      ResourceGatherStackFrames stack;
      GatherResourcesByEntityNameRecursive(
          entry.name, "[from: <droptable file>, entity: '" + entry.name + "']", "drops", {}, stack);
    }
  }
  VANTORQ_LOG_DEBUG(referencedResources_.size() - before << " resources referenced via drops");
}

void BiotopeResourceLoadAdder::EnumerateResourcesReferencedInEffects() {
  const std::size_t before = referencedResources_.size();
  for (const auto& [effectName, definition] :
       effectsystem::EffectFactory::Instance().Definitions()) {
    // In key order, so that the first context of an id does not depend on
    // the hash table's order.
    const std::map<std::string, std::string> properties(definition.properties.begin(),
                                                        definition.properties.end());
    for (const auto& [key, value] : properties) {
      // These two properties are the ones taken as entity names; other properties of an effect add
      // nothing.
      if (key != "visualEffect" && key != "spawnObject") continue;
      ResourceGatherStackFrames stack;
      GatherResourcesByEntityNameRecursive(
          value, "[from: <effects file>, effect: '" + effectName + "', entity: '" + value + "']",
          "effects", {}, stack);
    }
  }
  VANTORQ_LOG_DEBUG(referencedResources_.size() - before << " resources referenced via effects");
}

// Walks an entity depth first and collects the resource ids of it and of the entities its
// properties name. stackFrames holds the path from the starting entity down, the names in order
// for messages and the set for lookup; both must change together. Context and origin go down
// unchanged, so a message deep in the walk still points to where it started.
void BiotopeResourceLoadAdder::GatherResourcesByEntityNameRecursive(
    const std::string& entityName, const std::string& context, const std::string& origin,
    const PropertyOverwrites& overwrites, ResourceGatherStackFrames& stackFrames) {
  if (entityName.empty() || IsCollisionType(entityName)) return;
  const std::string processedKey = ProcessedKey(entityName, overwrites);
  // A missing blueprint is remembered by name alone, as overwrites cannot supply one; a finished
  // walk is remembered per set of overwrites, because another resourceId may bring other
  // resources.
  if (entitiesWithoutBlueprint_.count(entityName) || processedEntities_.count(processedKey)) {
    return;
  }
  const EntityBlueprint* blueprint = entityFactory_->GetBlueprint(entityName);
  if (!blueprint) {
    VANTORQ_LOG_WARN("no blueprint for entity [name: '" << entityName << "', referenced in: '"
                                                        << origin << "']");
    entitiesWithoutBlueprint_.insert(entityName);
    return;
  }
  // An entity is marked as processed only when its walk ends, so a cycle such as A, B, A gets past
  // the check above and is stopped here. The test goes by name and ignores overwrites.
  if (stackFrames.set.count(entityName)) {
    VANTORQ_LOG_WARN("recursive object hierarchy for entity [name: '"
                     << entityName << "', callstack: " << StackText(stackFrames.names) << "]");
    return;
  }
  stackFrames.names.push_back(entityName);
  stackFrames.set.insert(entityName);
  // First true at the sixth nested entity; it warns and the walk goes on.
  if (stackFrames.names.size() > kDeepHierarchy) {
    VANTORQ_LOG_WARN(
        "deep object hierarchy, please check validity: " << StackText(stackFrames.names));
  }

  // Overwrites belong to the placed object alone, so nested entities are walked with their
  // blueprint's own values.
  auto gather = [&](const std::string& name) {
    GatherResourcesByEntityNameRecursive(name, context, origin, {}, stackFrames);
  };
  auto gatherAll = [&](const std::vector<std::string>& names) {
    for (const std::string& name : names) gather(name);
  };
  for (const std::string& component : blueprint->componentOrder) {
    const auto found = blueprint->components.find(component);
    if (found == blueprint->components.end()) continue;
    // An overwrite counts only for a property the blueprint's component has.
    const auto componentOverwrites = overwrites.find(component);
    // Blueprint values with the overwrites laid over them: a resourceId of a with an overwrite of
    // b gives b, while an empty overwrite keeps a.
    std::map<std::string, std::string> values;
    for (const auto& [property, text] : found->second) {
      std::string value = text;
      if (componentOverwrites != overwrites.end()) {
        const auto overwrite = componentOverwrites->second.find(property);
        if (overwrite != componentOverwrites->second.end() && !overwrite->second.empty()) {
          value = overwrite->second;
        }
      }
      values.emplace(property, std::move(value));
    }
    // Points into values, which stays unchanged for the rest of this component, or is null when
    // the property is absent.
    auto valueOf = [&](const char* property) -> const std::string* {
      const auto it = values.find(property);
      return it == values.end() ? nullptr : &it->second;
    };

    // References are found here by the property's declared type; the blocks below go by property
    // name, for texts that need their own parsing.
    for (const auto& [property, value] : values) {
      const std::string* type = entityFactory_->GetPropertyTypeName(component, property);
      if (type && *type == "gameObject") gather(ParseEntityNameFromString(value, context));
    }
    for (const char* property : {"entityIds", "playEffectsOnFloor"}) {
      if (const auto* value = valueOf(property)) {
        gatherAll(ParseEntityNamesFromStringVector(*value, property));
      }
    }
    for (const char* property : {"lootSlots", "dropSlots"}) {
      if (const auto* value = valueOf(property)) {
        gatherAll(ParseEntityNamesFromLootSlots(*value, context));
      }
    }
    if (const auto* value = valueOf("spawnTables")) {
      gatherAll(ParseEntityNamesFromSpawnTables(*value, context));
    }
    if (const auto* value = valueOf("animationEventEffectMapping")) {
      gatherAll(ParseEntityNamesFromEventMapping(*value, context));
    }
    if (const auto* value = valueOf("parallaxTargetObjectTypes")) {
      gatherAll(ParseEntityNamesFromParallaxBuilder(*value, context));
    }
    if (const auto* value = valueOf("resourceId")) {
      CollectResourceIdFromString(*value, context, "resourceId", false);
    }
    // Here an empty id is accepted, while resourceId above must have one.
    if (const auto* value = valueOf("bgResourceId")) {
      CollectResourceIdFromString(*value, context, "bgResourceId", true);
    }
  }

  // Marked only now: marking before the walk would turn a cycle into a silent return instead of a
  // warning.
  processedEntities_.insert(processedKey);
  // The entity leaves the path, so a sibling may name it again without being taken for a cycle.
  stackFrames.names.pop_back();
  stackFrames.set.erase(entityName);
}

void BiotopeResourceLoadAdder::CollectResourceIdFromString(const std::string& value,
                                                           const std::string& context,
                                                           const std::string& propertyName,
                                                           bool allowEmpty) {
  try {
    const std::string id = ValueConverter<std::string>::Convert(value);
    if (id.empty()) {
      if (allowEmpty) return;
      VANTORQ_THROW("'" << propertyName << "' cannot be empty " << context);
    }
    // emplace keeps the first context when the id is already known, so later finds change nothing.
    referencedResources_.emplace(id, context);
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("unable to parse 'resourceId' " << context);
  }
}

std::string BiotopeResourceLoadAdder::ParseEntityNameFromString(const std::string& value,
                                                                const std::string& context) const {
  try {
    return ValueConverter<GameObjectName>::Convert(value).name;
  } catch (const RuntimeError&) {
  }
  // Thrown outside the catch, so the converter's own error is not nested, unlike in the list
  // parsers.
  VANTORQ_THROW("unable to parse 'entityId' " << context);
}

std::vector<std::string> BiotopeResourceLoadAdder::ParseEntityNamesFromStringVector(
    const std::string& value, const std::string& propertyName) const {
  try {
    std::vector<std::string> names;
    for (auto& entry : ValueConverter<std::vector<GameObjectName>>::Convert(value)) {
      if (!entry.name.empty()) names.push_back(std::move(entry.name));
    }
    return names;
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("unable to parse list '" << propertyName << "' as game objects");
  }
}

std::vector<std::string> BiotopeResourceLoadAdder::ParseEntityNamesFromLootSlots(
    const std::string& value, const std::string& context) {
  std::vector<std::pair<float, std::string>> slots;
  try {
    slots = ValueConverter<std::vector<std::pair<float, std::string>>>::Convert(value);
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("unable to parse 'lootSlots/dropSlots' list " << context);
  }
  // Tables may share items, so names can repeat here; the walk returns early on those already
  // processed.
  std::vector<std::string> names;
  // The chance is ignored: a rare drop still needs its resources loaded.
  for (const auto& [chance, table] : slots) {
    const auto& reachable = SpawnTableNames(table);
    names.insert(names.end(), reachable.begin(), reachable.end());
  }
  return names;
}

std::vector<std::string> BiotopeResourceLoadAdder::ParseEntityNamesFromSpawnTables(
    const std::string& value, const std::string& context) {
  std::vector<std::string> tables;
  try {
    tables = ValueConverter<std::vector<std::string>>::Convert(value);
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("unable to parse 'spawnTables' list " << context);
  }
  std::vector<std::string> names;
  for (const std::string& table : tables) {
    const auto& reachable = SpawnTableNames(table);
    names.insert(names.end(), reachable.begin(), reachable.end());
  }
  return names;
}

std::vector<std::string> BiotopeResourceLoadAdder::ParseEntityNamesFromEventMapping(
    const std::string& value, const std::string& context) const {
  try {
    std::vector<std::string> names;
    for (const auto& [event, entry] :
         ValueConverter<std::map<std::string, std::string>>::Convert(value)) {
      // Each value is itself the text of a pair; its first half names the entity and the second is
      // dropped.
      names.push_back(ValueConverter<std::pair<std::string, std::string>>::Convert(entry).first);
    }
    return names;
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("unable to parse 'animationEventEffectMapping' list " << context);
  }
}

std::vector<std::string> BiotopeResourceLoadAdder::ParseEntityNamesFromParallaxBuilder(
    const std::string& value, const std::string& context) const {
  try {
    std::vector<std::string> names;
    for (auto& [group, list] :
         ValueConverter<std::map<std::string, std::vector<std::string>>>::Convert(value)) {
      names.insert(names.end(), list.begin(), list.end());
    }
    return names;
  } catch (const RuntimeError&) {
    VANTORQ_THROW_NESTED("unable to parse 'parallax builder type list' list " << context);
  }
}

// Returns a reference to the cache entry, so a table named by many entities is resolved once.
const std::set<std::string>& BiotopeResourceLoadAdder::SpawnTableNames(const std::string& table) {
  const auto cached = spawnTableCache_.find(table);
  if (cached != spawnTableCache_.end()) return cached->second;
  const auto names = GetSpawnTableItemNames(GlobalSpawnTable::Instance(), table);
  return spawnTableCache_[table] = std::set<std::string>(names.begin(), names.end());
}

void BiotopeResourceLoadAdder::ParseResourceDefinitionFile(const std::filesystem::path& path) {
  // Opened as binary so that line ends reach the parser untranslated.
  std::ifstream in(path, std::ios::binary);
  if (!in) VANTORQ_THROW("error while opening file [path: '" << path.string() << "']");
  ReadResourceGroups(in, path.string(), resourceGroups_);
}

void BiotopeResourceLoadAdder::AddReferencedResources() {
  for (const auto& [id, context] : referencedResources_) {
    const auto group = resourceGroups_.find(id);
    // A referenced id must have a group with at least one path; otherwise construction fails here
    // and not later in the load.
    if (group == resourceGroups_.end() || group->second.empty()) {
      VANTORQ_THROW("invalid resource '" << id << "' requested from '" << context << "'");
    }
    const std::vector<std::filesystem::path>& paths = group->second;
    const std::string first = paths.front().string();
    const std::size_t dot = first.rfind('.');
    // The first path picks the loader for the whole group, and case counts: hero.png loads as a
    // texture, while hero.PNG ends in the throw below.
    const std::string extension = dot == std::string::npos ? std::string() : first.substr(dot);
    if (extension == ".anim") {
      // The skeleton, then its atlas: a group without the atlas fails its load.
      AddItem<SpineAnimationLoadData>(*batchLoader_, id, paths);
    } else if (extension == ".png" || extension == ".jpg" || extension == ".jpeg") {
      AddItem<glow::Texture>(*batchLoader_, id, paths);
    } else if (extension == ".ttf" || extension == ".otf") {
      AddItem<FreetypeFont>(*batchLoader_, id, paths);
    } else if (extension == ".atlas") {
      AddItem<TextureAtlas>(*batchLoader_, id, paths);
    } else if (extension == ".ptc") {
      AddItem<MagicParticlesStore>(*batchLoader_, id, paths);
    } else {
      VANTORQ_THROW("unknown ressource type [id: " << id << ", path: " << first << "]");
    }
  }
  const std::size_t referenced = referencedResources_.size();
  const std::size_t defined = resourceGroups_.size();
  // Guards the division when no group was defined; 30 referenced of 120 defined gives 25. Tilesets
  // count in neither number.
  const int percent =
      defined == 0
          ? 0
          : static_cast<int>(static_cast<float>(referenced) / static_cast<float>(defined) * 100.0f);
  VANTORQ_LOG_DEBUG("loading " << referenced << " (" << percent << "%) of " << defined
                               << " defined resources");
}

}  // namespace vantorq::biotope
