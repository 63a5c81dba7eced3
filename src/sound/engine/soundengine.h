#pragma once
// Process-wide access to the sound backend and the engine's name hashing.

#include <memory>
#include <string_view>

#include "sound/engine/soundbackend.h"

namespace vantorq::soundengine {

// The backend in use. The first call without an installed one installs the
// build's default, the OpenAL backend. Main thread only.
SoundBackend& GetBackend();
// Installs a backend and returns the previous one (empty when none was set).
std::unique_ptr<SoundBackend> ReplaceBackend(std::unique_ptr<SoundBackend> backend);

// The id the sound data uses for a name: 32-bit FNV-1 over the lower-cased
// (ASCII) bytes of the name.
UniqueId GetIDFromString(std::string_view name);

}  // namespace vantorq::soundengine
