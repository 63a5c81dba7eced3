/*
 * Lays UTF-8 texts out as glyph quads and draws each stored text that has glyphs with its own
 * command. AddText has BuildTextVertices split the string at line breaks; LayoutLine decodes one
 * line, gets its glyphs from the rasterizer, puts missing ones into the atlas and appends their
 * quads. Vertices are relative to the text's origin, and Render adds position and colour, so
 * changing those two needs no rebuild, while a changed renderText does. The texts sit in an
 * unordered map, so their drawing order is unspecified.
 */
#include "graphics/scenegraph/nodes/freetypefontrenderer.h"

#include <algorithm>

#include <glad/gl.h>

#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/visitor/renderinterface.h"
#include "graphics/systems/freetypefont/freetypefont.h"
#include "graphics/systems/freetypefont/utf8.h"
#include "graphics/util/vertice/verticegenerator.h"

#include <glm/gtc/matrix_transform.hpp>

namespace vantorq::rendering {

FreetypeFontRenderer::FreetypeFontRenderer(DrawLayer layer, FreetypeFont* font,
                                           const RenderText& cacheText)
    : RenderNode("<freetype_font_renderer>", layer), texts(8), font(font) {
  texts.max_load_factor(1.0f);
  font->CacheGlyphs(cacheText);
}

std::uint64_t FreetypeFontRenderer::AddText(FreetypeText text) {
  BuildTextVertices(text);
  const std::uint64_t id = nextTextId++;
  texts.emplace(id, std::move(text));
  return id;
}

void FreetypeFontRenderer::BuildTextVertices(FreetypeText& text) {
  const std::string& s = text.renderText.text;
  text.vertices.clear();
  // Six vertices a quad; line breaks are counted but draw nothing, so "ab\nc" reserves 24 and
  // fills 18.
  text.vertices.reserve(6 * CountCodePoints(s));
  glm::vec2 pen{0.0f, 0.0f};
  std::size_t i = 0;
  // A run of breaks counts as one: "\r\n" starts one new line, and in "a\n\nb" the b comes on the
  // line directly after the a, with no blank line between.
  while (true) {
    while (i < s.size() && (s[i] == '\r' || s[i] == '\n')) ++i;
    if (i >= s.size()) break;
    std::size_t end = i;
    while (end < s.size() && s[end] != '\r' && s[end] != '\n') ++end;
    std::int32_t lineHeight = 0;
    LayoutLine(text, i, end, pen, lineHeight);
    pen.y -= static_cast<float>(lineHeight);
    i = end;
  }
}

void FreetypeFontRenderer::LayoutLine(FreetypeText& text, std::size_t begin, std::size_t end,
                                      glm::vec2& pen, std::int32_t& lineHeight) {
  const RenderText& rt = text.renderText;
  const auto size = static_cast<std::uint16_t>(rt.size);
  FontRasterizer& rasterizer = font->GetRasterizer();
  FontAtlas& atlas = font->GetAtlas();
  pen.x = 0.0f;
  bool firstOfLine = true;
  const FontGlyph* previous = nullptr;
  Utf8Decoder decoder;
  // Bytes are fed until a code point is complete, so the two bytes of é yield one glyph. A
  // rejected sequence drops the rest of this line; the next line starts with a new decoder.
  for (std::size_t j = begin; j < end && !decoder.Rejected(); ++j) {
    if (!decoder.Feed(static_cast<std::uint8_t>(rt.text[j]))) continue;
    const FontGlyph& g =
        rasterizer.GetGlyph(decoder.CodePoint(), size, rt.renderMode, rt.outlineMode);
    // AddGlyphQuad asks for the glyph's UV rectangle, so the glyph has to be in the atlas by then.
    if (!atlas.HasGlyph(&g)) atlas.UploadGlyph(g);
    if (firstOfLine) {
      // Cancels the first glyph's bearings: on the first line, left 2, height 20 and top 15 move
      // the pen to (-2, 5), and the glyph is then placed at (0, 0).
      pen.x -= static_cast<float>(g.left);
      // Every line steps by its own first glyph; pen y keeps the sum.
      pen.y += static_cast<float>(g.height - g.top);
      firstOfLine = false;
    }
    lineHeight = std::max(lineHeight, g.lineHeight);
    if (previous) {
      pen.x += static_cast<float>(font->GetKerning(previous->codePoint, g.codePoint, size));
    }
    AddGlyphQuad(text, g, pen.x + static_cast<float>(g.left),
                 pen.y + static_cast<float>(g.top - g.height));
    pen.x += static_cast<float>(g.advanceX);
    // Keeps the address of what GetGlyph returned, which must stay valid through the next call.
    previous = &g;
  }
}

void FreetypeFontRenderer::AddGlyphQuad(FreetypeText& text, const FontGlyph& g, float x, float y) {
  const GenericRect<float> uv = font->GetGlyphUVRect(g);
  // (x, y, w, h) hold left, top, right and bottom
  const float uL = uv.x, vT = uv.y, uR = uv.w, vB = uv.h;
  const float w = static_cast<float>(g.width), h = static_cast<float>(g.height);
  auto& v = text.vertices;
  // The quad starts one pixel in and is two larger than the glyph each way: at x 0, a width of 10
  // spans 1 to 13.
  v.push_back(vertice::MakeVertice({x + 1, y + 1}, {uL, vB}, vertice::kWhite));
  v.push_back(vertice::MakeVertice({x + 1, y + h + 3}, {uL, vT}, vertice::kWhite));
  v.push_back(vertice::MakeVertice({x + w + 3, y + 1}, {uR, vB}, vertice::kWhite));
  v.push_back(vertice::MakeVertice({x + 1, y + h + 3}, {uL, vT}, vertice::kWhite));
  v.push_back(vertice::MakeVertice({x + w + 3, y + h + 3}, {uR, vT}, vertice::kWhite));
  v.push_back(vertice::MakeVertice({x + w + 3, y + 1}, {uR, vB}, vertice::kWhite));
}

void FreetypeFontRenderer::Render(RenderInterface* renderInterface, RenderData data) {
  for (auto& [id, text] : texts) {
    // A text that is empty or only line breaks has no glyph: its view fails
    // the check. Once is enough: in every frame the text stays, the log
    // would grow without end.
    if (text.vertices.empty()) {
      if (reportedEmpty_.insert(id).second) (void)VerticeView(text.vertices);
      continue;
    }
    RenderCommand command = CreateDefaultRenderCommand(drawLayer);
    command.space = VerticeSpace::World;
    command.texture = font->GetAtlas().GetTexture();
    command.sampler = command.texture ? GetSampler(GL_LINEAR) : nullptr;
    command.blend = kDefaultBlendState;
    const glm::vec4& rc = data.color;
    const glm::vec4& tc = text.color;
    command.colorMultiply = {rc.r * tc.r, rc.g * tc.g, rc.b * tc.b, rc.a * data.alpha * tc.a};
    command.colorOverlay = data.overlayColor;
    command.vertexData = VerticeView(text.vertices);
    command.model = glm::translate(glm::mat4(1.0f), glm::vec3(glm::vec2(text.position), 0.0f));
    command.lightInfluence = 1.0f;
    renderInterface->AddCommand(command);
  }
  // Texts removed since, or given glyphs, are forgotten.
  std::erase_if(reportedEmpty_, [this](std::uint64_t id) {
    const auto found = texts.find(id);
    // Once forgotten, a text that loses its glyphs again is reported once more.
    return found == texts.end() || !found->second.vertices.empty();
  });
}

}  // namespace vantorq::rendering
