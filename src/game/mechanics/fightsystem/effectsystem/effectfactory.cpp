/*
 * Builds effect objects from the definitions in effects.toml and works out which held effects
 * merge into another. The first call that needs definitions loads the file and derives the merge
 * tables in the same step, so the two always belong together. BuildEffect copies a definition,
 * lays the caller's overrides over the copy and passes it to BuildEffect_, which runs the creator
 * registered for the definition's class. CheckForMerge only reads the merge tables of the shared
 * instance. Creators must be registered before an effect of their type is built.
 */
#include "game/mechanics/fightsystem/effectsystem/effectfactory.h"

#include <algorithm>
#include <exception>

#include "common/log/log.h"
#include "common/platform/paths.h"
#include "common/platform/runtimeerror.h"

namespace vantorq::effectsystem {

namespace {
// Strips blanks, tabs and line ends from both ends; a text made only of these gives an empty
// string, which BuildMergeTables then skips.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}
}  // namespace

// Both tables are filled in pairs, so a target listed under a requirement has an entry in
// requirementsByTarget too; CheckForMerge relies on this when it calls at().
MergeTables BuildMergeTables(const EffectDefinitions& definitions) {
  MergeTables tables;
  for (const auto& [name, definition] : definitions) {
    const auto it = definition.properties.find("requirements");
    if (it == definition.properties.end()) continue;
    std::size_t start = 0;
    const std::string& text = it->second;
    // The <= lets the last piece through even when it is empty. For "a, b" the pieces are "a" and
    // " b", then start becomes 5, past the size of 4, and the loop ends. A trailing comma, as in
    // "a,", gives one empty piece that is dropped.
    while (start <= text.size()) {
      std::size_t end = text.find(',', start);
      if (end == std::string::npos) end = text.size();
      const std::string piece = Trim(text.substr(start, end - start));
      if (!piece.empty()) {
        tables.targetsByRequirement[piece].push_back(name);
        tables.requirementsByTarget[name].push_back(piece);
      }
      start = end + 1;
    }
  }
  return tables;
}

EffectFactory::EffectFactory()
    : loaded_([] {
        const auto path = config::GetConfigFilePath("effects.toml");
        Loaded loaded;
        try {
          EffectLoader::LoadEffectFile(loaded.definitions, path);
        } catch (const RuntimeError&) {
          VANTORQ_THROW_NESTED("unable to load effect defintions from '" << path.string() << "'");
        }
        // Derived before the result is handed over, so nobody sees definitions without their
        // recipes.
        loaded.merges = BuildMergeTables(loaded.definitions);
        return loaded;
      }) {}

// A function-local static is constructed at the first call, so start-up code in other translation
// units can register creators whatever their initialisation order.
EffectFactory& EffectFactory::Instance() {
  static EffectFactory factory;
  return factory;
}

void EffectFactory::Register(const std::string& type, Creator creator) {
  creators_[type] = std::move(creator);
}

const EffectDefinitions& EffectFactory::Definitions() { return loaded_.Get().definitions; }

const MergeTables& EffectFactory::Merges() { return loaded_.Get().merges; }

void EffectFactory::ResetForTests() { loaded_.ResetForTests(); }

// Unlike BuildEffect this logs nothing for an unknown name. The pointer refers into the loaded
// map, so it must not be kept across ResetForTests.
const EffectDefinition* EffectFactory::FindDefinition(const std::string& name) {
  const EffectDefinitions& definitions = Definitions();
  const auto it = definitions.find(name);
  return it == definitions.end() ? nullptr : &it->second;
}

std::unique_ptr<EffectBase> EffectFactory::BuildEffect(const std::string& name,
                                                       EffectContext& context,
                                                       const EffectOverwriteData* overrides) {
  const EffectDefinitions& definitions = Definitions();
  const auto it = definitions.find(name);
  if (it == definitions.end()) {
    VANTORQ_LOG_WARN("invalid effect '" << name << "', no definition loaded");
    return nullptr;
  }
  const EffectDefinition& definition = it->second;
  // Overrides go into this copy, so the shared definition stays as loaded for the next build.
  EffectCreationData data;
  data.name = name;
  data.flags = definition.flags;
  data.properties = definition.properties;
  if (overrides != nullptr) {
    if (overrides->flags) data.flags = *overrides->flags;
    if (overrides->valueList) data.valueList = *overrides->valueList;
    if (overrides->properties) {
      // Properties merge key by key, whereas flags and the value list are replaced whole. With
      // {duration: 2, power: 5} and an override {power: 9} the effect gets duration 2 and power 9.
      for (const auto& [key, value] : *overrides->properties) data.properties[key] = value;
    }
    // Taken whenever overrides are given, even if their other fields are unset.
    data.stacks = overrides->stacks;
  }
  return BuildEffect_(definition.effectType, data, context);
}

std::unique_ptr<EffectBase> EffectFactory::BuildEffect_(const std::string& type,
                                                        const EffectCreationData& data,
                                                        EffectContext& context) const {
  const auto it = creators_.find(type);
  if (it == creators_.end()) {
    VANTORQ_LOG_WARN("no class registered for effect type '" << type << "' (requested: '"
                                                             << data.name << "')");
    return nullptr;
  }
  try {
    std::unique_ptr<EffectBase> effect = it->second(data, context.GetEffectList(), context);
    // Runs the stack setter once on the finished object with the count it already holds. A creator
    // may return null, hence the test.
    if (effect) effect->SetStacks(effect->stacks);
    return effect;
  } catch (const RuntimeError&) {
    // A definition whose parameters the class refuses: no effect, and the
    // request's dispatch goes on.
    VANTORQ_LOG_ERROR("unable to build effect '" << type << "'");
    VANTORQ_LOG_ERROR("<because> " << ExceptionToString(std::current_exception()));
    return nullptr;
  }
}

EffectMergeResult EffectMerger::CheckForMerge(const std::vector<std::string>& heldNames,
                                              const std::string& added) {
  EffectMergeResult result;
  const MergeTables& tables = EffectFactory::Instance().Merges();
  const auto it = tables.targetsByRequirement.find(added);
  if (it == tables.targetsByRequirement.end()) return result;
  if (it->second.size() >= 2) {
    VANTORQ_LOG_WARN("multiple merge targets, taking first where all requirements are met");
  }
  for (const std::string& target : it->second) {
    const std::vector<std::string>& requirements = tables.requirementsByTarget.at(target);
    // Since `added` is itself one of the requirements, heldNames must already contain it or no
    // recipe completes. Only presence counts: a requirement written twice is met by one held name.
    const bool complete =
        std::all_of(requirements.begin(), requirements.end(), [&](const std::string& required) {
          return std::find(heldNames.begin(), heldNames.end(), required) != heldNames.end();
        });
    if (complete) {
      result.merged = true;
      result.target = target;
      // Points into the factory's table instead of copying, so the result must not outlive the
      // loaded definitions.
      result.requirements = &requirements;
      return result;
    }
  }
  return result;
}

}  // namespace vantorq::effectsystem
