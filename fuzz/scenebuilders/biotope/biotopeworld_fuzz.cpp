// "world.toml" ships with the game and is edited by level makers. Whatever it
// holds, the parser gives definitions, a RuntimeError or the TOML library's
// range error, and the transitions of every world it accepted can be asked
// for.
// Seeds: the shipped world.toml and small documents at the edges of its keys.
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/platform/runtimeerror.h"
#include "scenebuilders/biotope/parser/biotopeworldparser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const vantorq::BiotopeWorldParser parser(stream);
    for (const auto& world : parser.GetWorldDefinitions()) {
      for (const auto& transition : parser.GetNeededWorldTransitions(world)) {
        if (!parser.FindTransition(transition.from, transition.to)) __builtin_trap();
      }
    }
  } catch (const vantorq::RuntimeError&) {
    // A document the parser refuses, with its reason.
  } catch (const std::overflow_error&) {
    // The TOML library's range errors pass through as they are.
  } catch (const std::underflow_error&) {
  }
  return 0;
}
