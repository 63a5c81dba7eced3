/*
 * Flattens each parsed entity definition and its ancestors into one blueprint and checks the
 * result against the component interfaces. The constructor does all the work: for each definition
 * it starts a fresh CompileInfo, lets CompileBlueprintRecursivly merge ancestors first and the
 * definition's own entries last, then has CheckAgainstInterfaces fill in defaults and test values.
 * That order matters, because defaults may only fill what no definition in the chain has set.
 * Errors throw out of the constructor, except an overwrite without a component, which is logged,
 * and a missing parent, which quietly ends that branch.
 */
#include "game/entityfactory/compiler/entityblueprint.h"

#include <algorithm>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"

namespace vantorq {

namespace {
// Inheritance deeper than this, or a definition reached more often than this
// through repeated diamonds, is refused instead of exhausting the stack or
// the time of the start.
constexpr int kMaxInheritanceDepth = 256;
// Depth alone does not bound the work. If every level names two parents that share the same two
// parents, the visits add up as 2 + 4 + 8 and so on, passing 100000 at the sixteenth level.
constexpr std::size_t kMaxCompileSteps = 100000;
}  // namespace

// Whatever the first character is, it gives way to '@', so "!Health" and "@Health" share the key
// "@Health". An empty name stays empty.
std::string ComponentKey(const std::string& entryName) {
  if (entryName.empty() || entryName[0] == '@') return entryName;
  std::string key(1, '@');
  key.append(entryName, 1);
  return key;
}

// The match is exact and case-sensitive: "Intermediate" does not count.
bool IsIntermediate(const std::unordered_set<std::string>& tags) {
  return tags.count("intermediate") != 0 || tags.count("i") != 0 || tags.count("I") != 0;
}

EntityBlueprintBuilder::EntityBlueprintBuilder(
    const DefinitionsByFile& definitionsByFile,
    const std::vector<ComponentInterfaceDefinition>& interfaces)
    : definitionsByFile_(definitionsByFile), interfaces_(interfaces) {
  for (const auto& [file, definitions] : definitionsByFile_) {
    for (const auto& definition : definitions) {
      EntityBlueprint blueprint;
      blueprint.name = definition.header.name;
      blueprint.tags = definition.header.tags;
      // The chain, the first-seen table and the step count start empty for each definition, so
      // limits and duplicates are judged per blueprint.
      CompileInfo info{&definition, &definitions, file, {}, {}, 0};
      CompileBlueprintRecursivly(definition, blueprint, 0, info);
      CheckAgainstInterfaces(blueprint, file);
      // The first blueprint of a name stays; a later definition with the same name is still
      // compiled and checked, then dropped. FindDefinition walks in the same order, so parents
      // resolve to that same first one.
      blueprints_.emplace(blueprint.name, std::move(blueprint));
    }
  }
}

// Searches all files in key order, so a parent may stand in another file or after its child.
const EntityDefinition* EntityBlueprintBuilder::FindDefinition(const std::string& name) const {
  for (const auto& [file, definitions] : definitionsByFile_) {
    for (const auto& definition : definitions) {
      if (definition.header.name == name) return &definition;
    }
  }
  return nullptr;
}

void EntityBlueprintBuilder::CompileBlueprintRecursivly(const EntityDefinition& definition,
                                                        EntityBlueprint& blueprint, int depth,
                                                        CompileInfo& info) {
  ValidateComponentDefinitionAndPropertyOverwrite(definition, info);
  const std::string& name = definition.header.name;
  // The chain is the path from the entity being built to the current definition. Each normal
  // return must pop its name, or a second visit through a diamond would look like a cycle.
  info.inheritanceChain.push_back(name);
  const auto chainText = [&info] { return ListToString(info.inheritanceChain, ", ", "[]"); };

  for (const auto& parentName : definition.header.parents) {
    const EntityDefinition* parent = FindDefinition(parentName);
    // A parent that is not there stops this definition; the inheritance check
    // of the whole set reports it later.
    if (parent == nullptr) {
      // Later parents and this definition's own components are skipped too, but the caller goes on
      // with its remaining parents and components.
      info.inheritanceChain.pop_back();
      return;
    }
    // Only the current path is searched, so an ancestor shared by two branches is no cycle. For A
    // and B inheriting each other the message shows "[A -> B -> A]".
    if (std::find(info.inheritanceChain.begin(), info.inheritanceChain.end(), parentName) !=
        info.inheritanceChain.end()) {
      auto chain = info.inheritanceChain;
      chain.push_back(parentName);
      VANTORQ_THROW("cyclic inheritance, an entity is among its own ancestors [entity: '"
                    << info.definition->header.name << "', file: '" << info.file << "', chain: '"
                    << ListToString(chain, " -> ", "[]") << "']");
    }
    // The entity itself has depth 0, so an ancestor at depth 256 is accepted and one at 257 is
    // refused. The step count is not lowered on return.
    if (depth + 1 > kMaxInheritanceDepth || ++info.steps > kMaxCompileSteps) {
      VANTORQ_THROW("inheritance too deep or too branched [entity: '"
                    << info.definition->header.name << "', file: '" << info.file << "', chain: '"
                    << chainText() << "']");
    }
    CompileBlueprintRecursivly(*parent, blueprint, depth + 1, info);
  }

  for (const auto& entry : definition.components) {
    const std::string key = ComponentKey(entry.name);
    // Must be read before the key is inserted below, or every component would look known.
    const bool known = blueprint.components.count(key) != 0;
    // A second "@" entry is refused even when the first came from an ancestor, so an ancestor with
    // "@" entries cannot be reached twice.
    if (!entry.name.empty() && entry.name[0] == '@' && known) {
      const auto& first = info.firstSeen[key];
      VANTORQ_THROW(
          "component defined twice, if you want to overwrite properties use !<name> "
          "notation [\n"
          << "\t[entity: '" << info.definition->header.name << "', component: '" << entry.name
          << "', file: '" << info.file << "']\n"
          << "\t[first seen: '" << first.second << "'\n"
          << "\t\tinherited from: '" << first.first << "']\n"
          << "\t[now: '" << name << "'\n"
          << "\t\tinherited from: '" << chainText() << "']\n"
          << "]");
    }
    if (!known) {
      if (entry.name.empty() || entry.name[0] != '@') {
        VANTORQ_LOG_ERROR(
            "property overwrite without component definition. A component must be defined to "
            "overwrite its properties."
            << "[entity: '" << name << "', property overwrite: '" << entry.name << "', file: '"
            << info.file << "']");
      }
      info.firstSeen[key] = {chainText(), name};
      // Creates the component even when it has no properties, and its key enters componentOrder
      // just this once.
      blueprint.components[key];
      blueprint.componentOrder.push_back(key);
    }
    auto& properties = blueprint.components[key];
    // Assignment lets the later definition win: a parent's speed of 1 becomes 2 if the child sets
    // 2, while properties the child leaves out keep their inherited values.
    for (const auto& [property, value] : entry.properties) properties[property] = value;
  }
  info.inheritanceChain.pop_back();
}

void EntityBlueprintBuilder::ValidateComponentDefinitionAndPropertyOverwrite(
    const EntityDefinition& definition, const CompileInfo& info) {
  std::unordered_set<std::string> seen;
  for (const auto& entry : definition.components) {
    // Without the marker, "@Health" and "!Health" both become "Health" and collide. The empty case
    // is split off because substr(1) throws on an empty string.
    const std::string base = entry.name.empty() ? std::string() : entry.name.substr(1);
    if (seen.insert(base).second) continue;
    VANTORQ_THROW(
        "invalid entity definition. An entity can have either one component definition "
        "(denoted via @<name>) or one property overwrite (!<name>) but not both and no "
        "duplicates.\n"
        << "[entity: '" << definition.header.name << "', component: '@" << base
        << "', propertyOverwrite: '!" << base << "', file: '" << info.file << "']");
  }
}

void EntityBlueprintBuilder::CheckAgainstInterfaces(EntityBlueprint& blueprint,
                                                    const std::string& file) const {
  const bool intermediate = IsIntermediate(blueprint.tags);
  for (const auto& key : blueprint.componentOrder) {
    auto& properties = blueprint.components[key];
    const auto interface =
        std::find_if(interfaces_.begin(), interfaces_.end(),
                     [&key](const ComponentInterfaceDefinition& d) { return d.name == key; });
    if (interface == interfaces_.end()) {
      VANTORQ_THROW("no interface definition for component [component: '"
                    << key << "', entity: '" << blueprint.name << "', file: '" << file << "']");
    }
    for (const auto& [property, access] : interface->properties) {
      auto value = properties.find(property);
      // An intermediate entity may leave properties unset and gets no defaults, but the values it
      // does set are still checked.
      if (!intermediate && value == properties.end()) {
        if (!access.defaultValue) {
          VANTORQ_THROW("component interface incomplete, property missing "
                        << "[entity: '" << blueprint.name << "', component: '" << key
                        << "' property: '" << property << "', file: '" << file << "']");
        }
        // The iterator now points at the inserted default, so the default goes through the
        // allowed-values check as well.
        value = properties.emplace(property, *access.defaultValue).first;
      }
      if (value == properties.end() || access.validValues.empty()) continue;
      // Values are compared as text, so "1.0" does not match an allowed "1".
      if (std::find(access.validValues.begin(), access.validValues.end(), value->second) ==
          access.validValues.end()) {
        VANTORQ_THROW("component interface invalid. value not in the list of allowed values "
                      << "[entity: '" << blueprint.name << "', component: '" << key
                      << "' property: '" << property << "', "
                      << "value: '" << value->second << "', allowed values: '"
                      << ListToString(access.validValues, ", ", "[]") << "',  file: '" << file
                      << "']");
      }
    }
  }
}

}  // namespace vantorq
