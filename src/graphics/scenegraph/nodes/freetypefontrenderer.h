#pragma once
// Any number of UTF-8 texts in one FreeType font, kept under integer ids.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "graphics/scenegraph/scenegraph.h"
#include "graphics/systems/freetypefont/rendertext.h"

namespace vantorq::rendering {

class FreetypeFont;
struct FontGlyph;

struct FreetypeText {
  RenderText renderText;
  glm::ivec2 position{0, 0};  // the text's origin in world pixels
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  std::vector<Vertice> vertices;
};

class FreetypeFontRenderer : public RenderNode {
 public:
  // The glyphs of `cacheText` are made ready at once.
  FreetypeFontRenderer(DrawLayer layer, FreetypeFont* font, const RenderText& cacheText);

  // Lays the text out and stores it; ids are never reused.
  std::uint64_t AddText(FreetypeText text);
  // Rebuilds the text's vertices from its renderText.
  void BuildTextVertices(FreetypeText& text);

  // One command per text that has glyphs. A text without one fails the
  // vertex view's check: reported the first time it is drawn, then skipped
  // without a word while it stays without glyphs.
  void Render(RenderInterface* renderInterface, RenderData data) override;
  AABB GetLocalBounds() override { return AABB{}; }
  AABB GetWorldBounds() override { return AABB{}; }

  std::unordered_map<std::uint64_t, FreetypeText> texts;
  FreetypeFont* font;  // not owned
  std::uint64_t nextTextId = 0;

 private:
  void LayoutLine(FreetypeText& text, std::size_t begin, std::size_t end, glm::vec2& pen,
                  std::int32_t& lineHeight);
  void AddGlyphQuad(FreetypeText& text, const FontGlyph& glyph, float x, float y);

  // Ids of stored texts without glyphs whose failed check has been reported;
  // only texts still stored and still without glyphs stay in it.
  std::unordered_set<std::uint64_t> reportedEmpty_;
};

}  // namespace vantorq::rendering
