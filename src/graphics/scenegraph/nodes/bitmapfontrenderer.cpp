/*
 * Turns a string into textured quads inside a box and submits them as one render command. SetText
 * leads to CreateText, which picks a wrapping or an aligned layout, moves a pen from glyph to
 * glyph and has AddGlyphQuad append six vertices for each one found. The vertex list is the state
 * that layout and drawing share: CreateText fills it, and Render only hands it on. Bounds come
 * from the box, not from the glyphs.
 */
#include "graphics/scenegraph/nodes/bitmapfontrenderer.h"

#include <glad/gl.h>

#include "common/log/log.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/renderinterface.h"
#include "graphics/systems/bitmapfont/bitmapfont.h"
#include "graphics/util/vertice/verticegenerator.h"

namespace vantorq::rendering {

BitmapFontText::BitmapFontText(Transform* transform, BitmapFont* font, DrawLayer layer,
                               glm::vec2 size)
    : RenderNode("<bitmap_font_renderer>", layer), font(font), size(size), transform(transform) {}

void BitmapFontText::SetText(const std::string& newText) {
  if (newText == text) return;
  text = newText;
  CreateText();
}

void BitmapFontText::AddGlyphQuad(const BitmapFontChar& glyph, float penX, float penY,
                                  std::int32_t previous) {
  // Kerning shifts this quad alone; the pen in CreateText advances by xAdvance only.
  const float k = font->GetKerning(previous, static_cast<std::int32_t>(glyph.id));
  const float x0 = penX + glyph.xOffset + k;
  const float y0 = penY - glyph.yOffset;
  const float w = glyph.width, h = glyph.height;
  const float scaleW = font->scaleW, scaleH = font->scaleH;
  const float uLeft = glyph.x / scaleW;
  const float uRight = uLeft + w / scaleW;
  // Glyph rows count down from the page's top while V grows upward, hence the subtraction from 1.
  // With scaleH 256, y 64 and height 32, vLow is 1 - 0.25 - 0.125 = 0.625 and vHigh is 0.75.
  const float vLow = 1.0f - glyph.y / scaleH - h / scaleH;
  const float vHigh = vLow + h / scaleH;
  vertices.push_back(vertice::MakeVertice({x0, y0}, {uLeft, vLow}, vertice::kWhite));
  vertices.push_back(vertice::MakeVertice({x0, y0 + h}, {uLeft, vHigh}, vertice::kWhite));
  vertices.push_back(vertice::MakeVertice({x0 + w, y0}, {uRight, vLow}, vertice::kWhite));
  vertices.push_back(vertice::MakeVertice({x0, y0 + h}, {uLeft, vHigh}, vertice::kWhite));
  vertices.push_back(vertice::MakeVertice({x0 + w, y0 + h}, {uRight, vHigh}, vertice::kWhite));
  vertices.push_back(vertice::MakeVertice({x0 + w, y0}, {uRight, vLow}, vertice::kWhite));
}

void BitmapFontText::CreateText() {
  vertices.clear();
  if (text.empty() || !font) return;
  std::int32_t previous = -1;
  const auto place = [&](char c, float& penX, float& penY, bool wrap) {
    // The cast keeps bytes above 127 positive: 0xE9 is -23 as a signed char but 233 here.
    const BitmapFontChar* glyph = font->FindChar(static_cast<std::uint8_t>(c));
    // A character without a glyph leaves both the pen and `previous` as they were.
    if (!glyph) return;
    if (wrap && glyph->xAdvance + penX > size.x) {
      penX = 0.0f;
      penY += font->lineHeight;
    }
    AddGlyphQuad(*glyph, penX, penY, previous);
    penX += glyph->xAdvance;
    previous = static_cast<std::int32_t>(glyph->id);
  };

  if (alignment == kWrap) {
    float penX = 0.0f, penY = -size.y;
    for (const char c : text) place(c, penX, penY, true);
    return;
  }
  float penY = size.y - font->lineHeight;
  int start = 0;
  while (true) {
    int width = 0, count = 0;
    const bool last = font->GetNextLine(text, static_cast<int>(size.x), start, width, count);
    // An empty line that is not the last would leave `start` in place and loop forever, so at
    // least one character is consumed.
    if (count == 0 && !last) {
      VANTORQ_LOG_WARN("wrong line calculations");
      count = 1;
    }
    float penX = 0.0f;
    if (alignment == kRight) penX = size.x - static_cast<float>(width);
    if (alignment == kCenter) penX = size.x * 0.5f - static_cast<float>(width) * 0.5f;
    for (int i = start; i < start + count && static_cast<std::size_t>(i) < text.size(); ++i) {
      place(text[static_cast<std::size_t>(i)], penX, penY, false);
    }
    penY -= font->lineHeight;
    if (last) break;
    start += count;
  }
}

void BitmapFontText::Render(RenderInterface* renderInterface, RenderData) {
  // A font without a loaded page has nothing to draw with.
  if (vertices.empty() || !font || font->pages.empty() || !font->pages.front().texture) return;
  RenderCommand command = CreateDefaultRenderCommand(drawLayer);
  command.texture = font->pages.front().texture.get();
  command.sampler = GetSampler(GL_NEAREST);
  command.space = renderSpace;
  command.vertexData = VerticeView(vertices);
  if (transform) command.model = transform->GetWorldMatrix();
  command.lightInfluence = lightInfluence;
  renderInterface->AddCommand(command);
}

AABB BitmapFontText::GetLocalBounds() {
  if (renderSpace != VerticeSpace::World) return AABB{};
  return AABB{{0.0f, 0.0f}, size};
}

AABB BitmapFontText::GetWorldBounds() {
  if (renderSpace != VerticeSpace::World) return AABB{};
  const AABB box{{0.0f, 0.0f}, size};
  return transform ? TransformAABB(box, transform->GetWorldMatrix()) : box;
}

}  // namespace vantorq::rendering
