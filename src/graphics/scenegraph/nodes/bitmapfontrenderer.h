#pragma once
// An 8-bit text in a bitmap font, laid out inside a box.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "graphics/scenegraph/scenegraph.h"

namespace vantorq::rendering {

class BitmapFont;
struct BitmapFontChar;

class BitmapFontText : public RenderNode {
 public:
  static constexpr std::int32_t kLeft = 0;
  static constexpr std::int32_t kRight = 1;
  static constexpr std::int32_t kCenter = 2;
  static constexpr std::int32_t kWrap = 3;  // wraps at any glyph

  BitmapFontText(Transform* transform, BitmapFont* font, DrawLayer layer, glm::vec2 size);

  // Nothing when the text is unchanged.
  void SetText(const std::string& newText);
  // Rebuilds the vertices; run it after changing `size` or `alignment` too.
  void CreateText();

  // Draws with the font's first page, nearest filtering and the node's own
  // light influence; the combined colour and alpha are not applied.
  void Render(RenderInterface* renderInterface, RenderData data) override;
  AABB GetLocalBounds() override;
  AABB GetWorldBounds() override;

  std::int32_t alignment = kLeft;
  std::string text;
  BitmapFont* font;  // not owned
  glm::vec2 size;
  Transform* transform;  // not owned
  std::vector<Vertice> vertices;

 private:
  void AddGlyphQuad(const BitmapFontChar& glyph, float penX, float penY, std::int32_t previous);
};

}  // namespace vantorq::rendering
