/*
 * Turns the TOML text of the world description into plain structs and checks how they refer to
 * each other. The constructor reads biotope definitions first, then transitions, then takes the
 * remaining top-level keys as worlds, and ends with ValidateReferences, which looks names up in
 * the lists filled before it. Broken references throw, while a transition that a world could need
 * but does not have is just logged. GetNeededWorldTransitions walks a world's points of interest
 * and serves both callers that want the list and the validation, which wants its warnings.
 */
#include "scenebuilders/biotope/parser/biotopeworldparser.h"

#include <cpptoml.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <type_traits>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "util/tomlhelperfunctions/tomlhelperfunctions.h"

namespace vantorq {

using namespace biotope::parser;

namespace {

// An optional integer or text: a value of another type counts as absent. The
// TOML library's typed read raises its own range errors (a negative value
// into an unsigned one, a value beyond the type); they end the parse as they
// are.
template <class T>
std::optional<T> ReadOptional(const cpptoml::table& table, const std::string& key) {
  if (auto value = table.get_as<T>(key)) return *value;
  return std::nullopt;
}

// Turns the empty result of ReadOptional into an error, so a missing key and a key of another type
// end with the same message.
template <class T>
T ReadRequired(const cpptoml::table& table, const std::string& key) {
  std::optional<T> value = ReadOptional<T>(table, key);
  if (!value) VANTORQ_THROW("invalid toml key '" << key << "'");
  return *value;
}

// The tables of an array of tables; none when the key is absent.
std::vector<std::shared_ptr<cpptoml::table>> TablesOf(const cpptoml::table& table,
                                                      const std::string& key) {
  // Tested first because get_table_array gives null both for an absent key, which is allowed here,
  // and for a key of another kind, which is not.
  if (!table.contains(key)) return {};
  auto array = table.get_table_array(key);
  // Reached when the key exists but is no array of tables, for example poi = 3.
  if (!array) VANTORQ_THROW("invalid toml key '" << key << "'");
  return array->get();
}

// An empty map list passes here; ValidateReferences refuses it once a biotope reference of some
// world names the definition.
BiotopeDefinition ReadDefinition(const cpptoml::table& table) {
  BiotopeDefinition definition;
  definition.name = toml::GetValueForceExist<std::string>(table, "name");
  definition.group = toml::GetValueForceExist<std::string>(table, "group");
  // Absent, no list, or a list holding anything but texts: no maps.
  definition.maps = toml::GetStringArray(table, "maps");
  // The text becomes a single flag here, so a type naming both draw modes or neither ends the
  // parse.
  definition.flags =
      BiotopeWorldParser::StringToFlags(toml::GetValueForceExist<std::string>(table, "type"));
  return definition;
}

// The groups are not checked against the definitions: from and to are plain text for
// FindTransition, so a misspelt group shows up later as a warning about a missing transition.
BiotopeTransition ReadTransition(const cpptoml::table& table) {
  BiotopeTransition transition;
  transition.from = toml::GetValueForceExist<std::string>(table, "from");
  transition.to = toml::GetValueForceExist<std::string>(table, "to");
  transition.map = toml::GetValueForceExist<std::string>(table, "map");
  return transition;
}

WorldDefinition ReadWorld(const std::string& name, const std::shared_ptr<cpptoml::base>& value) {
  // Top-level keys other than the two reserved ones arrive here, so a stray plain value such as x
  // = 1 is refused as a malformed world.
  if (!value->is_table()) VANTORQ_THROW("a world must be a table [world: '" << name << "']");
  const cpptoml::table& table = *value->as_table();
  WorldDefinition world;
  world.name = name;
  world.seed = ReadOptional<std::uint64_t>(table, "seed").value_or(0);
  // Kept in their low 32 bits: -1 is the largest distance.
  world.merchantMinDist =
      static_cast<std::uint32_t>(ReadOptional<std::int64_t>(table, "merchantMinDist").value_or(0));
  world.merchantMaxDist =
      static_cast<std::uint32_t>(ReadOptional<std::int64_t>(table, "merchantMaxDist").value_or(0));
  // Compared as unsigned 32-bit values: min -1 with max 5 is 4294967295 > 5 and throws, while min
  // 5 with max -1 passes.
  if (world.merchantMinDist > world.merchantMaxDist) {
    VANTORQ_THROW("invalid merchant range, min > max");
  }
  for (const auto& entry : TablesOf(table, "poi")) {
    PoiDefinition poi;
    poi.biotope = toml::GetValueForceExist<std::string>(*entry, "biotope");
    poi.position = ReadRequired<std::int32_t>(*entry, "position");
    poi.fill = toml::GetStringArray(*entry, "fill");
    world.pois.push_back(std::move(poi));
  }
  for (const auto& entry : TablesOf(table, "biotopes")) {
    BiotopeReference reference;
    reference.biotope = toml::GetValueForceExist<std::string>(*entry, "biotope");
    // Two unnamed references to the same biotope get the same name and are refused by
    // ValidateReferences, so at least one of them needs a name of its own.
    reference.name = ReadOptional<std::string>(*entry, "name").value_or(reference.biotope);
    // Lengths beyond 32 bits are refused rather than cut short.
    reference.minLength = ReadOptional<std::uint32_t>(*entry, "minLength").value_or(0);
    // Both lengths default to 0 on their own: minLength = 500 without a maxLength fails the check
    // below, since 500 > 0.
    reference.maxLength = ReadOptional<std::uint32_t>(*entry, "maxLength").value_or(0);
    if (reference.minLength > reference.maxLength) {
      VANTORQ_THROW("invalid biotope length, min > max");
    }
    world.biotopes.push_back(std::move(reference));
  }
  return world;
}

}  // namespace

BiotopeWorldParser::BiotopeWorldParser(std::istream& stream) {
  std::shared_ptr<cpptoml::table> root;
  // The try covers the parse alone; errors raised while values are read further down leave the
  // constructor with their own messages.
  try {
    root = cpptoml::parser(stream).parse();
  } catch (const cpptoml::parse_exception& error) {
    VANTORQ_THROW("unable to parse biotope world definitions invalid toml. error '" << error.what()
                                                                                    << "'");
  }

  std::set<std::string> names;
  for (const auto& entry : TablesOf(*root, "biotope")) {
    BiotopeDefinition definition = ReadDefinition(*entry);
    // The insertion tests and records the name in one step. Names must be unique because
    // FindDefinition stops at the first match and would hide a second definition.
    if (!names.insert(definition.name).second) {
      VANTORQ_THROW("biotope names must be unique '" << definition.name << "' already used");
    }
    definitions_.push_back(std::move(definition));
  }

  // Only a table holding an array of tables gives transitions.
  if (auto transitions = root->get_table("transitions")) {
    if (auto list = transitions->get_table_array("list")) {
      // File order is kept and FindTransition takes the first match, so of two entries with the
      // same pair of groups the earlier one counts.
      for (const auto& entry : list->get()) transitions_.push_back(ReadTransition(*entry));
    }
  }

  for (const auto& [key, value] : *root) {
    // Both keys were read above. As a consequence no world can be called biotope or transitions.
    if (key == "biotope" || key == "transitions") continue;
    worlds_.push_back(ReadWorld(key, value));
  }

  // Comes last because it reads definitions, transitions and worlds together.
  ValidateReferences();
}

BiotopeFlags BiotopeWorldParser::StringToFlags(const std::string& type) {
  std::string lower = type;
  // Each byte goes in as unsigned char because std::tolower is undefined for the negative values a
  // plain char may hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool linear = lower.find("linear") != std::string::npos;
  const bool random = lower.find("random") != std::string::npos;
  // Equal flags cover both faults at once: "linear random" finds both words, "looped" finds
  // neither. "Randomized" passes as Random.
  if (linear == random) VANTORQ_THROW("invalid biotope, type can either be random or linear");
  return linear ? Linear : Random;
}

// Scans in file order and compares exactly, letter case included. The pointer leads into
// transitions_, so it must not outlive the parser.
const BiotopeTransition* BiotopeWorldParser::FindTransition(const std::string& from,
                                                            const std::string& to) const {
  for (const BiotopeTransition& transition : transitions_) {
    if (transition.from == from && transition.to == to) return &transition;
  }
  return nullptr;
}

// Null for an unknown name; otherwise a pointer into definitions_, which must not outlive the
// parser.
const BiotopeDefinition* BiotopeWorldParser::FindDefinition(const std::string& name) const {
  for (const BiotopeDefinition& definition : definitions_) {
    if (definition.name == name) return &definition;
  }
  return nullptr;
}

// Walks the points of interest in order and asks for each change of group on the way. For a first
// point of group A with fills of groups F and G, then a point of group B without fills, the pairs
// are start to A, F and G, then F to G, G to F, F to A, G to A, A to B and B to the end.
std::vector<BiotopeTransition> BiotopeWorldParser::GetNeededWorldTransitions(
    const WorldDefinition& world) const {
  std::vector<BiotopeTransition> needed;
  // Without points of interest nothing is walked, not even the start and the end.
  if (world.pois.empty()) return needed;

  // Tells need whether equal groups may be skipped and which warning text fits.
  enum class Step { kFromStart, kIntoFill, kBetweenFills, kOnward, kToEnd };
  auto need = [&](const std::string& from, const std::string& to, Step step,
                  const std::string& shownTo) {
    // Staying in one group takes no transition. The start and end steps are exempt because their
    // empty side is a marker, which must not count as equal to a group with an empty name.
    if (step != Step::kFromStart && step != Step::kToEnd && from == to) return;
    if (const BiotopeTransition* transition = FindTransition(from, to)) {
      // Keeps each pair once. A pair that is missing is not recorded, so it is warned about each
      // time the walk meets it.
      const bool known = std::any_of(needed.begin(), needed.end(),
                                     [&](const auto& t) { return t.from == from && t.to == to; });
      if (!known) needed.push_back(*transition);
      return;
    }
    switch (step) {
      case Step::kFromStart:
        VANTORQ_LOG_WARN("missing transition from biotope '<start>' to '" << to << "'");
        break;
      case Step::kToEnd:
        VANTORQ_LOG_WARN("missing transition from biotope '" << from << "' to '<end>'");
        break;
      case Step::kBetweenFills:
        VANTORQ_LOG_WARN("missing transition from biotope  '" << from << "' to '" << to << "'");
        break;
      // For a step into a fill, shownTo is the name of the fill's definition, while the lookup
      // used its group.
      case Step::kIntoFill:
      case Step::kOnward:
        VANTORQ_LOG_WARN("missing transition from biotope '" << from << "' to '" << shownTo << "'");
        break;
    }
  };

  // The definitions the fill entries' references point to; entries that lead
  // nowhere (in a world not validated yet) take no step.
  auto fillDefinitions = [&](const PoiDefinition& poi) {
    std::vector<const BiotopeDefinition*> fills;
    for (const std::string& entry : poi.fill) {
      // A fill entry takes two lookups: its text is a reference name within this world, and the
      // reference names the definition.
      auto reference = std::find_if(world.biotopes.begin(), world.biotopes.end(),
                                    [&](const BiotopeReference& r) { return r.name == entry; });
      if (reference == world.biotopes.end()) continue;
      if (const BiotopeDefinition* definition = FindDefinition(reference->biotope)) {
        fills.push_back(definition);
      }
    }
    return fills;
  };

  std::optional<std::string> previous;  // none: the start of the world
  auto stepFrom = [&](const std::string& to, Step inner, const std::string& shownTo) {
    if (previous) {
      need(*previous, to, inner, shownTo);
    } else {
      // Before the first point the caller's step is replaced by kFromStart, and an empty from is
      // what marks the start in the transition list.
      need("", to, Step::kFromStart, to);
    }
  };
  for (const PoiDefinition& poi : world.pois) {
    const BiotopeDefinition* target = FindDefinition(poi.biotope);
    if (!target) continue;
    const std::string& group = target->group;
    const std::vector<const BiotopeDefinition*> fills = fillDefinitions(poi);
    // The direct step is asked for even when there are fills, since a point can be reached without
    // filler.
    stepFrom(group, Step::kOnward, group);
    for (const BiotopeDefinition* fill : fills) stepFrom(fill->group, Step::kIntoFill, fill->name);
    // Fills can follow each other in either order, so every ordered pair is tried; a fill paired
    // with itself drops out through the equal groups.
    for (const BiotopeDefinition* head : fills) {
      for (const BiotopeDefinition* tail : fills) {
        need(head->group, tail->group, Step::kBetweenFills, tail->group);
      }
    }
    for (const BiotopeDefinition* fill : fills) need(fill->group, group, Step::kOnward, group);
    // The next point's steps start from this group, not from any of the fills.
    previous = group;
  }
  need(previous.value_or(""), "", Step::kToEnd, "");
  return needed;
}

// Checks one world at a time, so two worlds may use the same reference names and points of
// interest.
void BiotopeWorldParser::ValidateReferences() const {
  for (const WorldDefinition& world : worlds_) {
    std::set<std::string> referenceNames, fillNames, poiNames;
    for (const BiotopeReference& reference : world.biotopes) {
      const BiotopeDefinition* definition = FindDefinition(reference.biotope);
      if (!definition) {
        VANTORQ_THROW("invalid biotope [world: '" << world.name << "', biotope: '"
                                                  << reference.biotope << "']");
      }
      if (definition->maps.empty()) {
        VANTORQ_THROW("empty biotope [world: '" << world.name << "', biotope: '"
                                                << reference.biotope << "']");
      }
      // The collected names are needed by the loop over the points below, so the references have
      // to be gone through first.
      if (!referenceNames.insert(reference.name).second) {
        VANTORQ_THROW("a biotope reference name must be unique [world: '"
                      << world.name << "', reference name: '" << reference.name << "']");
      }
    }
    for (const PoiDefinition& poi : world.pois) {
      for (const std::string& entry : poi.fill) {
        if (!referenceNames.count(entry)) {
          VANTORQ_THROW("invalid biotope reference name [world: '"
                        << world.name << "', reference name: '" << entry << "]");
        }
        // fillNames spans all points of the world: a reference can neither fill two points nor
        // stand twice in one fill list.
        if (!fillNames.insert(entry).second) {
          VANTORQ_THROW("a biotope reference can only be referenced once all poi fills [world: '"
                        << world.name << "', reference name: '" << entry << "]");
        }
      }
      if (!FindDefinition(poi.biotope)) {
        VANTORQ_THROW("invalid poi biotope reference [world: '" << world.name << "', biotope: '"
                                                                << poi.biotope << "']");
      }
      if (!poiNames.insert(poi.biotope).second) {
        VANTORQ_THROW("poi biotope reference must be unique [world: '"
                      << world.name << "', biotope: '" << poi.biotope << "']");
      }
      // Compares with reference names, not with the biotopes behind them: a point on "forest"
      // clashes with an unnamed reference to "forest", but not with one named "forest2".
      if (referenceNames.count(poi.biotope)) {
        VANTORQ_THROW(
            "the poi biotope reference must be unique from the worlds biotope reference names "
            "[world: '"
            << world.name << "', biotope: '" << poi.biotope << "']");
      }
    }
    // Runs after the checks, when each point and fill is known to resolve and the walk skips none.
    GetNeededWorldTransitions(world);  // for its warnings
  }
}

}  // namespace vantorq
