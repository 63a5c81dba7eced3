/*
 * Gives a glyph atlas its GL texture: the constructor sets up storage of the atlas size without
 * pixels, and CopyRect passes a whole image on to its position.
 */
#include "graphics/systems/freetypefont/glyphtexture.h"

#include <glad/gl.h>

#include "graphics/opengl/sgl.h"

namespace vantorq::rendering {

GlGlyphTexture::GlGlyphTexture() {
  sgl::SetTextureImage(texture_, {FontAtlas::kSize, FontAtlas::kSize}, nullptr, GL_RGBA8);
}

void GlGlyphTexture::CopyRect(std::int32_t x, std::int32_t y, const RgbaImage& image) {
  sgl::CopyRectToTexture(texture_, {x, y}, {0, 0}, {image.width, image.height},
                         {image.width, image.height}, image.data.data(), GL_RGBA);
}

}  // namespace vantorq::rendering
