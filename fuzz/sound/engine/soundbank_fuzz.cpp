// Sound banks are files of the game's folder that anyone can edit.
#include <cstdint>
#include <string_view>

#include "sound/engine/soundbank.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vantorq::soundengine::ParseBank(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const vantorq::soundengine::BankError&) {
    // A broken bank is reported by its error; that is the expected outcome.
  }
  return 0;
}
