// Drawing nodes: their layout and commands on the CPU, and one pixel read
// back per node kind through the gather visitor and the batched renderer.

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <stb_image_write.h>
#include <cstdlib>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bmfontwriter.h"
#include "common/platform/runtimeerror.h"
#include "drawnodetest.h"
#include "glcallcounter.h"
#include "gltestenvironment.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/opengl/sgl.h"
#include "graphics/opengl/statestack.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/bitmapfontrenderer.h"
#include "graphics/scenegraph/nodes/cefguidrawnode.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/nodes/freetypefontrenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "graphics/systems/bitmapfont/bitmapfont.h"
#include "graphics/systems/freetypefont/freetypefont.h"
#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"
#include "gui/cefgui/cefgui.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

class NodeDrawTest : public test::DrawNodeTest {
 protected:
  // Gathers the tree's commands and draws them in one pass.
  void Draw(NodeContainer& root) {
    std::vector<RenderCommand> commands;
    RenderCommandGatherVisitor gather(&commands);
    root.Accept(gather);
    DrawPass(commands);
  }
};

// ---------------------------------------------------------------- vertices

TEST(DefaultVerticeRendererTest, CommandCarriesTheCombinedRenderData) {
  Transform transform;
  transform.SetPosition({5, 7});
  const auto quad = vertice::GenerateQuadFromSize({10, 10}, {0, 0}, {255, 0, 0, 255});
  DefaultVerticeRenderer node(&transform, nullptr, nullptr,
                              VerticeView(quad.data(), quad.data() + 6), DrawLayer::Actor);
  EXPECT_EQ(node.name, "<default_vertice_renderer>");
  RenderData data;
  data.color = {1.0f, 0.5f, 0.25f, 0.5f};
  data.alpha = 0.5f;
  data.overlayColor = {0.1f, 0.2f, 0.3f, 0.4f};
  data.lightInfluence = 0.75f;
  test::RecordingRenderInterface list;
  node.Render(&list, data);
  ASSERT_EQ(list.commands.size(), 1u);
  const RenderCommand& c = list.commands[0];
  EXPECT_EQ(c.colorMultiply, glm::vec4(1.0f, 0.5f, 0.25f, 0.25f));
  EXPECT_EQ(c.colorOverlay, data.overlayColor);
  EXPECT_EQ(c.lightInfluence, 0.75f);
  EXPECT_EQ(c.layer, DrawLayer::Actor);
  EXPECT_EQ(c.model[3], glm::vec4(5, 7, 0, 1));
  EXPECT_EQ(c.vertexData.size(), 6u);

  EXPECT_EQ(node.GetLocalBounds().max, glm::vec2(10, 10));
  EXPECT_EQ(node.GetWorldBounds().min, glm::vec2(5, 7));
  node.renderSpace = VerticeSpace::NDC;
  EXPECT_TRUE(node.GetLocalBounds().IsEmpty());
  EXPECT_TRUE(node.GetWorldBounds().IsEmpty());

  DefaultVerticeRenderer loose(nullptr, nullptr, nullptr, VerticeView(quad.data(), quad.data() + 6),
                               DrawLayer::Actor);
  EXPECT_EQ(loose.GetWorldBounds().max, loose.GetLocalBounds().max);
  loose.vertices.clear();
  list.commands.clear();
  loose.Render(&list, data);
  EXPECT_TRUE(list.commands.empty()) << "no vertices, no command";
}

TEST_F(NodeDrawTest, VerticesAreDrawnWhereTheTransformPutsThem) {
  BaseNode root("root");
  Transform transform;
  transform.SetPosition({20, 30});
  const auto quad = vertice::GenerateQuadFromSize({10, 10}, {0, 0}, {255, 0, 0, 255});
  root.AddChild<DefaultVerticeRenderer>(
      &transform, nullptr, nullptr, VerticeView(quad.data(), quad.data() + 6), DrawLayer::Actor);
  Draw(root);
  EXPECT_COLOR_NEAR(Pixel(25, 35), glm::ivec4(255, 0, 0, 255), 1);
  EXPECT_COLOR_NEAR(Pixel(15, 35), glm::ivec4(0, 0, 0, 0), 0);
  EXPECT_COLOR_NEAR(Pixel(25, 45), glm::ivec4(0, 0, 0, 0), 0);
}

