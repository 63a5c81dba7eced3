#pragma once
// Queues on a batch loader everything a laid-out world will need: the image
// of every tileset of its maps, and every resource id named by an entity the
// world can create (placed by map objects, shot or shown by weapons, dropped
// by spawn tables, made by effects, and whatever those name in turn). Ids
// become load items through the resource group files: every file directly in
// assets/resourcegroups, sections of paths under "[id]" headers, the kind of
// resource told by the extension of a section's first path.
//
// The constructor does the whole job; the adder is dropped afterwards. It
// reads the entity definitions and the weapon, spawn and effect tables
// without locks: nothing may reload them meanwhile.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/entityfactory/entityfactory.h"
#include "scenebuilders/biotope/helper/resourcegroupfile.h"
#include "scenebuilders/biotope/layouter/world.h"

namespace vantorq {

class BatchLoader;

namespace biotope {

class BiotopeResourceLoadAdder {
 public:
  // The constructor's flags; -1 selects all.
  enum Kinds : std::int32_t {
    kTilesets = 1,
    kTiledEntities = 2,
    kWeapons = 4,
    kDrops = 8,
    kEffects = 16,
  };

  // The entity names being gathered from one top-level reference.
  struct ResourceGatherStackFrames {
    std::vector<std::string> names;
    std::unordered_set<std::string> set;
  };

  // Throws RuntimeError; items added before the error stay in the batch.
  BiotopeResourceLoadAdder(const layout::World& world, BatchLoader& batchLoader,
                           const EntityFactory& entityFactory, std::int32_t flags);

  // The ids found, each with the context of its first request.
  const std::map<std::string, std::string>& GetReferencedResources() const {
    return referencedResources_;
  }
  const ResourceGroups& GetResourceGroups() const { return resourceGroups_; }

  // The folder of the resource group files, relative to the working folder.
  static const char* const kResourceGroupFolder;

 private:
  void EnumerateTilesets();
  void EnumerateResourcesReferencedInTiled();
  void EnumerateResourcesReferencedInWeapons();
  void EnumerateResourcesReferencedInDrops();
  void EnumerateResourcesReferencedInEffects();

  // `origin` names the kind of reference ("tiled", "weapons", ...) in the
  // warning about a missing blueprint; `context` goes with every id found.
  void GatherResourcesByEntityNameRecursive(const std::string& entityName,
                                            const std::string& context, const std::string& origin,
                                            const PropertyOverwrites& overwrites,
                                            ResourceGatherStackFrames& stackFrames);
  void CollectResourceIdFromString(const std::string& value, const std::string& context,
                                   const std::string& propertyName, bool allowEmpty);

  std::string ParseEntityNameFromString(const std::string& value, const std::string& context) const;
  std::vector<std::string> ParseEntityNamesFromStringVector(const std::string& value,
                                                            const std::string& propertyName) const;
  std::vector<std::string> ParseEntityNamesFromLootSlots(const std::string& value,
                                                         const std::string& context);
  std::vector<std::string> ParseEntityNamesFromSpawnTables(const std::string& value,
                                                           const std::string& context);
  std::vector<std::string> ParseEntityNamesFromEventMapping(const std::string& value,
                                                            const std::string& context) const;
  std::vector<std::string> ParseEntityNamesFromParallaxBuilder(const std::string& value,
                                                               const std::string& context) const;
  const std::set<std::string>& SpawnTableNames(const std::string& table);

  // Resource group files.
  void ParseResourceDefinitionFile(const std::filesystem::path& path);
  void AddReferencedResources();

  const layout::World* world_;
  BatchLoader* batchLoader_;
  const EntityFactory* entityFactory_;
  std::map<std::string, std::string> referencedResources_;
  ResourceGroups resourceGroups_;
  std::unordered_map<std::string, std::set<std::string>> spawnTableCache_;
  std::unordered_set<std::string> entitiesWithoutBlueprint_;
  // Entity names walked, and names walked with the overwrites of a map
  // object (each distinct set of overwrites may name other resources).
  std::unordered_set<std::string> processedEntities_;
};

}  // namespace biotope
}  // namespace vantorq
