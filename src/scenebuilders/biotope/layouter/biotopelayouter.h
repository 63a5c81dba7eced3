#pragma once
// Lays one world of the world description out into its run of maps. Every
// random choice comes from one pcg32 engine seeded with the world's seed, in
// a fixed order, so one seed gives one level on every run and machine:
//   1. without points of interest: the pick of one biotope reference, its
//      stretch's target length, then one map draw per map taken while more
//      than one remains (random biotopes only);
//   2. with them, per point of interest in order: per filler attempt the
//      candidate pick, the stretch's target and its map draws; then the map
//      draws of the point of interest itself (its target is fixed at 0).
// Draws with a single possible result take no output.
//
// A layouter lives for one BuildWorld. The parser and the TMX store outlive
// it; the World's maps point into the store.

#include <cstdint>
#include <optional>
#include <pcg_random.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "scenebuilders/biotope/helper/tmxstore.h"
#include "scenebuilders/biotope/layouter/world.h"
#include "scenebuilders/biotope/parser/biotopeworldparser.h"

namespace vantorq::biotope::layout {

namespace detail {

// One entry of the working list.
struct MapListMap {
  std::string path;
  std::string group;  // empty for a transition map
};

// One stretch of maps drawn from one pool entry.
struct GeneratedBiotope {
  std::uint64_t length = 0;  // pixels
  std::string group;
  std::vector<std::string> maps;  // in the order taken
};

}  // namespace detail

class BiotopeLayouter {
 public:
  BiotopeLayouter(const BiotopeWorldParser& parser, parser::WorldDefinition world, TmxStore& store);

  // Parses every map the layout can use into the store, then lays the world
  // out. Throws RuntimeError (and what the store throws for a broken map),
  // also for a world whose length or height goes beyond 32 bits of pixels.
  World BuildWorld();

 private:
  void CollectBiotopeDefs();
  void LoadWorldMaps();
  void CreateWorldLayout(std::vector<detail::MapListMap>& list);
  // Nothing when the pool holds no maps for the name.
  std::optional<detail::GeneratedBiotope> BuildBiotope(const std::string& name,
                                                       std::uint32_t minLength,
                                                       std::uint32_t maxLength);
  void AppendToMapLayout(std::vector<detail::MapListMap>& list,
                         const detail::GeneratedBiotope& stretch);
  void BuildWorldMapList(const std::vector<detail::MapListMap>& list, World& world) const;

  // A transition placed where the needed transitions did not foresee it (a
  // stretch that placed nothing joins two other groups) is parsed when placed.
  void EnsureMap(const std::string& path);
  std::uint64_t LengthOf(const std::string& path) const;

  const BiotopeWorldParser& parser_;
  parser::WorldDefinition world_;
  TmxStore& store_;
  // Reference names and point-of-interest biotopes to their own working
  // copies; a key goes once its maps are used up.
  std::unordered_map<std::string, parser::BiotopeDefinition> pool_;
  std::string lastGroup_;
  pcg32 engine_;
};

}  // namespace vantorq::biotope::layout