// Blending is premultiplied: whatever fades a node (its alpha, its colour's
// alpha, a vertex's alpha) must scale the colour too, or it would glow.
struct FadeCase {
  const char* name;
  glm::ivec4 vertex;  // straight alpha, as vertices are made
  glm::vec4 color;    // RenderData colour
  float alpha;        // RenderData alpha
  glm::vec4 background;
  glm::ivec4 expected;
};

TEST_F(NodeDrawTest, AlphaFadesColourAndCoverageAlike) {
  const FadeCase cases[] = {
      {"node alpha", {255, 255, 255, 255}, {1, 1, 1, 1}, 0.5f, {0, 0, 0, 0}, {128, 128, 128, 128}},
      {"vertex alpha",
       {255, 255, 255, 128},
       {1, 1, 1, 1},
       1.0f,
       {0, 0, 0, 0},
       {128, 128, 128, 128}},
      {"colour alpha and node alpha",
       {255, 0, 0, 255},
       {1, 1, 1, 0.5f},
       0.5f,
       {0, 0, 0, 0},
       {64, 0, 0, 64}},
      {"transparent vertex", {255, 255, 255, 0}, {1, 1, 1, 1}, 1.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"node alpha over blue",
       {255, 255, 255, 255},
       {1, 1, 1, 1},
       0.5f,
       {0, 0, 1, 1},
       {128, 128, 255, 255}},
      {"vertex and node alpha over blue",
       {255, 0, 0, 128},
       {1, 1, 1, 1},
       0.5f,
       {0, 0, 1, 1},
       {64, 0, 191, 255}},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const vertice::Color color(c.vertex);
    const auto quad = vertice::GenerateQuadFromSize({64, 64}, {0, 0}, color);
    DefaultVerticeRenderer node(nullptr, nullptr, nullptr,
                                VerticeView(quad.data(), quad.data() + 6), DrawLayer::Actor);
    RenderData data;
    data.color = c.color;
    data.alpha = c.alpha;
    glClearColor(c.background.r, c.background.g, c.background.b, c.background.a);
    glClear(GL_COLOR_BUFFER_BIT);
    test::DrawNodeTest::Draw(node, data);
    EXPECT_COLOR_NEAR(Pixel(32, 32), c.expected, 2);
  }
}

TEST_F(NodeDrawTest, AFalloffBorderFadesToNothing) {
  // A white square 16..48 with a 16 pixel border that fades out to 0..64.
  std::vector<Vertice> vertices;
  vertice::GenerateQuadWithFalloff(vertices, {{16, 16}, {16, 48}, {48, 48}, {48, 16}}, 16.0f,
                                   {255, 255, 255, 255});
  DefaultVerticeRenderer node(nullptr, nullptr, nullptr, VerticeView(vertices), DrawLayer::Light);
  test::DrawNodeTest::Draw(node);
  EXPECT_COLOR_NEAR(Pixel(32, 32), glm::ivec4(255, 255, 255, 255), 1);
  // Along the middle of the left border alpha runs linearly, 1/16 per pixel.
  for (const int x : {0, 4, 8, 12}) {
    const int a = static_cast<int>(std::lround((x + 0.5f) / 16.0f * 255.0f));
    SCOPED_TRACE(testing::Message() << "x " << x);
    EXPECT_COLOR_NEAR(Pixel(x, 32), glm::ivec4(a, a, a, a), 2);
  }
}

// ---------------------------------------------------------------- bitmap text

