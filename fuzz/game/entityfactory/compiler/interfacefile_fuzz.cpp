// The interface file declares what every entity file may set. Parsing,
// checking the defaults and the cache layout run over the input; none may
// crash, hang or lose data on a round trip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/entityfactory/compiler/componentinterface.h"
#include "game/entityfactory/compiler/definitioncache.h"
#include "game/valueparsing/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorq;
  static const bool quiet = [] {
    logging::RemoveAllOutputs();
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ComponentInterfaceDefinition> definitions;
  try {
    ParseComponentInterfaces(text.begin(), text.end(), definitions);
  } catch (const valueparsing::ExpectationFailure& failure) {
    // The position lies within the text.
    if (failure.Where().offset > size) std::abort();
    return 0;
  }
  try {
    ComponentDefinitionValidator::Validate(definitions);
  } catch (const RuntimeError&) {
  }
  if (definitioncache::DeserializeInterfaces(definitioncache::SerializeInterfaces(definitions)) !=
      definitions) {
    std::abort();
  }
  return 0;
}
