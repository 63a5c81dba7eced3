#pragma once
// Makes effects by definition name. The definitions come from effects.toml
// (loaded at the first use, tried again after a failed load); the classes are
// registered by their registry name, and later classes may register too.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/platform/loadedonce.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"
#include "game/mechanics/fightsystem/effectsystem/effectloader.h"

namespace vantorq::effectsystem {

// The merge recipes of the definitions that name "requirements".
struct MergeTables {
  // requirement -> the targets that need it, in definition order
  std::unordered_map<std::string, std::vector<std::string>> targetsByRequirement;
  // target -> its requirements as written
  std::unordered_map<std::string, std::vector<std::string>> requirementsByTarget;
};

MergeTables BuildMergeTables(const EffectDefinitions& definitions);

class EffectFactory {
 public:
  using Creator = std::function<std::unique_ptr<EffectBase>(const EffectCreationData&, EffectList&,
                                                            EffectContext&)>;

  static EffectFactory& Instance();

  // Registering a name again replaces its creator.
  void Register(const std::string& type, Creator creator);
  template <class T>
  void Register(const std::string& type) {
    Register(type, [](const EffectCreationData& data, EffectList& list, EffectContext& context) {
      return std::unique_ptr<EffectBase>(std::make_unique<T>(list, context, data));
    });
  }

  // None (and a log line) for an unknown name, an unregistered class or a
  // class that refused its parameters (RuntimeError; anything else passes).
  // Throws when effects.toml cannot be loaded.
  std::unique_ptr<EffectBase> BuildEffect(const std::string& name, EffectContext& context,
                                          const EffectOverwriteData* overrides = nullptr);
  std::unique_ptr<EffectBase> BuildEffect_(const std::string& type, const EffectCreationData& data,
                                           EffectContext& context) const;

  // The definitions; throws when effects.toml cannot be loaded.
  const EffectDefinitions& Definitions();
  const MergeTables& Merges();
  // None for an unknown name; throws when effects.toml cannot be loaded.
  const EffectDefinition* FindDefinition(const std::string& name);

  // Forgets the loaded file so that tests can load another.
  void ResetForTests();

 private:
  EffectFactory();
  struct Loaded {
    EffectDefinitions definitions;
    MergeTables merges;
  };
  std::unordered_map<std::string, Creator> creators_;
  LoadedOnce<Loaded> loaded_;
};

struct EffectMergeResult {
  bool merged = false;
  std::string target;
  const std::vector<std::string>* requirements = nullptr;
};

struct EffectMerger {
  // The first recipe that needs `added` and whose every requirement is among
  // the held names.
  static EffectMergeResult CheckForMerge(const std::vector<std::string>& heldNames,
                                         const std::string& added);
};

}  // namespace vantorq::effectsystem
