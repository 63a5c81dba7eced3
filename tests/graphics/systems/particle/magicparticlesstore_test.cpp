/*
 * Checks how a store turns a particle file into named emitters, hands out renderers that work on
 * copies of them, and packs their images into atlas pages. The cases write small effect files and
 * images to a temporary folder, build a store over them, in many cases call RebuildAtlas, and then
 * look at names, log lines or texture pixels. The particle engine and the list of atlas pages are
 * global and shared between stores, so what one store does can show in another. A case that needs
 * a certain page side sets the texture limit before the atlas is built.
 */
#include "graphics/systems/particle/magicparticlesstore.h"

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "engine/particletestfiles.h"
#include "gltestenvironment.h"
#include "graphics/opengl/sgl.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

class MagicParticlesStoreTest : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    // The engine is one global object, so each test sets the fixed seed itself instead of carrying
    // on from the state an earlier test left.
    particles::ParticleEngine::Global().SetDeterministic(5);
    particles::test::WritePng(work.Path() / "p.png", 2, 2);
  }
  void TearDown() override {
    // Drops the limit that the atlas cases put under key 0; left in place, it would shrink the
    // pages of whatever test runs next.
    sgl::GLLimits.erase(0);
    test::GlTest::TearDown();
  }
  // Returns the full path, so that a store can be constructed from freshly written text in one
  // expression.
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    work.WriteFile(name, text);
    return work.Path() / name;
  }

  vantorq::test::TempWorkdir work;
  Transform transform;
};

// Mixes top-level emitters, folders three deep, an animated folder, and an emitter whose image
// does not exist.
constexpr const char* kNested =
    "emitter fire\n image p.png\nend\n"
    "folder smoke\n"
    "  emitter puff\n   image p.png\n  end\n"
    "  folder inner\n"
    "    emitter wisp\n     image p.png\n    end\n"
    "    folder deepest\n"
    "      emitter speck\n       image p.png\n      end\n"
    "    end\n"
    "  end\n"
    "  folder flash animated\n"
    "    emitter core\n     image p.png\n    end\n"
    "  end\n"
    "end\n"
    "emitter broken\n image missing.png\nend\n";

TEST_F(MagicParticlesStoreTest, NamesCarryTheirWholeFolderPath) {
  vantorq::test::LogCapture log;
  MagicParticlesStore store(Write("a.ptc", kNested));
  std::vector<std::string> names;
  for (const auto& [name, handle] : store.Emitters()) names.push_back(name);
  // The order is by name, not by place in the file: flash comes before puff, though puff is
  // written first. The animated folder counts as one emitter, so its child core has no entry of
  // its own.
  EXPECT_EQ(names,
            (std::vector<std::string>{"//fire", "//smoke/flash", "//smoke/inner/deepest/speck",
                                      "//smoke/inner/wisp", "//smoke/puff"}));
  EXPECT_EQ(log.Count("unable to load emitter '//broken'"), 1u);

  struct Case {
    const char* name;
    bool found;
  };
  // A lookup takes the whole path without the leading slashes. A path that starts at an inner
  // folder fails, as does a bare folder, and so does an emitter that was left out while loading.
  for (const Case& c : {Case{"fire", true}, Case{"//fire", false},
                        Case{"smoke/inner/deepest/speck", true}, Case{"inner/deepest/speck", false},
                        Case{"smoke/flash", true}, Case{"broken", false}, Case{"smoke/", false}}) {
    {
      auto renderer = store.CreateEmitterRenderer(c.name, {}, &transform, DrawLayer::Actor);
      EXPECT_EQ(renderer != nullptr, c.found) << c.name;
      if (renderer) {
        EXPECT_EQ(renderer->emitterName, c.name);
        EXPECT_EQ(store.RendererCount(), 1u);
        // The renderer drives a copy under its own handle; the store's loaded emitter is left as
        // the pattern for further copies.
        EXPECT_NE(renderer->emitter, store.Emitters().at(std::string("//") + c.name));
      }
    }
    EXPECT_EQ(store.RendererCount(), 0u);  // released when the renderer went
  }
}

