// Entity files are written by hand and shipped with mods. Parsing, require
// scanning, blueprint building and the cache layout run over the input; none
// may crash, hang or lose data on a round trip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/entityfactory/compiler/componentinterface.h"
#include "game/entityfactory/compiler/definitioncache.h"
#include "game/entityfactory/compiler/entityblueprint.h"
#include "game/entityfactory/compiler/entitydefinitionparser.h"
#include "game/entityfactory/compiler/entitydefinitionprocessor.h"

namespace {

using namespace vantorq;

// Parsed once, on the first call, and kept for the life of the process, so each input is built
// against the same three components. They differ in what they declare: x is an int with default 1,
// mode is an enum with default Slow, and needed has a type but no default.
const std::vector<ComponentInterfaceDefinition>& Interfaces() {
  static const std::vector<ComponentInterfaceDefinition> interfaces = [] {
    const std::string text =
        "[@A]\nx = int, 1\n[@B]\nmode = enum (Slow, Fast), Slow\n[@C]\nneeded = float\n";
    std::vector<ComponentInterfaceDefinition> parsed;
    ParseComponentInterfaces(text.begin(), text.end(), parsed);
    return parsed;
  }();
  return interfaces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    vantorq::logging::RemoveAllOutputs();
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Runs before the parser and outside the try blocks: text the parser refuses is scanned too, and
  // an exception from the scan ends the process.
  ExtractRequires(text);
  std::vector<EntityDefinition> definitions;
  try {
    ParseEntities(text.begin(), text.end(), definitions);
  } catch (const RuntimeError&) {
    return 0;
  }
  // Only definitions that parsed get here. The comparison stands outside a try, so bytes that the
  // reader refuses straight after writing them also end the run.
  if (definitioncache::DeserializeDefinitions(definitioncache::SerializeDefinitions(definitions)) !=
      definitions) {
    std::abort();
  }
  // Definitions that parse may still not build; a RuntimeError from the builder is an accepted
  // end.
  try {
    const DefinitionsByFile input{{"fuzz.vscm", definitions}};
    EntityBlueprintBuilder builder(input, Interfaces());
    const BlueprintMap& blueprints = builder.GetBlueprints();
    if (definitioncache::DeserializeBlueprints(definitioncache::SerializeBlueprints(blueprints)) !=
        blueprints) {
      std::abort();
    }
  } catch (const RuntimeError&) {
  }
  return 0;
}