// Glyphs: 'a' at (0, 0) 4 x 6 advance 5, 'b' at (4, 0) 4 x 6 advance 5,
// space advance 3; kerning a->b -1. The page is 16 x 16: a white, b green.
test::BmFontSpec TestFontSpec() {
  test::BmFontSpec spec;
  spec.lineHeight = 8;
  spec.chars = {{'a', 0, 0, 4, 6, 0, 0, 5}, {'b', 4, 0, 4, 6, 0, 0, 5}, {' ', 0, 0, 0, 0, 0, 0, 3}};
  spec.kerning = {{'a', 'b', -1}};
  return spec;
}

void WriteTestPage(const std::string& name) {
  std::vector<unsigned char> pixels(16 * 16 * 4, 0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      unsigned char* p = &pixels[(y * 16 + x) * 4];
      p[0] = x < 4 ? 255 : 0;
      p[1] = 255;
      p[2] = x < 4 ? 255 : 0;
      p[3] = 255;
    }
  }
  std::filesystem::create_directories("assets/common/fonts/bitmap");
  ASSERT_NE(
      stbi_write_png(("assets/common/fonts/bitmap/" + name).c_str(), 16, 16, 4, pixels.data(), 64),
      0);
}

BitmapFont CpuFont() {
  BitmapFont font;
  const std::string bytes = test::EncodeBmFont(TestFontSpec());
  BinaryFileReader reader(std::vector<unsigned char>(bytes.begin(), bytes.end()));
  font.ReadFontDescription(reader, "test.fnt");
  return font;
}

float MinX(const std::vector<Vertice>& v) {
  float x = 1e9f;
  for (const Vertice& p : v) x = std::min(x, p.position.x);
  return x;
}

TEST(BitmapFontTextTest, LaysLinesOutByAlignment) {
  BitmapFont font = CpuFont();
  BitmapFontText text(nullptr, &font, DrawLayer::HUD, {100, 40});
  EXPECT_EQ(text.name, "<bitmap_font_renderer>");
  struct Case {
    std::int32_t alignment;
    std::string text;
    std::size_t vertices;
    float minX;
  };
  // "ab" is 10 wide: left 0, right 90, centre 45; kerning pulls b one pixel left.
  const Case cases[] = {{0, "ab", 12, 0}, {1, "ab", 12, 90}, {2, "ab", 12, 45}, {0, "a?b", 12, 0}};
  for (const Case& c : cases) {
    text.alignment = c.alignment;
    text.text.clear();
    test::LogCapture log;
    text.SetText(c.text);
    ASSERT_EQ(text.vertices.size(), c.vertices) << c.text;
    EXPECT_EQ(MinX(text.vertices), c.minX);
    // b's quad starts at pen 5 plus kerning -1, also across a missing byte
    EXPECT_EQ(text.vertices[6].position.x, c.minX + 4);
    // first line: pen y = 40 - 8, quad from y 32 up by 6
    EXPECT_EQ(text.vertices[0].position.y, 32);
    EXPECT_EQ(text.vertices[1].position.y, 38);
  }
  // UVs: v from the bottom of the 16 x 16 page
  EXPECT_EQ(text.vertices[0].uv, glm::vec2(0, 1.0f - 6.0f / 16));
  EXPECT_EQ(text.vertices[4].uv, glm::vec2(4.0f / 16, 1.0f));

  text.alignment = 2;
  text.size = {100, 40};
  text.text.clear();
  text.SetText(std::string(8, 'a'));  // 40 wide, centred at 30
  EXPECT_EQ(MinX(text.vertices), 30);

  text.SetText("");
  EXPECT_TRUE(text.vertices.empty());
  test::RecordingRenderInterface list;
  text.Render(&list, {});
  EXPECT_TRUE(list.commands.empty());

  // Glyphs, but no page image to draw them with: nothing is drawn, neither
  // without the page's texture nor without any page at all.
  text.SetText("ab");
  ASSERT_FALSE(text.vertices.empty());
  text.Render(&list, {});
  EXPECT_TRUE(list.commands.empty());
  font.pages.clear();
  text.Render(&list, {});
  EXPECT_TRUE(list.commands.empty());
}

