// Shader files are edited by hand while the game runs, and the driver's
// compile messages are rewritten with their line numbers; neither may crash.
#include <cstdint>
#include <string>

#include "graphics/opengl/glsl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& section : vantorq::sgl::SplitGLSL(text)) {
    vantorq::sgl::RewriteErrorLines(section.body, section.lineOffset);
  }
  vantorq::sgl::RewriteErrorLines(text, 2147480000);
  return 0;
}
