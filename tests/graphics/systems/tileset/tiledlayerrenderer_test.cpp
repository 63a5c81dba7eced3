// The tile layer drawing node under Mesa.
#include <glad/gl.h>
#include <gtest/gtest.h>

#include "drawnodetest.h"
#include "fakecore.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/opengl/sgl.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/tileset/tiledlayerrenderer.h"
#include "graphics/util/texturelookup.h"

namespace vantorq::rendering {
namespace {

class OneTexture : public TextureLookup {
 public:
  // The id is the prefix tmx. followed by the tileset's name, here demo.
  const glow::Texture* GetTexture(const std::string& id) const override {
    if (id != "tmx.demo") ThrowInvalidResourceId(id);
    return &texture;
  }
  glow::Texture texture;
};

const glm::ivec4 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255},
    kWhite{255, 255, 255, 255}, kNone{0, 0, 0, 0};

class TiledLayerRendererTest : public test::DrawNodeTest {
 protected:
  // The base fixture is set up first, since the texture upload needs a current GL context.
  void SetUp() override {
    test::DrawNodeTest::SetUp();
    // Two 16 x 16 tiles: tile 1 red on the left half, blue on the right;
    // tile 2 green on the bottom half, white on the top. Uploaded bottom row first.
    std::vector<std::uint32_t> pixels(32 * 16);
    for (int y = 0; y < 16; ++y) {  // from the bottom
      for (int x = 0; x < 32; ++x) {
        std::uint32_t color;
        if (x < 16) {
          // The lowest byte is red, so 0xFFFF0000 is opaque blue. The halves differ in both tiles
          // so that a flip shows: tile 1 reveals a horizontal one, tile 2 a vertical one.
          color = x < 8 ? 0xFF0000FFu : 0xFFFF0000u;
        } else {
          color = y < 8 ? 0xFF00FF00u : 0xFFFFFFFFu;
        }
        pixels[static_cast<std::size_t>(y * 32 + x)] = color;
      }
    }
    sgl::SetTextureImage(textures.texture, {32, 16}, pixels.data(), GL_RGBA8);
    // The store refuses a tileset whose image does not exist, so the file has to be there; the
    // pixels come from the texture above.
    workdir->WriteFile("maps/demo.png", "stand-in: only its path matters here");
    // The map itself is not written. Its path serves to resolve demo.png against the maps folder.
    map.path = (workdir->Path() / "maps/level.tmx").string();
    map.tileWidth = 16;
    map.tileHeight = 16;
    map.tilesets = {TMXTileset{.tileWidth = 16,
                               .tileHeight = 16,
                               .firstGid = 1,
                               .name = "demo",
                               .imageWidth = 32,
                               .imageHeight = 16,
                               .imageSource = "demo.png"}};
    // The store refers to the textures, which are declared before it and so are destroyed after
    // it. The tilesets must be added before a layer is built from the map.
    store = std::make_unique<TilesetStore>(textures);
    store->AddTilesets({&map});
    // The core's camera sees what the fixture's camera draws: (0, 0)-(64, 64).
    core = std::make_unique<test::FakeCore>(glm::ivec2(64, 64));
  }