TEST(BitmapFontTextTest, WrapsAtAnyGlyphAndMeasuresTheSame) {
  BitmapFont font = CpuFont();
  BitmapFontText text(nullptr, &font, DrawLayer::HUD, {12, 40});
  text.alignment = BitmapFontText::kWrap;
  text.SetText("aaa");  // two fit in 12, the third wraps
  ASSERT_EQ(text.vertices.size(), 18u);
  EXPECT_EQ(text.vertices[12].position.x, 0);
  EXPECT_EQ(text.vertices[12].position.y, text.vertices[0].position.y + 8);
  EXPECT_EQ(font.MeasureText("aaa", 12, 3), glm::vec2(10, 16));
}

TEST_F(NodeDrawTest, BitmapTextDrawsItsPageGlyphs) {
  WriteTestPage("test.png");
  const std::filesystem::path fnt = workdir->Path() / "assets/common/fonts/bitmap/test.fnt";
  test::WriteBmFont(fnt, TestFontSpec());
  BitmapFont& font = BitmapFontCache::Instance().Get(fnt.wstring());
  EXPECT_EQ(&font, &BitmapFontCache::Instance().Get(fnt.wstring()));
  ASSERT_EQ(font.pages.size(), 1u);
  ASSERT_NE(font.pages[0].texture, nullptr);
  EXPECT_EQ(font.pages[0].texture->size, glm::ivec2(16, 16));

  BaseNode root("root");
  Transform transform;
  transform.SetPosition({10, 10});
  auto* text = root.AddChild<BitmapFontText>(&transform, &font, DrawLayer::HUD, glm::vec2(40, 20));
  text->SetText("ab");
  Draw(root);
  // pen y = 20 - 8 = 12: a covers x 10..14, y 22..28; b (green) x 14..18
  EXPECT_COLOR_NEAR(Pixel(11, 25), glm::ivec4(255, 255, 255, 255), 1);
  EXPECT_COLOR_NEAR(Pixel(16, 25), glm::ivec4(0, 255, 0, 255), 1);
  EXPECT_COLOR_NEAR(Pixel(11, 30), glm::ivec4(0, 0, 0, 0), 0);
}

TEST_F(NodeDrawTest, BitmapFontCacheStoresOnlyFontsThatLoaded) {
  const std::filesystem::path fnt = workdir->Path() / "assets/common/fonts/bitmap/two.fnt";
  test::BmFontSpec spec = TestFontSpec();
  spec.pages = {"p0.png", "p1.png"};
  test::WriteBmFont(fnt, spec);
  WriteTestPage("p0.png");
  EXPECT_THROW(BitmapFontCache::Instance().Get(fnt.wstring()), RuntimeError) << "p1.png is missing";
  WriteTestPage("p1.png");
  test::LogCapture log;
  BitmapFont& font = BitmapFontCache::Instance().Get(fnt.wstring());
  EXPECT_TRUE(log.Contains("font contains more than one page"));
  ASSERT_EQ(font.pages.size(), 2u);
  EXPECT_NE(font.pages[0].texture, nullptr);
  EXPECT_NE(font.pages[1].texture, nullptr);
}

// ---------------------------------------------------------------- FreeType text

std::filesystem::path FontFile() {
  return test::SourceDir() / "assets/common/fonts/vector/cubicfive10.ttf";
}

FreetypeText Text(const std::string& s, std::uint32_t size = 20) {
  return FreetypeText{RenderText(s, size, FreetypeRenderMode::Normal), {0, 0}, {1, 1, 1, 1}, {}};
}

