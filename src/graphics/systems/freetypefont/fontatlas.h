#pragma once
// The glyph atlas of a FreeType font: a 512 x 512 RGBA texture, mirrored by an
// image in memory, into which glyphs are packed on demand by a binary-tree
// packer. Each glyph record gets a cell one pixel larger on every side than
// its image; the recorded rectangle covers the cell, border included.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "graphics/systems/freetypefont/fontglyph.h"
#include "util/image/imagemanipfunctions.h"

namespace vantorq::glow {
class Texture;
}

namespace vantorq::rendering {

// Where the atlas's pixels go besides its image: the GL texture in the game.
class GlyphTextureTarget {
 public:
  virtual ~GlyphTextureTarget() = default;
  // Copies the whole image to (x, y) of the texture (rows top first).
  virtual void CopyRect(std::int32_t x, std::int32_t y, const RgbaImage& image) = 0;
  virtual const glow::Texture* GetTexture() const = 0;
};

struct FontAtlasNode {
  std::unique_ptr<FontAtlasNode> child[2];
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class FontAtlas {
 public:
  static constexpr std::int32_t kSize = 512;

  // Without a target the atlas lives in memory only (tools and tests).
  explicit FontAtlas(std::unique_ptr<GlyphTextureTarget> target);

  // The glyph must stay at its address while the atlas lives.
  void UploadGlyph(const FontGlyph& glyph);
  bool HasGlyph(const FontGlyph* glyph) const;
  // (left, top, right, bottom) as fractions of the atlas size in x, y, w, h;
  // false when the glyph has none.
  bool GetRect(const FontGlyph* glyph, GenericRect<float>& rect) const;

  // Depth first, first fit: the node that now holds a w x h rectangle, or null.
  static FontAtlasNode* Insert(FontAtlasNode& node, std::int32_t w, std::int32_t h);

  const RgbaImage& GetImage() const { return image_; }
  const glow::Texture* GetTexture() const { return target_ ? target_->GetTexture() : nullptr; }
  const FontAtlasNode& GetRoot() const { return root_; }

 private:
  std::int32_t width_ = kSize;
  std::int32_t height_ = kSize;
  RgbaImage image_;
  std::unique_ptr<GlyphTextureTarget> target_;
  FontAtlasNode root_;
  std::unordered_map<const FontGlyph*, GenericRect<float>> rects_;
};

}  // namespace vantorq::rendering
