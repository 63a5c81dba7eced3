// The skeleton drawing node under Mesa.
#include <glad/gl.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "drawnodetest.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/opengl/sgl.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/spine/spineanimation.h"
#include "graphics/systems/spine/spineanimationrenderer.h"
#include "graphics/util/texturelookup.h"
#include "util/image/imageiofunctions.h"

namespace vantorq::rendering {
namespace {

std::string DataDir() { return (test::SourceDir() / "tests/graphics/systems/spine/data").string(); }

// Real textures under ids. Images go up bottom row first, so that texture row
// 0 is the picture's bottom row.
class Textures : public TextureLookup {
 public:
  // Returns the address of a map element. Loading more textures does not move it, so tests may
  // keep the pointer and compare it with the one in a batch or command. An unknown id throws, so a
  // loader that asks for another id than the test filled in fails at once.
  const glow::Texture* GetTexture(const std::string& id) const override {
    auto it = textures.find(id);
    if (it == textures.end()) ThrowInvalidResourceId(id);
    return &it->second;
  }
  void Load(const std::string& id, const std::string& file) {
    GenericImage<unsigned char> image = LoadImage(file);
    // Bytes per picture row, at four bytes per pixel, which the copy below relies on.
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<unsigned char> flipped(image.data.size());
    for (int y = 0; y < image.height; ++y) {
      // Row y lands in row height - 1 - y: in a picture 32 high, row 0 goes to row 31 and row 31
      // to row 0.
      std::copy_n(image.data.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                  flipped.begin() + static_cast<std::ptrdiff_t>((image.height - 1 - y) * row));
    }
    sgl::SetTextureImage(textures[id], {image.width, image.height}, flipped.data(), GL_RGBA8);
  }
  // The lowest byte of the value is red and the highest is alpha, so 0xFF0000FF is opaque red and
  // 0xFF00FF00 opaque green. Each texture is 8 x 8, matching the page size in the atlas texts
  // below.
  void Fill(const std::string& id, std::uint32_t rgba) {
    sgl::FillTexture(textures[id], {8, 8}, rgba);
  }
  std::map<std::string, glow::Texture> textures;
};

class SpineAnimationRendererTest : public test::DrawNodeTest {
 protected:
  // Writes both texts under fixed names and loads them from there. The pages an atlas names must
  // have been put into the textures before this call, because the lookup throws for an id it does
  // not hold.
  std::unique_ptr<SpineAnimationLoadData> LoadFromText(const std::string& atlasText,
                                                       const std::string& skeletonText) {
    workdir->WriteFile("s.atlas", atlasText);
    workdir->WriteFile("s.json", skeletonText);
    return LoadSpineAnimation("s.json", "s.atlas", textures);
  }
  // The two-bone skeleton of the data folder, with its page.
  std::unique_ptr<SpineAnimationLoadData> LoadTwoBones() {
    // The id is the full path of the picture, since that is what gets looked up for an atlas that
    // lies in a folder. An atlas loaded by its bare name uses the page name alone, as with a.png
    // below.
    textures.Load(DataDir() + "/twobones.png", DataDir() + "/twobones.png");
    return LoadSpineAnimation(DataDir() + "/twobones.json", DataDir() + "/twobones.atlas",
                              textures);
  }
  // A fixture member, so it outlives the skeleton data, instances and nodes that are local to a
  // test and point at its textures.
  Textures textures;
};

TEST_F(SpineAnimationRendererTest, DrawsRegionsWithTheirPageTexture) {
  auto data = LoadTwoBones();
  SpineAnimationInstanceData instance(*data);
  Transform transform({20, 20});
  SpineAnimationRenderer node(&transform, &instance, DrawLayer::Actor);
  EXPECT_EQ(node.name, "<spine_render_node>");
  // Two region slots with different blend modes; the bounding box is not drawn.
  ASSERT_EQ(node.batches.size(), 2u);
  // One quad per region slot, each drawn as two triangles: 2 x 6 = 12.
  EXPECT_EQ(node.vertices.size(), 12u);
  Draw(node);
  // The upper picture (red) lies along the turned arm: x 22..38, y 20..36.
  EXPECT_COLOR_NEAR(Pixel(30, 26), glm::ivec4(255, 0, 0, 255), 1);
  // These two points lie outside the arm and must keep the cleared colour; x = 40 is just two
  // pixels past its right edge at 38.
  EXPECT_COLOR_NEAR(Pixel(10, 10), glm::ivec4(0, 0, 0, 0), 0);
  EXPECT_COLOR_NEAR(Pixel(40, 26), glm::ivec4(0, 0, 0, 0), 0);
  // Bounds: the hitbox polygon (-5, 0)-(5, 30), moved with the transform.
  const AABB world = node.GetWorldBounds();
  // (-5, 0) and (5, 30) each plus (20, 20). The box ends at x = 25 although the arm is drawn up to
  // 38: bounds come from the hitbox and not from the drawn regions.
  EXPECT_EQ(world.min, glm::vec2(15, 20));
  EXPECT_EQ(world.max, glm::vec2(25, 50));
}

// A colour keyed beyond 1 or below 0 gives the nearest byte, not one that
// wrapped round.
TEST_F(SpineAnimationRendererTest, ColourProductsOutsideZeroToOneGiveTheNearestByte) {
  auto data = LoadTwoBones();
  SpineAnimationInstanceData instance(*data);
  Transform transform({20, 20});
  SpineAnimationRenderer node(&transform, &instance, DrawLayer::Actor);
  // Red would come to 2 x 255 = 510 and green to -255; kept in a byte without clamping they would
  // wrap to 254 and 1. The colour changes after the node was built, so the vertices have to be
  // made again before they are checked.
  instance.skeleton->color = {2.0f, -1.0f, 0.5f, 1.0f};
  node.UpdateVertices();
  // With no vertices the loop below would pass without checking anything.
  ASSERT_FALSE(node.vertices.empty());
  for (const Vertice& v : node.vertices) {
    EXPECT_EQ(v.color.rgba[0], 255);
    EXPECT_EQ(v.color.rgba[1], 0);
  }
}

TEST_F(SpineAnimationRendererTest, OneBatchPerRunOfTextureAndBlendMode) {
  textures.Fill("a.png", 0xFF0000FFu);
  textures.Fill("b.png", 0xFF00FF00u);
  // The slots are drawn in order. s1 and s2 differ just in colour, which is stored per vertex, so
  // they share a batch. s3 changes the texture, s4 changes it back and s5 changes the blend mode,
  // and each of these starts a new batch. s4 must not join s1 and s2 although the texture is the
  // same, or it would be drawn beneath s3.
  auto data = LoadFromText("page a.png 8 8\nregion ra 0 0 8 8\npage b.png 8 8\nregion rb 0 0 8 8\n",
                           R"({"bones": [{"name": "root"}],
    "slots": [{"name": "s1", "bone": "root", "attachment": "x", "color": "ffffff80"},
              {"name": "s2", "bone": "root", "attachment": "x"},
              {"name": "s3", "bone": "root", "attachment": "x"},
              {"name": "s4", "bone": "root", "attachment": "x"},
              {"name": "s5", "bone": "root", "attachment": "x", "blend": "additive"}],
    "attachments": {"s1": {"x": {"path": "ra", "color": "ff8000ff"}}, "s2": {"x": {"path": "ra"}},
                    "s3": {"x": {"path": "rb"}}, "s4": {"x": {"path": "ra"}},
                    "s5": {"x": {"path": "ra"}}}})");
  SpineAnimationInstanceData instance(*data);
  // Set before the node is built, because the constructor already fills the vertices with the
  // final colours.
  instance.skeleton->color = {0.5f, 1, 1, 1};
  Transform transform({32, 32});
  SpineAnimationRenderer node(&transform, &instance, DrawLayer::Actor);
  // Without bounding boxes the skeleton's bounds are the point at its root,
  // however much is drawn.
  EXPECT_EQ(node.GetLocalBounds().min, glm::vec2(0, 0));
  EXPECT_EQ(node.GetLocalBounds().max, glm::vec2(0, 0));
  const glow::Texture* a = textures.GetTexture("a.png");
  const glow::Texture* b = textures.GetTexture("b.png");
  struct Row {
    // Vertex indices, with end exclusive: the end of one batch is the begin of the next, and every
    // region adds six.
    std::size_t begin, end;
    const glow::Texture* texture;
    std::uint32_t source, destination;
  };
  const std::vector<Row> rows = {{0, 12, a, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                                 {12, 18, b, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                                 {18, 24, a, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                                 {24, 30, a, GL_SRC_ALPHA, GL_ONE}};
  // Both sizes are asserted, not just expected, since the loop indexes both lists by the row
  // number.
  ASSERT_EQ(node.batches.size(), rows.size());
  ASSERT_EQ(node.commands.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(node.batches[i].begin, rows[i].begin) << i;
    EXPECT_EQ(node.batches[i].end, rows[i].end) << i;
    EXPECT_EQ(node.commands[i].texture, rows[i].texture) << i;
    EXPECT_EQ(node.commands[i].sampler, GetSampler(GL_LINEAR)) << i;
    EXPECT_EQ(node.commands[i].vertexData.size(), rows[i].end - rows[i].begin) << i;
    EXPECT_EQ(node.commands[i].blend.sourceFactor, rows[i].source) << i;
    EXPECT_EQ(node.commands[i].blend.destinationFactor, rows[i].destination) << i;
    EXPECT_EQ(node.commands[i].layer, DrawLayer::Actor);
  }
  // slot × skeleton × attachment: (1, 1, 1, .5) × (.5, 1, 1, 1) × (1, .5, 0, 1), truncated.
  EXPECT_EQ(glm::ivec4(node.vertices[0].color.rgba[0], node.vertices[0].color.rgba[1],
                       node.vertices[0].color.rgba[2], node.vertices[0].color.rgba[3]),
            glm::ivec4(127, 128, 0, 128));
  // Corners 0, 1, 3, 1, 2, 3 of an 8 x 8 region around the root; v turned upside down.
  EXPECT_EQ(node.vertices[0].position, glm::vec2(-4, -4));
  // Corners run clockwise from the lower left: (-4, -4), (-4, 4), (4, 4), (4, -4). Vertex 2 is
  // therefore corner 3 and vertex 4 is corner 2. The positions do not contain the node's (32, 32);
  // that is applied later through the model matrix.
  EXPECT_EQ(node.vertices[1].position, glm::vec2(-4, 4));
  EXPECT_EQ(node.vertices[2].position, glm::vec2(4, -4));
  EXPECT_EQ(node.vertices[4].position, glm::vec2(4, 4));
  // The lower left corner gets v = 0, which fits textures uploaded with the bottom row first.
  EXPECT_EQ(node.vertices[0].uv, glm::vec2(0, 0));
  EXPECT_EQ(node.vertices[4].uv, glm::vec2(1, 1));

  // Compared as a difference, so draws made earlier do not count.
  const std::uint64_t before = renderer->GetDrawCallCount();
  Draw(node);
  EXPECT_EQ(renderer->GetDrawCallCount() - before, rows.size());
  EXPECT_EQ(Pixel(32, 32).a, 255);

  node.showBones = true;
  node.UpdateVertices();
  // The bones come as one extra command after the regions, without a texture. The skeleton has a
  // single bone, which accounts for the six vertices.
  ASSERT_EQ(node.commands.size(), rows.size() + 1);
  EXPECT_EQ(node.commands.back().texture, nullptr);
  EXPECT_EQ(node.commands.back().vertexData.size(), 6u);
}

// One region slot over grey (64) in each blend mode: the drawn colours are
// premultiplied, so each mode weighs them by alpha once, and a transparent
// texel leaves the target as it was.
struct BlendRow {
  const char* name;
  // Pasted into the slot's JSON as its blend value.
  const char* blend;
  std::uint32_t texture;  // bytes red, green, blue, alpha (premultiplied)
  // Eight hex digits, red first and alpha last: ffffff80 is white with alpha 128.
  const char* slotColor;
  // Red, green and blue out of 255; the alpha of the target is not compared.
  glm::ivec3 expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of its raw bytes.
void PrintTo(const BlendRow& row, std::ostream* out) { *out << row.name; }

class SpineBlendModes : public SpineAnimationRendererTest,
                        public ::testing::WithParamInterface<BlendRow> {};

TEST_P(SpineBlendModes, OverGrey) {
  const BlendRow& row = GetParam();
  textures.Fill("a.png", row.texture);
  auto data = LoadFromText("page a.png 8 8\nregion ra 0 0 8 8\n",
                           std::string(R"({"bones": [{"name": "root"}],
    "slots": [{"name": "s", "bone": "root", "attachment": "ra", "blend": ")") +
                               row.blend + R"(", "color": ")" + row.slotColor + R"("}],
    "attachments": {"s": {"ra": {}}}})");
  SpineAnimationInstanceData instance(*data);
  Transform transform({32, 32});
  SpineAnimationRenderer node(&transform, &instance, DrawLayer::Actor);
  // 0.25 x 255 = 63.75, stored as 64: the grey in the sums below. It has to be in place before
  // drawing, because each mode mixes with what the target already holds.
  glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw(node);
  const glm::ivec4 pixel = Pixel(32, 32);
  // Alpha is set to 0 on both sides to leave it out. The tolerance of 2 covers the rounding of the
  // colour, the blend and the clear value.
  EXPECT_COLOR_NEAR(glm::ivec4(pixel.r, pixel.g, pixel.b, 0), glm::ivec4(row.expected, 0), 2);
}

// NormalHalf is 64 x 127/255 + 128, about 160. ScreenHalf gives the same, since for premultiplied
// white the colour equals the alpha. MultiplyTransparent tells a plain product from one that takes
// alpha into account: the product with an empty texel would be 0, but the grey has to stay at 64.
INSTANTIATE_TEST_SUITE_P(
    Modes, SpineBlendModes,
    ::testing::Values(
        // 64 × (1 − a) + 255 × a, a = 128/255
        BlendRow{"NormalHalf", "normal", 0xFFFFFFFFu, "ffffff80", {160, 160, 160}},
        // 64 + 255 × a
        BlendRow{"AdditiveHalf", "additive", 0xFFFFFFFFu, "ffffff80", {192, 192, 192}},
        BlendRow{"AdditiveTransparent", "additive", 0x00000000u, "ffffffff", {64, 64, 64}},
        // red × grey
        BlendRow{"MultiplyOpaque", "multiply", 0xFF0000FFu, "ffffffff", {64, 0, 0}},
        BlendRow{"MultiplyTransparent", "multiply", 0x00000000u, "ffffffff", {64, 64, 64}},
        // 255 × a + 64 × (1 − 255 × a / 255)
        BlendRow{"ScreenHalf", "screen", 0xFFFFFFFFu, "ffffff80", {160, 160, 160}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpineAnimationRendererTest, RenderAppliesTheCombinedRenderState) {
  textures.Fill("a.png", 0xFFFFFFFFu);
  auto data = LoadFromText("page a.png 8 8\nregion ra 0 0 8 8\n",
                           R"({"bones": [{"name": "root"}],
    "slots": [{"name": "s", "bone": "root", "attachment": "ra"}],
    "attachments": {"s": {"ra": {}}}})");
  SpineAnimationInstanceData instance(*data);
  Transform transform({32, 32});
  SpineAnimationRenderer node(&transform, &instance, DrawLayer::Actor);
  RenderData renderData;
  renderData.color = {1, 0.5f, 1, 0.8f};
  renderData.alpha = 0.5f;
  renderData.overlayColor = {0, 0, 1, 0.25f};
  renderData.lightInfluence = 0.3f;
  Draw(node, renderData);
  ASSERT_EQ(recorded.commands.size(), 1u);
  const RenderCommand& command = recorded.commands[0];
  // The separate alpha is multiplied into the colour's alpha, 0.8 x 0.5 = 0.4, and leaves red,
  // green and blue alone.
  EXPECT_EQ(command.colorMultiply, glm::vec4(1, 0.5f, 1, 0.4f));
  // The overlay keeps its own strength of 0.25; the node's alpha does not scale it.
  EXPECT_EQ(command.colorOverlay, glm::vec4(0, 0, 1, 0.25f));
  EXPECT_FLOAT_EQ(command.lightInfluence, 0.3f);
  EXPECT_EQ(command.model, transform.GetWorldMatrix());
  EXPECT_GT(Pixel(32, 32).a, 0);
}

}  // namespace
}  // namespace vantorq::rendering
