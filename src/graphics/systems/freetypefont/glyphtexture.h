#pragma once
// The GL texture behind a font's glyph atlas.

#include <memory>

#include "graphics/opengl/glow.h"
#include "graphics/systems/freetypefont/fontatlas.h"

namespace vantorq::rendering {

class GlGlyphTexture : public GlyphTextureTarget {
 public:
  // 512 x 512 GL_RGBA8 storage without data; needs a current context.
  GlGlyphTexture();
  void CopyRect(std::int32_t x, std::int32_t y, const RgbaImage& image) override;
  const glow::Texture* GetTexture() const override { return &texture_; }

 private:
  glow::Texture texture_;
};

}  // namespace vantorq::rendering
