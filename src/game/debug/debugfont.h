#pragma once
// The bitmap font every debug text uses.

#include "graphics/systems/bitmapfont/bitmapfont.h"

namespace vantorq {

// "bitmap/TEST.fnt" of the common fonts, read on first use (needs GL).
rendering::BitmapFont& DebugFont();

}  // namespace vantorq