TEST_F(NodeDrawTest, FreetypeTextLinesAndIds) {
  FreetypeFont font(FontFile());
  FreetypeFontRenderer node(DrawLayer::HUD, &font,
                            RenderText("0123456789", 20, FreetypeRenderMode::Normal));
  EXPECT_EQ(node.name, "<freetype_font_renderer>");
  EXPECT_EQ(font.GetRasterizer().CachedGlyphs(), 10u);

  FreetypeText two = Text("A\n\nB");
  node.BuildTextVertices(two);
  ASSERT_EQ(two.vertices.size(), 12u);
  const FontGlyph& a =
      font.GetRasterizer().GetGlyph('A', 20, FreetypeRenderMode::Normal, FreetypeOutlineMode::None);
  // The first glyph of every line starts at x = 0, its bordered quad at x = 1.
  EXPECT_EQ(two.vertices[0].position.x, 1);
  EXPECT_EQ(two.vertices[6].position.x, 1);
  // The first glyph's bottom is the text's bottom; B sits a line height lower.
  EXPECT_EQ(two.vertices[0].position.y, 1);
  EXPECT_LT(two.vertices[6].position.y, two.vertices[0].position.y - a.lineHeight + 10);

  FreetypeText leading = Text("\r\nA");
  node.BuildTextVertices(leading);
  ASSERT_EQ(leading.vertices.size(), 6u);
  EXPECT_EQ(leading.vertices[0].position, two.vertices[0].position);

  EXPECT_EQ(node.AddText(Text("1")), 0u);
  EXPECT_EQ(node.AddText(Text("2")), 1u);
  node.texts.erase(0);
  EXPECT_EQ(node.AddText(Text("3")), 2u);

  // Texts without glyphs draw nothing; each fails the view's check, which
  // is reported the first time it is drawn and not again while it stays.
  const std::uint64_t empty = node.AddText(Text(""));
  const std::uint64_t breaks = node.AddText(Text("\n\r\n"));
  test::LogCapture log;
  test::RecordingRenderInterface list;
  RenderData data;
  data.color = {1, 0.5f, 1, 1};
  data.alpha = 0.5f;
  node.texts.at(1).color = {1, 1, 0.5f, 0.5f};
  node.texts.at(1).position = {7, 9};
  node.Render(&list, data);
  EXPECT_EQ(list.commands.size(), 2u);
  const auto failedCheck = [&log] {
    std::size_t count = 0;
    for (const std::string& message : log.MessagesAtLevel(logging::kError)) {
      count += message.find("range must move forward") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(log.Records().size(), count) << "nothing else is said";
    return count;
  };
  EXPECT_EQ(failedCheck(), 2u);
  for (int frame = 0; frame < 3; ++frame) {
    test::RecordingRenderInterface again;
    node.Render(&again, data);
    EXPECT_EQ(again.commands.size(), 2u);
  }
  EXPECT_EQ(failedCheck(), 2u);
  // Given a glyph, the text draws; emptied again, it is reported again.
  node.texts.at(empty).renderText = RenderText("1", 20, FreetypeRenderMode::Normal);
  node.BuildTextVertices(node.texts.at(empty));
  test::RecordingRenderInterface withGlyph;
  node.Render(&withGlyph, data);
  EXPECT_EQ(withGlyph.commands.size(), 3u);
  node.texts.at(empty).renderText = RenderText("", 20, FreetypeRenderMode::Normal);
  node.BuildTextVertices(node.texts.at(empty));
  node.texts.erase(breaks);
  test::RecordingRenderInterface emptied;
  node.Render(&emptied, data);
  EXPECT_EQ(emptied.commands.size(), 2u);
  EXPECT_EQ(failedCheck(), 3u);
  for (const RenderCommand& c : list.commands) {
    EXPECT_EQ(c.texture, font.GetAtlas().GetTexture());
    EXPECT_EQ(c.sampler, GetSampler(GL_LINEAR));
    if (c.model[3] == glm::vec4(7, 9, 0, 1)) {
      EXPECT_EQ(c.colorMultiply, glm::vec4(1, 0.5f, 0.5f, 0.25f));
    }
  }
}

TEST_F(NodeDrawTest, EveryFreetypeLineStepsByItsOwnFirstGlyph) {
  FreetypeFont font(FontFile());
  FreetypeFontRenderer node(DrawLayer::HUD, &font, RenderText("g", 20, FreetypeRenderMode::Normal));
  const FontGlyph& g =
      font.GetRasterizer().GetGlyph('g', 20, FreetypeRenderMode::Normal, FreetypeOutlineMode::None);
  const int step = g.height - g.top;
  ASSERT_GT(step, 0) << "the test needs a glyph that reaches below the baseline";
  FreetypeText text = Text("g\ng\ng");
  node.BuildTextVertices(text);
  ASSERT_EQ(text.vertices.size(), 18u);
  // Each line's first glyph raises the pen by its part below the baseline,
  // then the line's height lowers it; the quad's border adds one.
  for (int line = 0; line < 3; ++line) {
    EXPECT_EQ(text.vertices[static_cast<std::size_t>(line) * 6].position.y,
              static_cast<float>(line * (step - g.lineHeight) + 1))
        << "line " << line;
  }
}

TEST_F(NodeDrawTest, FreetypeTextPixelsLandWhereTheLayoutSays) {
  FreetypeFont font(FontFile());
  BaseNode root("root");
  auto* node = root.AddChild<FreetypeFontRenderer>(DrawLayer::HUD, &font,
                                                   RenderText("I", 40, FreetypeRenderMode::Normal));
  FreetypeText text = Text("I", 40);
  text.position = {20, 10};
  node->AddText(std::move(text));
  const FontGlyph& g =
      font.GetRasterizer().GetGlyph('I', 40, FreetypeRenderMode::Normal, FreetypeOutlineMode::None);
  // The glyph image's middle column and row (rows top first).
  const int column = g.width / 2, row = g.height / 2;
  ASSERT_EQ(g.image.data[row * g.width + column] & 0xFFu, 255u) << "an opaque stem pixel";
  Draw(root);
  // The quad maps the bordered cell: image pixel (c, r) lies at x + 2 + c and
  // y + h + 1 - r from the text's origin; the first glyph's origin is (-left, h - top).
  const FreetypeText& laid = node->texts.at(0);
  const float x = laid.vertices[0].position.x - 1, y = laid.vertices[0].position.y - 1;
  const int sx = 20 + static_cast<int>(x) + 2 + column;
  const int sy = 10 + static_cast<int>(y) + g.height + 1 - row;
  EXPECT_COLOR_NEAR(Pixel(sx, sy), glm::ivec4(255, 255, 255, 255), 2);
  EXPECT_COLOR_NEAR(Pixel(sx + g.width + 4, sy), glm::ivec4(0, 0, 0, 0), 0);
}

// ---------------------------------------------------------------- interface image

// Only its size is read by the node.
class FakeGui : public CefGuiInterface {
 public:
  explicit FakeGui(glm::ivec2 size) : size_(size) {}
  CefGuiTranslatorInterface& GetCefGui() override { std::abort(); }
  void ExecuteJavaScript(const std::string&) override {}
  void Resize(unsigned, unsigned) override {}
  void Reload(bool) override {}
  bool Load(const std::string&, std::function<void()>) override { return true; }
  bool IsLoading() const override { return false; }
  void SetPaintListener(GuiTextureUpdateHandler*) override {}
  glm::ivec2 GetSize() const override { return size_; }
  void SetShowUpdateRects(bool) override {}
  bool GetShowUpdateRects() const override { return false; }
  void HandleSystemEvent(SystemEvent&) override {}

 private:
  glm::ivec2 size_;
};

TEST_F(NodeDrawTest, InterfaceImageFillsTheScreenTopRowFirst) {
  FakeGui gui({4, 4});
  BaseNode root("root");
  auto* node = root.AddChild<CefGuiDrawNode>(gui);
  EXPECT_EQ(node->name, "<cef_gui_node>");
  EXPECT_EQ(node->drawLayer, DrawLayer::GUI);
  EXPECT_EQ(node->uiTexture.size, glm::ivec2(4, 4));
  EXPECT_TRUE(node->GetWorldBounds().IsEmpty());
  // The interface writes its rows top first: red on top, blue below.
  std::vector<std::uint32_t> pixels(16, 0xFFFF0000u);
  for (int i = 0; i < 8; ++i) pixels[i] = 0xFF0000FFu;
  sgl::CopyRectToTexture(node->uiTexture, {0, 0}, {0, 0}, {4, 4}, {4, 4}, pixels.data(), GL_RGBA);
  Draw(root);
  EXPECT_COLOR_NEAR(Pixel(32, 60), glm::ivec4(255, 0, 0, 255), 1);
  EXPECT_COLOR_NEAR(Pixel(32, 4), glm::ivec4(0, 0, 255, 255), 1);
}

// Every frame the node adds a copy of its command: the full-screen quad over
// its texture in the GUI layer, whatever the texture holds and whatever the
// RenderData says.
TEST(InterfaceNode, AddsItsFullScreenQuadEveryFrame) {
  FakeGui gui({256, 128});
  CefGuiDrawNode node(gui);
  const struct {
    glm::vec2 position;
    glm::vec2 uv;
  } corners[6] = {{{-1, -1}, {0, 1}}, {{-1, 1}, {0, 0}}, {{1, -1}, {1, 1}},
                  {{-1, 1}, {0, 0}},  {{1, 1}, {1, 0}},  {{1, -1}, {1, 1}}};
  ASSERT_EQ(node.vertices.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(node.vertices[i].position, corners[i].position) << i;
    EXPECT_EQ(node.vertices[i].uv, corners[i].uv) << i;
    EXPECT_EQ(node.vertices[i].color.color, 0xFFFFFFFFu) << i;
  }
  RenderData faded;
  faded.color = {1.0f, 0.0f, 0.0f, 0.5f};
  faded.alpha = 0.25f;
  faded.overlayColor = {0.0f, 1.0f, 0.0f, 1.0f};
  test::RecordingRenderInterface list;
  for (int frame = 0; frame < 2; ++frame) {
    list.BeginFrame();
    node.Render(&list, frame == 0 ? RenderData{} : faded);
    ASSERT_EQ(list.commands.size(), 1u) << frame;
    const RenderCommand& c = list.commands[0];
    EXPECT_EQ(c.layer, DrawLayer::GUI);
    EXPECT_EQ(c.space, VerticeSpace::NDC);
    EXPECT_EQ(c.texture, &node.uiTexture);
    EXPECT_EQ(c.sampler, GetSampler(GL_NEAREST));
    EXPECT_EQ(c.vertexData.begin(), node.vertices.data());
    EXPECT_EQ(c.vertexData.size(), 6u);
    EXPECT_EQ(c.colorMultiply, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(c.colorOverlay, glm::vec4(0, 0, 0, 0));
    EXPECT_EQ(c.lightInfluence, 1.0f);
  }
}

// The whole texture is drawn as one quad of one draw call: a 256 x 128 page
// with content in its top left and bottom right corners, scaled 4 x 2 into
// the 64 x 64 target, shows each pixel's nearest texel, and its transparent
// rest leaves the background as it was.
TEST_F(NodeDrawTest, TheInterfaceIsOneQuadShowingThePageOverTheScene) {
  FakeGui gui({256, 128});
  BaseNode root("root");
  auto* node = root.AddChild<CefGuiDrawNode>(gui);
  // Opaque texels name their own column (green) and row (red).
  std::vector<std::uint32_t> image(256 * 128, 0u);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 256; ++x) {
      const bool content = (x < 64 && y < 64) || (x >= 192 && y >= 64);
      if (content) image[y * 256 + x] = 0xFF000000u | static_cast<std::uint32_t>(x << 8 | y);
    }
  }
  sgl::CopyRectToTexture(node->uiTexture, {0, 0}, {0, 0}, {256, 128}, {256, 128}, image.data(),
                         GL_RGBA);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  test::GlCallCounter calls;
  Draw(root);
  EXPECT_EQ(calls.Count("glDrawArrays"), 1);
  EXPECT_EQ(calls.DrawnVertices(), 6);
  const glm::ivec4 background(0, 0, 255, 255);
  int shown = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Target rows count from the bottom, the page's from the top.
      const int column = 4 * x + 2, row = 2 * (63 - y) + 1;
      const std::uint32_t texel = image[row * 256 + column];
      const glm::ivec4 expected = texel == 0u ? background : glm::ivec4(row, column, 0, 255);
      ASSERT_EQ(Pixel(x, y), expected) << x << ", " << y;
      if (texel != 0u) ++shown;
    }
  }
  EXPECT_EQ(shown, 2 * 16 * 32);
}

