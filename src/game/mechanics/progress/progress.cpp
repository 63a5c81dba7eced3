#include "game/mechanics/progress/progress.h"

namespace vantorq::progress {

// The progress table is not loaded in this build, so no tier has a value yet.
float GetValue(const std::string&) { return 0.0f; }

}  // namespace vantorq::progress
