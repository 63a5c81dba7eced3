#pragma once
// A UTF-8 text to draw or measure in a FreeType font.

#include <cstdint>
#include <string>

namespace vantorq::rendering {

enum class FreetypeRenderMode : std::int32_t { Mono = 0, Normal = 1, Lcd = 2 };
enum class FreetypeOutlineMode : std::int32_t { None = 0, Outline = 1 };

struct RenderText {
  // Text that is not valid UTF-8 is reported as an internal assertion.
  RenderText(std::string text, std::uint32_t size, FreetypeRenderMode renderMode);

  std::string text;
  std::uint32_t size = 0;  // pixels; used as a 16-bit value
  FreetypeRenderMode renderMode = FreetypeRenderMode::Normal;
  FreetypeOutlineMode outlineMode = FreetypeOutlineMode::None;
};

}  // namespace vantorq::rendering