// A page clear everywhere (here: painted, then cleared as a new size clears
// it) still draws its quad, without an error, and leaves the scene behind it
// as it was.
TEST_F(NodeDrawTest, AClearInterfaceDrawsItsQuadAndLeavesTheSceneAsItWas) {
  FakeGui gui({256, 128});
  BaseNode root("root");
  auto* node = root.AddChild<CefGuiDrawNode>(gui);
  const std::vector<std::uint32_t> red(256 * 128, 0xFF0000FFu);
  sgl::CopyRectToTexture(node->uiTexture, {0, 0}, {0, 0}, {256, 128}, {256, 128}, red.data(),
                         GL_RGBA);
  sgl::ClearFramebuffer(node->uiFramebuffer, {0.0f, 0.0f, 0.0f, 0.0f});
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  test::LogCapture log;
  test::GlCallCounter calls;
  Draw(root);
  EXPECT_EQ(calls.Count("glDrawArrays"), 1);
  EXPECT_EQ(calls.DrawnVertices(), 6);
  EXPECT_TRUE(log.Records().empty());
  for (const glm::ivec2 at : {glm::ivec2(0, 0), glm::ivec2(32, 32), glm::ivec2(63, 63)}) {
    EXPECT_COLOR_NEAR(Pixel(at.x, at.y), glm::ivec4(0, 255, 0, 255), 0);
  }
}

