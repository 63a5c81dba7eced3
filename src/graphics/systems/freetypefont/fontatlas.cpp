/*
 * Packs glyph images into one shared picture and remembers where each one lies. UploadGlyph asks
 * the tree of free rectangles for a cell, copies the pixels into the in-memory image and, if there
 * is one, the texture target, then records the cell in texture coordinates. Records are keyed by
 * the glyph's address, so a glyph must stay where it is while the atlas is asked about it.
 */
#include "graphics/systems/freetypefont/fontatlas.h"

#include "common/log/log.h"

namespace vantorq::rendering {

FontAtlas::FontAtlas(std::unique_ptr<GlyphTextureTarget> target) : target_(std::move(target)) {
  image_.width = width_;
  image_.height = height_;
  image_.data.assign(static_cast<std::size_t>(width_) * height_, 0u);
  root_.width = width_;
  root_.height = height_;
}

// A node with children is taken, and only its descendants are searched. A leaf that fits keeps its
// top left corner for the glyph and splits the rest in two: a 20 by 10 request in a 100 by 100
// leaf leaves 80 by 10 to its right and 100 by 90 below.
FontAtlasNode* FontAtlas::Insert(FontAtlasNode& node, std::int32_t w, std::int32_t h) {
  if (node.child[0] || node.child[1]) {
    for (auto& child : node.child) {
      if (!child) continue;
      if (FontAtlasNode* found = Insert(*child, w, h)) return found;
    }
    return nullptr;
  }
  // Compared as unsigned, so a negative size becomes huge and is refused.
  if (static_cast<std::uint32_t>(w) > static_cast<std::uint32_t>(node.width) ||
      static_cast<std::uint32_t>(h) > static_cast<std::uint32_t>(node.height)) {
    return nullptr;
  }
  const std::int32_t dw = node.width - w;
  const std::int32_t dh = node.height - h;
  node.child[0] = std::make_unique<FontAtlasNode>();
  node.child[1] = std::make_unique<FontAtlasNode>();
  FontAtlasNode& a = *node.child[0];
  FontAtlasNode& b = *node.child[1];
  // The side with more room left gets the full-length strip, which keeps the larger free piece
  // whole.
  if (dw > dh) {
    a.x = node.x, a.y = node.y + h, a.width = w, a.height = dh;
    b.x = node.x + w, b.y = node.y, b.width = dw, b.height = node.height;
  } else {
    a.x = node.x + w, a.y = node.y, a.width = dw, a.height = h;
    b.x = node.x, b.y = node.y + h, b.width = node.width, b.height = dh;
  }
  // Shrunk only now, since the children above are worked out from the old size.
  node.width = w;
  node.height = h;
  return &node;
}

void FontAtlas::UploadGlyph(const FontGlyph& glyph) {
  if (rects_.count(&glyph)) return;
  // Two extra pixels leave a transparent border of one on each side, so filtering does not pick up
  // a neighbour. An 8 by 10 glyph takes a 10 by 12 cell.
  const FontAtlasNode* cell = Insert(root_, glyph.width + 2, glyph.height + 2);
  const auto record = [&] {
    GenericRect<float> rect;
    if (cell) {
      // Fractions of the atlas size, border included.
      const float w = static_cast<float>(width_), h = static_cast<float>(height_);
      rect = {static_cast<float>(cell->x) / w, static_cast<float>(cell->y) / h,
              static_cast<float>(cell->x + cell->width) / w,
              static_cast<float>(cell->y + cell->height) / h};
    }
    rects_[&glyph] = rect;
  };
  if (glyph.width == 0 || glyph.height == 0) {
    VANTORQ_LOG_DEBUG(
        "ignoring glyph for atlas, control glyph or whitespace (e.g. space, or newline) "
        "[codePoint: "
        << glyph.codePoint << "]");
    // Recorded even without pixels, so HasGlyph is true and later uploads return early.
    record();
    return;
  }
  if (!cell) {
    VANTORQ_LOG_WARN("unable to insert glyph, atlas is full");
    // Not recorded, so the next upload of this glyph searches again.
    return;
  }
  // A pixel format FreeType gives no image for fails the copy's check and
  // leaves the cell transparent; the cell is the glyph's all the same.
  CopyImageRect(glyph.image, {0, 0, glyph.image.width, glyph.image.height}, image_, cell->x + 1,
                cell->y + 1);
  if (target_) target_->CopyRect(cell->x + 1, cell->y + 1, glyph.image);
  record();
}

bool FontAtlas::HasGlyph(const FontGlyph* glyph) const { return rects_.count(glyph) != 0; }

bool FontAtlas::GetRect(const FontGlyph* glyph, GenericRect<float>& rect) const {
  const auto it = rects_.find(glyph);
  if (it == rects_.end()) return false;
  rect = it->second;
  return true;
}

}  // namespace vantorq::rendering
