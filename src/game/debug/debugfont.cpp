/*
 * Builds the debug font's path below the common assets and fetches it through the shared
 * bitmap-font cache.
 */
#include "game/debug/debugfont.h"

#include "common/platform/paths.h"

namespace vantorq {

rendering::BitmapFont& DebugFont() {
  const std::filesystem::path path = config::GetCommonAssetPath() / "fonts" / "bitmap" / "TEST.fnt";
  return rendering::BitmapFontCache::Instance().Get(path.wstring());
}

}  // namespace vantorq
