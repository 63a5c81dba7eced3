/*
 * Draws a world's maps from working copies of the biotope definitions and sets them side by side.
 * BuildWorld fixes the order: fill the pool, parse the maps into the store, seed the engine, draw
 * the list, turn the list into offsets. Drawing needs the parsed maps, because a stretch grows
 * until their lengths pass its target. The pool, the engine and the last group change with every
 * stretch, so the order of the calls is part of the result.
 */
#include "scenebuilders/biotope/layouter/biotopelayouter.h"

#include <algorithm>
#include <limits>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "util/random/easyrandom.h"
#include "util/random/uniformindexdraw.h"

namespace vantorq::biotope::layout {

using detail::GeneratedBiotope;
using detail::MapListMap;
using parser::BiotopeDefinition;
using parser::BiotopeFlags;

namespace {

constexpr std::int64_t kMaxExtent = std::numeric_limits<std::int32_t>::max();

std::int64_t Distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

BiotopeLayouter::BiotopeLayouter(const BiotopeWorldParser& parser, parser::WorldDefinition world,
                                 TmxStore& store)
    : parser_(parser), world_(std::move(world)), store_(store) {}

World BiotopeLayouter::BuildWorld() {
  // Nothing to pick from: refused before a draw over an empty list.
  if (world_.pois.empty() && world_.biotopes.empty()) {
    VANTORQ_THROW("unable to lay out world '"
                  << world_.name << "', it has neither points of interest nor biotope references");
  }
  CollectBiotopeDefs();
  LoadWorldMaps();

  std::uint64_t seed = world_.seed;
  // Seed 0 asks for a fresh one: two draws form the high and low halves, and clearing the top bit
  // keeps the value within a signed 64-bit integer. The seed used is stored in the world, so the
  // same layout can be asked for again.
  if (seed == 0) {
    random::Engine& thread = random::GetThreadEngine();
    const std::uint64_t high = thread();
    const std::uint64_t low = thread();
    seed = ((high << 32) | low) & ~(std::uint64_t{1} << 63);
  }
  engine_ = pcg32(seed);
  VANTORQ_LOG_DEBUG("[worldgen] generating world '" << world_.name << "' with seed: " << seed);

  std::vector<MapListMap> list;
  CreateWorldLayout(list);

  World world;
  world.seed = seed;
  world.name = world_.name;
  world.merchantMinDist = world_.merchantMinDist;
  world.merchantMaxDist = world_.merchantMaxDist;
  BuildWorldMapList(list, world);
  return world;
}

void BiotopeLayouter::CollectBiotopeDefs() {
  // A reference is keyed by its own name, so two references to one biotope get separate copies and
  // use up their maps independently. A point of interest is keyed by its biotope; where that
  // equals a reference name, both draw from one copy.
  auto collect = [&](const std::string& key, const std::string& biotope) {
    const auto& definitions = parser_.GetBiotopeDefinitions();
    const auto found = std::find_if(definitions.begin(), definitions.end(),
                                    [&](const BiotopeDefinition& d) { return d.name == biotope; });
    if (found == definitions.end()) {
      VANTORQ_THROW("invalid biotope reference, biotope not defined [world: '"
                    << world_.name << "', biotope: '" << biotope << "']");
    }
    // A definition without maps has nothing to draw: it never enters the
    // pool, so no filler keeps picking it.
    if (!found->maps.empty()) pool_[key] = *found;
  };
  for (const auto& reference : world_.biotopes) collect(reference.name, reference.biotope);
  for (const auto& poi : world_.pois) collect(poi.biotope, poi.biotope);
}

// Walks whole definitions rather than drawn maps, so a file that fails to parse stops the build
// before the first draw.
void BiotopeLayouter::LoadWorldMaps() {
  auto load = [&](const std::string& path) {
    if (!path.empty() && !store_.HasMap(path)) store_.AddMap(path);
  };
  auto loadDefinition = [&](const std::string& name) {
    for (const auto& definition : parser_.GetBiotopeDefinitions()) {
      if (definition.name != name) continue;
      for (const auto& path : definition.maps) load(path);
      // Stops at the first definition of that name, the same one CollectBiotopeDefs copies.
      return;
    }
  };
  for (const auto& reference : world_.biotopes) loadDefinition(reference.biotope);
  for (const auto& poi : world_.pois) loadDefinition(poi.biotope);
  for (const auto& transition : parser_.GetNeededWorldTransitions(world_)) load(transition.map);
}

void BiotopeLayouter::CreateWorldLayout(std::vector<MapListMap>& list) {
  // Without points of interest the world is this single stretch; the return also skips the start
  // and end transitions added below.
  if (world_.pois.empty()) {
    const auto& references = world_.biotopes;
    const auto& picked = references[random::UniformIndexDraw(
        engine_, 0, static_cast<std::uint32_t>(references.size() - 1))];
    if (auto stretch = BuildBiotope(picked.name, picked.minLength, picked.maxLength)) {
      AppendToMapLayout(list, *stretch);
    }
    return;
  }

  for (const auto& poi : world_.pois) {
    // Counted anew for each point of interest, so its position is the length of filler wanted
    // before it, not a distance from the world's start. Transition maps are not counted.
    std::int64_t filler = 0;
    const std::int64_t position = poi.position;
    while (filler < position) {
      // Rebuilt on every round because BuildBiotope removes a key once its maps are used up. A
      // name listed twice in fill is twice as likely to be picked.
      std::vector<const std::string*> candidates;
      for (const auto& name : poi.fill) {
        if (pool_.count(name) != 0) candidates.push_back(&name);
      }
      if (candidates.empty()) {
        VANTORQ_LOG_WARN("poi '" << poi.biotope << "' has no biotope maps left for fill, placing '"
                                 << poi.biotope << "' at length " << filler);
        break;
      }
      const std::string& name = *candidates[random::UniformIndexDraw(
          engine_, 0, static_cast<std::uint32_t>(candidates.size() - 1))];
      const auto reference =
          std::find_if(world_.biotopes.begin(), world_.biotopes.end(),
                       [&](const parser::BiotopeReference& r) { return r.name == name; });
      if (reference == world_.biotopes.end()) break;  // only in a world never validated
      const auto stretch =
          BuildBiotope(reference->name, reference->minLength, reference->maxLength);
      if (!stretch) continue;
      // With position 1000 and filler 800, a length of 300 ends 100 away instead of 200 and is
      // kept; a length of 400 ends 200 away, no nearer, and ends the filling. A stretch of length
      // 0 ends it too, so the loop cannot spin without progress.
      const auto length = static_cast<std::int64_t>(stretch->length);
      // A stretch that overshoots by more than the gap it fills is dropped;
      // its maps stay used.
      if (Distance(position, filler + length) >= Distance(position, filler)) break;
      AppendToMapLayout(list, *stretch);
      filler += length;
    }
    // The range 0 to 0 makes the target 0, which takes every map still left in the entry.
    if (auto stretch = BuildBiotope(poi.biotope, 0, 0)) AppendToMapLayout(list, *stretch);
  }

  if (list.empty()) return;
  // An empty group stands for the edge of the world. The first and last entries come from
  // stretches here, as transitions are only put between two of them, so both carry their stretch's
  // group.
  const auto* start = parser_.FindTransition("", list.front().group);
  if (start && !start->map.empty()) {
    EnsureMap(start->map);
    list.insert(list.begin(), MapListMap{start->map, ""});
  }
  const auto* end = parser_.FindTransition(list.back().group, "");
  if (end && !end->map.empty()) {
    EnsureMap(end->map);
    list.push_back(MapListMap{end->map, ""});
  }
  for (const auto& entry : list) VANTORQ_LOG_DEBUG(entry.path);
}

std::optional<GeneratedBiotope> BiotopeLayouter::BuildBiotope(const std::string& name,
                                                              std::uint32_t minLength,
                                                              std::uint32_t maxLength) {
  const auto entry = pool_.find(name);
  if (entry == pool_.end() || entry->second.maps.empty()) {
    VANTORQ_LOG_WARN("no maps left in biotope '" << name << "'");
    return std::nullopt;
  }
  BiotopeDefinition& definition = entry->second;
  const std::uint64_t target = random::UniformIndexDraw(engine_, minLength, maxLength);

  GeneratedBiotope stretch;
  stretch.group = definition.group;
  // The target is a length to pass, not a limit: with target 500 and maps of 200 the stretch grows
  // 200, 400, 600 and stops. At exactly 500 it would still take one more. Target 0 runs until the
  // maps are gone.
  while (target == 0 || stretch.length <= target) {
    if (definition.maps.empty()) {
      if (target != 0) {
        VANTORQ_LOG_WARN("unable to finish biotope, not enough maps for '"
                         << name << "' to reach " << target << ", stopping at " << stretch.length);
      }
      break;
    }
    std::size_t index = 0;
    // Linear is tested first, so it wins when both flags are set. It takes the front map each time
    // and draws nothing from the engine.
    if (definition.flags & BiotopeFlags::Linear) {
      index = 0;
    } else if (definition.flags & BiotopeFlags::Random) {
      index = random::UniformIndexDraw(engine_, 0,
                                       static_cast<std::uint32_t>(definition.maps.size() - 1));
    } else {
      VANTORQ_THROW("invalid biotope flags for biotope '" << definition.name << "'");
    }
    std::string path = std::move(definition.maps[index]);
    // Keeps the remaining maps in their written order, which Linear relies on; swapping with the
    // last one would break it.
    definition.maps.erase(definition.maps.begin() + static_cast<std::ptrdiff_t>(index));
    stretch.length += LengthOf(path);
    stretch.maps.push_back(std::move(path));
  }
  // Must come after the last use of definition, which refers into this entry.
  if (definition.maps.empty()) pool_.erase(entry);
  return stretch;
}

void BiotopeLayouter::AppendToMapLayout(std::vector<MapListMap>& list,
                                        const GeneratedBiotope& stretch) {
  // The first stretch has no group before it and gets no transition. Where a transition is missing
  // or has no map, the two stretches simply adjoin.
  if (!lastGroup_.empty() && lastGroup_ != stretch.group) {
    const auto* transition = parser_.FindTransition(lastGroup_, stretch.group);
    if (!transition) {
      VANTORQ_LOG_WARN("missing transition from '" << lastGroup_ << "' to '" << stretch.group
                                                   << "'");
    } else if (transition->map.empty()) {
      VANTORQ_LOG_WARN("empty transition from '" << lastGroup_ << "' to '" << stretch.group << "'");
    } else {
      EnsureMap(transition->map);
      list.push_back(MapListMap{transition->map, ""});
    }
  }
  for (const auto& path : stretch.maps) list.push_back(MapListMap{path, stretch.group});
  lastGroup_ = stretch.group;
}

// Maps of lengths 320 and 480 get the offsets 0 and 320 and a world length of 800; the height is
// that of the tallest map.
void BiotopeLayouter::BuildWorldMapList(const std::vector<MapListMap>& list, World& world) const {
  std::int64_t x = 0;
  std::int64_t height = 0;
  for (const auto& entry : list) {
    const TMXMap* map = store_.GetMap(entry.path);
    // The narrowing cannot lose anything: x is 0 or passed the limit check at the end of the
    // previous round.
    world.maps.push_back(WorldMap{entry.path, {static_cast<std::int32_t>(x), 0}, map});
    x += static_cast<std::int64_t>(LengthOf(entry.path));
    height = std::max(height, MapHeight(*map));
    // Offsets and lengths are 32-bit pixel values everywhere after this.
    if (x > kMaxExtent || height > kMaxExtent) {
      VANTORQ_THROW("world too large [world: '" << world_.name << "', map: '" << entry.path
                                                << "']");
    }
  }
  world.length = static_cast<std::int32_t>(x);
  world.height = static_cast<std::int32_t>(height);
}

void BiotopeLayouter::EnsureMap(const std::string& path) {
  if (!store_.HasMap(path)) store_.AddMap(path);
}

// Refuses negative lengths, so the cast to unsigned cannot wrap. Height is only checked for being
// negative here; its upper limit is applied in BuildWorldMapList.
std::uint64_t BiotopeLayouter::LengthOf(const std::string& path) const {
  const TMXMap& map = *store_.GetMap(path);
  const std::int64_t length = MapLength(map);
  if (length < 0 || length > kMaxExtent || MapHeight(map) < 0) {
    VANTORQ_THROW("invalid map size [path: '"
                  << path << "', width: " << map.width << ", tilewidth: " << map.tileWidth
                  << ", height: " << map.height << ", tileheight: " << map.tileHeight << "]");
  }
  return static_cast<std::uint64_t>(length);
}

}  // namespace vantorq::biotope::layout