// A failed load throws from the constructor with the exact message and takes back whatever it had
// already put into the engine.
TEST_F(MagicParticlesStoreTest, LoadFailures) {
  struct Case {
    const char* file;
    const char* text;
    std::string message;
  };
  const std::string root = work.Path().string();
  for (const Case& c :
       {Case{"dup.ptc",
             "folder f\n emitter a\n  image p.png\n end\n emitter a\n  image p.png\n end\nend\n",
             "emittername duplicated, ignoring emitter [emitter name: '//f/a']"},
        Case{"dupfolder.ptc",
             "emitter a\n image p.png\nend\nfolder a animated\n emitter b\n  image p.png\n "
             "end\nend\n",
             "emittername duplicated, ignoring emitter [emitter name: '//a']"},
        Case{"bad.ptc", "emitter a\n wobble 1\nend\n",
             "unable to read particle file [path: '" + root +
                 "/bad.ptc', line: 2, reason: 'unknown key \"wobble\"']"}}) {
    // Compared with a count taken beforehand rather than with zero, because the global engine may
    // hold emitters from elsewhere.
    const std::size_t before = particles::ParticleEngine::Global().EmitterCount();
    try {
      MagicParticlesStore store(Write(c.file, c.text));
      ADD_FAILURE() << c.file << " loaded";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(particles::ParticleEngine::Global().EmitterCount(), before) << "nothing stays loaded";
  }
  try {
    MagicParticlesStore store(work.Path() / "absent.ptc");
    ADD_FAILURE();
  } catch (const RuntimeError& error) {
    EXPECT_EQ(std::string(error.what()), "unable to load file [path: '" + root + "/absent.ptc']");
  }
}

// The store going first warns and lets the renderer unload its own copy
// later, instead of calling back into freed memory.
TEST_F(MagicParticlesStoreTest, StoreDestroyedBeforeItsRenderer) {
  auto store =
      std::make_unique<MagicParticlesStore>(Write("a.ptc", "emitter fire\n image p.png\nend\n"));
  store->RebuildAtlas(false);
  MagicParticlesEmitterCreationData data;
  data.loop = MagicParticlesEmitterLoopMode::Loop;
  auto renderer = store->CreateEmitterRenderer("fire", data, &transform, DrawLayer::Actor);
  // Copied out as a value, because the handle is still checked after the renderer has been
  // destroyed.
  const particles::EmitterHandle copy = renderer->emitter;
  {
    vantorq::test::LogCapture log;
    store.reset();
    EXPECT_EQ(
        log.Count(
            "leaking memory, not all emitters are returned to store and can't be unloaded. [type: "
            "'fire', handle: " +
            std::to_string(copy) + "]"),
        1u);
  }
  // The store clears this pointer as it goes, which is how the renderer knows that there is nobody
  // to return its copy to.
  EXPECT_EQ(renderer->store, nullptr);
  renderer->Update(0.1f);
  std::vector<RenderCommand> commands;
  RenderCommandGatherVisitor gather(&commands);
  renderer->Render(&gather, RenderData{});
  EXPECT_TRUE(commands.empty());  // no store, no atlas texture: nothing drawn
  // The copy outlives the store that made it; the renderer's destructor is what unloads it, as the
  // check after the reset shows.
  EXPECT_TRUE(particles::ParticleEngine::Global().IsEmitter(copy));
  renderer.reset();
  EXPECT_FALSE(particles::ParticleEngine::Global().IsEmitter(copy));
}

// A texture size limit and the page side expected from it, the smaller of the limit and 2048:
// 16384 gives 2048, while 1024 stays 1024.
struct SideCase {
  std::uint32_t limit;
  int side;
};

class MagicParticlesAtlasSide : public MagicParticlesStoreTest,
                                public ::testing::WithParamInterface<SideCase> {};

TEST_P(MagicParticlesAtlasSide, FollowsTheDriversLimitUpTo2048) {
  // Has to be set before RebuildAtlas, which creates the page.
  sgl::GLLimits[0] = GetParam().limit;
  MagicParticlesStore store(Write("a.ptc", "emitter fire\n image p.png\nend\n"));
  store.RebuildAtlas(false);
  ASSERT_EQ(ParticleAtlasTextures().size(), 1u);
  EXPECT_EQ(ParticleAtlasTextures()[0].size, glm::ivec2(GetParam().side, GetParam().side));
  EXPECT_EQ(ParticleAtlasTextures()[0].internalFormat, static_cast<std::uint32_t>(GL_RGBA8));
}

INSTANTIATE_TEST_SUITE_P(Table, MagicParticlesAtlasSide,
                         ::testing::Values(SideCase{16384, 2048}, SideCase{1024, 1024},
                                           SideCase{64, 64}),
                         [](const auto& info) {
                           // Only letters and digits, as gtest requires of parameter names, and
                           // different for each case.
                           return "Limit" + std::to_string(info.param.limit) + "Side" +
                                  std::to_string(info.param.side);
                         });

// A page made ahead serves the first page of its side only; either way the
// page is transparent wherever no image went, though the last draw left a
// scissor box in force.
struct PreparedCase {
  std::uint32_t limitWhenPrepared;  // 0: nothing prepared
  std::uint32_t limitWhenBuilt;
};

class MagicParticlesPreparedPage : public MagicParticlesStoreTest,
                                   public ::testing::WithParamInterface<PreparedCase> {};

TEST_P(MagicParticlesPreparedPage, FirstPageHasTheSideOfTheBuildAndIsTransparent) {
  if (GetParam().limitWhenPrepared != 0) {
    // The page made ahead takes its side from the limit in force at this moment, not from the one
    // set for the build below.
    sgl::GLLimits[0] = GetParam().limitWhenPrepared;
    PrepareParticleAtlasPage();
  }
  sgl::GLLimits[0] = GetParam().limitWhenBuilt;
  const int side = static_cast<int>(GetParam().limitWhenBuilt);
  particles::test::WritePng(work.Path() / "red.png", 2, 2, 0xff0000ffu);
  MagicParticlesStore store(Write("a.ptc", "emitter fire\n image red.png\nend\n"));
  // A 1 x 1 scissor box confines glClear to pixel (0, 0). A page cleared without regard to it
  // would keep undefined content elsewhere, and the probes below would see that.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  store.RebuildAtlas(false);
  // Switched off again so that the box does not cut into the drawing of later tests.
  glDisable(GL_SCISSOR_TEST);

  ASSERT_EQ(ParticleAtlasTextures().size(), 1u);
  const glow::Texture& page = ParticleAtlasTextures()[0];
  ASSERT_EQ(page.size, glm::ivec2(side, side));
  EXPECT_NEAR(test::ReadTexturePixel(page.Handle(), page.size, 0, 0).r, 1.0f, 0.01f);
  // Both probes lie outside the 2 x 2 image in the corner: for a side of 32 they are (31, 31) and
  // (16, 0).
  for (const glm::ivec2 pixel : {glm::ivec2(side - 1, side - 1), glm::ivec2(side / 2, 0)}) {
    EXPECT_COLOR_NEAR(test::ReadTexturePixel(page.Handle(), page.size, pixel.x, pixel.y),
                      glm::vec4(0.0f), 1e-3f);
  }
}

// Nothing prepared, a prepared page of the right side, one too large and one too small. In the
// last two the prepared side must not show in the result.
INSTANTIATE_TEST_SUITE_P(Table, MagicParticlesPreparedPage,
                         ::testing::Values(PreparedCase{0, 32}, PreparedCase{32, 32},
                                           PreparedCase{64, 32}, PreparedCase{32, 64}),
                         [](const auto& info) {
                           return "Prepared" + std::to_string(info.param.limitWhenPrepared) +
                                  "Built" + std::to_string(info.param.limitWhenBuilt);
                         });

TEST_F(MagicParticlesStoreTest, AtlasImagesArePremultipliedFlippedAndScaledWhenTooBig) {
  // Top row opaque red, bottom row half-transparent white.
  const std::vector<std::uint8_t> pixels = {255, 0,   0,   255, 255, 0,   0,   255,
                                            255, 255, 255, 128, 255, 255, 255, 128};
  stbi_write_png((work.Path() / "two.png").string().c_str(), 2, 2, 4, pixels.data(), 8);
  // At 40 pixels this is wider than the 32-pixel page set below, so it can only go in scaled down.
  particles::test::WritePng(work.Path() / "wide.png", 40, 4, 0x00ff00ffu);
  sgl::GLLimits[0] = 32;
  MagicParticlesStore store(
      Write("a.ptc", "emitter two\n image two.png\nend\nemitter wide\n image wide.png\nend\n"));
  vantorq::test::LogCapture log;
  store.RebuildAtlas(false);
  EXPECT_EQ(log.Count("atlas image 'wide.png' scaled, image to big?"), 1u);
  // Together with the line above, a total of one shows that the small picture was not scaled.
  EXPECT_EQ(log.Count("scaled, image to big?"), 1u);
  ASSERT_EQ(ParticleAtlasTextures().size(), 1u);
  const std::uint32_t name = ParticleAtlasTextures()[0].Handle();
  // "two" sits at (0, 0): the picture's bottom row is the texture's row 0.
  const glm::vec4 bottom = test::ReadTexturePixel(name, {32, 32}, 0, 0);
  EXPECT_NEAR(bottom.r, 128.0f / 255.0f, 0.01f);  // premultiplied white at alpha 128
  EXPECT_NEAR(bottom.a, 128.0f / 255.0f, 0.01f);
  // Row 1 of the texture is the picture's top row. Its red is opaque, so premultiplying leaves it
  // at 1.
  const glm::vec4 top = test::ReadTexturePixel(name, {32, 32}, 1, 1);
  EXPECT_NEAR(top.r, 1.0f, 0.01f);
  EXPECT_NEAR(top.g, 0.0f, 0.01f);
  // The wide picture shrank to fit on the 32-wide page and was still copied in.
  bool green = false;
  // Searches all of row 3, so the test does not depend on the column where the packer placed the
  // picture, only on the picture reaching that row.
  for (int x = 0; x < 32; ++x)
    green = green || test::ReadTexturePixel(name, {32, 32}, x, 3).g > 0.99f;
  EXPECT_TRUE(green);
}

TEST_F(MagicParticlesStoreTest, UndecodableAtlasImageIsSkippedWithAnError) {
  // A file that passes the size probe but not decoding: a PNG cut short.
  particles::test::WritePng(work.Path() / "whole.png", 8, 8, 0xff0000ffu);
  std::string bytes = vantorq::test::ReadWholeFile(work.Path() / "whole.png");
  // A PNG starts with an 8-byte signature and a 25-byte header chunk that holds the size. Forty
  // bytes keep those 33 whole and end before any pixel data.
  work.WriteFile("cut.png", bytes.substr(0, 40));
  MagicParticlesStore store(Write("a.ptc", "emitter cut\n image cut.png\nend\n"));
  vantorq::test::LogCapture log;
  store.RebuildAtlas(false);
  // The emitter itself loaded, since loading needs no decoded pixels; the error comes only when
  // the atlas is built.
  ASSERT_EQ(store.Emitters().count("//cut"), 1u);
  EXPECT_TRUE(log.Contains("unable to decode atlas image [file: 'cut.png']"));
  ASSERT_EQ(ParticleAtlasTextures().size(), 1u);  // the page is there, only the image is missing
}

// Pages the store does not hold (its page list emptied under it): a clean or
// a delete of one is skipped without a word; a load into one is refused with
// its error.
TEST_F(MagicParticlesStoreTest, ChangesToPagesNotHeldAreSkippedAndOnlyLoadsSayIt) {
  particles::test::WritePng(work.Path() / "r.png", 2, 2);
  auto first =
      std::make_unique<MagicParticlesStore>(Write("a.ptc", "emitter one\n image p.png\nend\n"));
  auto second =
      std::make_unique<MagicParticlesStore>(Write("b.ptc", "emitter two\n image r.png\nend\n"));
  // The second build adds its image to the page that the first one made, so each store's
  // destructor later changes a page the other also used.
  first->RebuildAtlas(false);
  second->RebuildAtlas(false);
  ASSERT_EQ(ParticleAtlasTextures().size(), 1u) << "both images on one page";
  // Empties the global list behind the stores' backs, so that the atlas index 0 they still hold
  // refers to no page.
  ParticleAtlasTextures().clear();
  vantorq::test::LogCapture log;
  first.reset();   // the page lost an image: cleaned, the other loaded again
  second.reset();  // the page goes
  // Comparing the whole list of errors, not searching for one line, also proves that the clean and
  // the delete logged none.
  EXPECT_EQ(log.MessagesAtLevel(logging::kError),
            std::vector<std::string>{"atlas change outside the atlases [file: 'r.png', atlas: 0]"});
  EXPECT_TRUE(ParticleAtlasTextures().empty());
}

TEST_F(MagicParticlesStoreTest, ShippedEffectsLoadAndDraw) {
  // Started before the store is built, so that the checks for warnings and errors cover loading as
  // well as the atlas.
  vantorq::test::LogCapture log;
  MagicParticlesStore store(vantorq::test::SourceDir() / "assets/particles/effects.ptc");
  std::vector<std::string> names;
  for (const auto& [name, handle] : store.Emitters()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"//explosion", "//hit_sparks", "//muzzle_flash",
                                             "//smoke/puff", "//spark_burst"}));
  store.RebuildAtlas(false);
  EXPECT_TRUE(log.AtLevel(logging::kWarn).empty());
  EXPECT_TRUE(log.AtLevel(logging::kError).empty());
  // With default creation data, each shipped effect must have something to draw after a single
  // short update.
  for (const char* effect :
       {"spark_burst", "smoke/puff", "muzzle_flash", "hit_sparks", "explosion"}) {
    auto renderer = store.CreateEmitterRenderer(effect, {}, &transform, DrawLayer::Actor);
    ASSERT_TRUE(renderer) << effect;
    renderer->Update(0.06f);  // the smoke's first puff leaves after 1/18 s
    std::vector<RenderCommand> commands;
    RenderCommandGatherVisitor gather(&commands);
    renderer->Render(&gather, RenderData{});
    EXPECT_FALSE(commands.empty()) << effect;
  }
}

}  // namespace
}  // namespace vantorq::rendering
