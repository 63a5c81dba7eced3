// Bitmap font files are assets that a font tool writes; a broken or hostile
// one must end in an exception, not a crash or an endless read.
#include <cstdint>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "graphics/systems/bitmapfont/bitmapfont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantorq::rendering::BinaryFileReader reader(std::vector<unsigned char>(data, data + size));
  vantorq::rendering::BitmapFont font;
  try {
    font.ReadFontDescription(reader, "fuzz.fnt");
    int width = 0;
    int count = 0;
    font.GetNextLine("ab cd\nef", 20, 0, width, count);
    font.MeasureText("ab cd\nef", 20, 0);
    font.MeasureText("ab cd\nef", 20, 3);
  } catch (const vantorq::RuntimeError&) {
    // The reader documents RuntimeError alone; anything else is a finding.
  }
  return 0;
}