// An interface that has no size yet gets its texture attached at once. The
// clear of that empty framebuffer is refused by the GL and changes nothing;
// the first real size (new storage, then a clear, as the game GUI component
// does it) makes a complete target that the quad shows.
TEST_F(NodeDrawTest, AnInterfaceWithoutSizeIsReadyOnceItGetsOne) {
  FakeGui gui({0, 0});
  BaseNode root("root");
  auto* node = root.AddChild<CefGuiDrawNode>(gui);
  EXPECT_EQ(node->size, glm::ivec2(0, 0));
  EXPECT_EQ(node->uiTexture.size, glm::ivec2(0, 0));
  EXPECT_EQ(node->uiFramebuffer.colorAttachment, &node->uiTexture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_FRAMEBUFFER_OPERATION));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(test::GlEnvironment::TakeErrors().size(), 1u);

  node->size = {4, 4};
  sgl::SetTextureImage(node->uiTexture, node->size, nullptr, GL_RGBA8);
  sgl::ClearFramebuffer(node->uiFramebuffer, {0.0f, 0.0f, 0.0f, 0.0f});
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  const std::uint32_t previous = frame.GetBoundFramebuffer();
  frame.BindFramebuffer(node->uiFramebuffer.Handle());
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  frame.BindFramebuffer(previous);
  std::vector<std::uint32_t> pixels(16, 0xFF00FF00u);
  sgl::CopyRectToTexture(node->uiTexture, {0, 0}, {0, 0}, {4, 4}, {4, 4}, pixels.data(), GL_RGBA);
  Draw(root);
  EXPECT_COLOR_NEAR(Pixel(32, 32), glm::ivec4(0, 255, 0, 255), 0);
}

}  // namespace
}  // namespace vantorq::rendering
