// A shipped map drawn as the game draws tile layers: its tileset image as a
// texture, the tileset store, one tile layer node per layer, bottom first,
// into a target a quarter of the map's size. With VANTORQ_TEST_PICTURES set to
// a folder, the picture is also written there as <map>.png.

#include <glad/gl.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drawnodetest.h"
#include "fakecore.h"
#include "graphics/opengl/sgl.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/systems/tileset/tiledlayerrenderer.h"
#include "graphics/systems/tileset/tilesetstore.h"
#include "graphics/util/texturelookup.h"
#include "util/image/imageiofunctions.h"
#include "util/tmxloader/tmxparser.h"

namespace vantorq {
namespace {

static auto* const glEnvironment = ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

constexpr int kScale = 4;

class LevelTexture : public rendering::TextureLookup {
 public:
  const glow::Texture* GetTexture(const std::string& id) const override {
    if (id != "tmx.levels") rendering::ThrowInvalidResourceId(id);
    return &texture;
  }
  glow::Texture texture;
};

class ShippedMapDrawing : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    dir = std::make_unique<test::TempWorkdir>();
    for (const char* shipped : {"assets/common/shader/default.glsl", "assets/maps",
                                "assets/textures/tilesets/levels.png"}) {
      dir->CopyFromSource(shipped);
    }
    // Texture rows run from the image's bottom up.
    GenericImage<unsigned char> image = LoadImage("assets/textures/tilesets/levels.png");
    std::vector<unsigned char> rows(image.data.size());
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
      std::copy_n(&image.data[static_cast<std::size_t>(y) * stride], stride,
                  &rows[static_cast<std::size_t>(image.height - 1 - y) * stride]);
    }
    sgl::SetTextureImage(textures.texture, {image.width, image.height}, rows.data(), GL_RGBA8);
  }

  void TearDown() override {
    renderer.reset();
    target.reset();
    dir.reset();
    test::GlTest::TearDown();
  }

  // Every tile layer of the map, bottom first.
  void Draw(const std::string& name) {
    map = TMXParser("assets/maps/" + name + ".tmx");
    const glm::vec2 size(map.width * map.tileWidth, map.height * map.tileHeight);
    TilesetStore store(textures);
    store.AddTilesets({&map});
    test::FakeCore core{glm::ivec2(size)};  // its camera sees the whole map
    rendering::Camera camera(
        std::make_unique<rendering::DefaultCameraView>(glm::vec2(0, 0), size, 1.0f));
    target = std::make_unique<test::ReadbackTarget>(glm::ivec2(size) / kScale);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer = std::make_unique<rendering::BufferedVerticeRenderer>(&camera);
    rendering::Transform transform;
    for (const TMXTileLayer& layer : map.tileLayers) {
      rendering::TiledLayerRenderer node(
          &core, &transform, &store, store.BuildTileLayer(map, layer), rendering::DrawLayer::Actor);
      test::RecordingRenderInterface recorded;
      node.Render(&recorded, {});
      renderer->BeginFrame();
      for (const auto& command : recorded.commands) renderer->AddCommand(command);
      renderer->Render();
      renderer->EndFrame();
    }
    if (const char* folder = std::getenv("VANTORQ_TEST_PICTURES")) Save(folder, name);
  }

  // The colour at a world position (pixels, y up).
  glm::ivec4 At(float x, float y) const {
    return target->Pixel(static_cast<int>(x) / kScale, static_cast<int>(y) / kScale);
  }

  void Save(const std::string& folder, const std::string& name) const {
    const glm::ivec2 size = target->Size();
    std::vector<unsigned char> pixels;
    for (int y = size.y - 1; y >= 0; --y) {
      for (int x = 0; x < size.x; ++x) {
        const glm::ivec4 p = target->Pixel(x, y);
        for (int c = 0; c < 4; ++c) pixels.push_back(static_cast<unsigned char>(p[c]));
      }
    }
    stbi_write_png((folder + "/" + name + ".png").c_str(), size.x, size.y, 4, pixels.data(),
                   size.x * 4);
  }

  std::unique_ptr<test::TempWorkdir> dir;
  LevelTexture textures;
  TMXMap map;
  std::unique_ptr<test::ReadbackTarget> target;
  std::unique_ptr<rendering::BufferedVerticeRenderer> renderer;
};

TEST_F(ShippedMapDrawing, TheStartShowsEarthUnderGrassUnderSkyAndItsSlope) {
  Draw("start");
  const glm::ivec4 earth = At(100, 100), grass = At(100, 252), sky = At(100, 900);
  EXPECT_EQ(earth.a, 255);
  EXPECT_GT(earth.r, earth.b + 30);  // brown
  EXPECT_EQ(grass.a, 255);
  EXPECT_GT(grass.g, grass.r + 40);  // green
  EXPECT_EQ(sky.a, 0);               // left for the background
  // The slope at columns 6 to 8 rises to the right: its lower right half is drawn.
  EXPECT_EQ(At(6 * 64 + 56, 4 * 64 + 8).a, 255);
  EXPECT_EQ(At(6 * 64 + 8, 4 * 64 + 56).a, 0);
}

TEST_F(ShippedMapDrawing, TheMenuHillFallsToTheRightOnAMirroredSlope) {
  Draw("menu");
  // Columns 12 to 14 fall to the right: the lower left half is drawn.
  EXPECT_EQ(At(14 * 64 + 8, 4 * 64 + 8).a, 255);
  EXPECT_EQ(At(14 * 64 + 56, 4 * 64 + 56).a, 0);
}

}  // namespace
}  // namespace vantorq