  OneTexture textures;
  TMXMap map;
  std::unique_ptr<TilesetStore> store;
  std::unique_ptr<test::FakeCore> core;
};

TEST_F(TiledLayerRendererTest, DrawsTheVisibleTilesWithTheirFlips) {
  const std::uint32_t H = kTMXFlipHorizontal, V = kTMXFlipVertical;
  // Cells are listed from the top row down, while y grows upwards on the target: the first row is
  // drawn at y 48 to 63 and the last at 0 to 15. Flip flags are extra bits above the tile id.
  TMXTileLayer layer{"front",
                     4,
                     4,
                     {1, 1 | H, 2, 2 | V,  // top row
                      0, 0, 0, 0,          //
                      0, 0, 0, 0,          //
                      1, 0, 0, 2}};
  TileLayerData data = store->BuildTileLayer(map, layer);
  // The value fits into the 29 index bits, so no flip flag is set and just the index is out of
  // range. It is put in after the build, because the store would refuse such an id itself.
  data.tiles[15] = 0x1FFFFFF0;  // corrupt map data past the store's tiles
  Transform transform;
  // The capture has to exist before the node, whose constructor builds the first batches and
  // reports the bad cell.
  test::LogCapture log;
  TiledLayerRenderer node(core.get(), &transform, store.get(), data, DrawLayer::Actor);
  EXPECT_EQ(node.name, "<tiled_layer>");
  EXPECT_TRUE(log.Contains("[tiles] tile entry beyond the tileset store"));
  EXPECT_EQ(node.GetLocalBounds().max, glm::vec2(64, 64));
  RenderData tinted;
  // A black tint would turn every probe below black if it reached the command.
  tinted.color = {0, 0, 0, 1};  // not applied
  Draw(node, tinted);
  ASSERT_EQ(recorded.commands.size(), 1u);
  EXPECT_EQ(recorded.commands[0].sampler, GetSampler(GL_NEAREST));
  EXPECT_EQ(recorded.commands[0].texture, &textures.texture);
  EXPECT_EQ(recorded.commands[0].colorMultiply, glm::vec4(1, 1, 1, 1));
  // Four tiles in the top row and one at the lower left; the corrupt cell adds none.
  EXPECT_EQ(recorded.commands[0].vertexData.size(), 5u * 6u);
  struct Probe {
    int x, y;
    glm::ivec4 color;
  };
  // Two probes per tile of the top row, one in each half. The point (56, 8) lies in the corrupt
  // cell and (20, 30) in an empty one, so both keep the cleared colour.
  for (const Probe& p : {Probe{4, 56, kRed}, Probe{12, 56, kBlue},      // plain
                         Probe{20, 56, kBlue}, Probe{28, 56, kRed},     // mirrored left to right
                         Probe{40, 52, kGreen}, Probe{40, 60, kWhite},  // plain
                         Probe{56, 52, kWhite}, Probe{56, 60, kGreen},  // upside down
                         Probe{4, 8, kRed}, Probe{56, 8, kNone}, Probe{20, 30, kNone}}) {
    SCOPED_TRACE(testing::Message() << "pixel " << p.x << ", " << p.y);
    EXPECT_COLOR_NEAR(Pixel(p.x, p.y), p.color, 0);
  }
}

TEST_F(TiledLayerRendererTest, FollowsTheCameraAndKeepsItsBatches) {
  TMXTileLayer layer{"front", 8, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
  Transform transform;
  TiledLayerRenderer node(core.get(), &transform, store.get(), store->BuildTileLayer(map, layer),
                          DrawLayer::Actor);
  // 64 px of view plus the padding tile: columns 0..4.
  EXPECT_EQ(node.batches.at(&textures.texture).size(), 5u * 6u);
  // The view now spans x 40 to 104. 40 / 16 = 2.5 gives first column 2, and (104 + 16) / 16 = 7.5
  // gives 7 as the exclusive end, again five columns.
  core->GetCamera().GetView().SetPosition({40, 0});  // columns 2..6
  node.UpdateVisibleTiles({0, 0});
  EXPECT_EQ(node.batches.at(&textures.texture).size(), 5u * 6u);
  node.UpdateVisibleTiles({-1000, 0});  // far to the left
  // The texture keeps its entry with an empty vertex list, and rendering must skip that list
  // instead of recording an empty command.
  EXPECT_EQ(node.batches.size(), 1u);
  EXPECT_TRUE(node.batches.at(&textures.texture).empty());
  recorded.BeginFrame();
  node.Render(&recorded, {});
  EXPECT_TRUE(recorded.commands.empty());
}

// Cells that do not fill the layer's size draw nothing and are reported
// once, instead of being read past their end.
TEST_F(TiledLayerRendererTest, CellsThatDoNotFillTheLayerDrawNothing) {
  TMXTileLayer layer{"front", 4, 1, {1, 1, 1, 1}};
  TileLayerData data = store->BuildTileLayer(map, layer);
  // Cut down after the build, because BuildTileLayer throws when the cell count does not match the
  // size.
  data.tiles.resize(2);
  Transform transform;
  test::LogCapture log;
  TiledLayerRenderer node(core.get(), &transform, store.get(), data, DrawLayer::Actor);
  // The constructor has already reported the mismatch; this second pass must not report it again.
  node.UpdateVisibleTiles({0, 0});
  EXPECT_EQ(log.Count("[tiles] layer cells do not match its size [cells: '2', columns: '4', "
                      "rows: '1']"),
            1u);
  for (const auto& [texture, vertices] : node.batches) EXPECT_TRUE(vertices.empty());
  recorded.BeginFrame();
  node.Render(&recorded, {});
  EXPECT_TRUE(recorded.commands.empty());
}

}  // namespace
}  // namespace vantorq::rendering
