// The render pipeline inside a real core whose window is 64 x 64 pixels:
// squares of game objects drawn through it, read back from the framebuffer
// and from the light texture.

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "config/configloader.h"
#include "config/gamedata.h"
#include "coretestfixture.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "glcallcounter.h"
#include "gltestenvironment.h"
#include "graphics/opengl/glow.h"
#include "graphics/opengl/sgl.h"
#include "graphics/opengl/statestack.h"
#include "graphics/pipeline/renderpipeline.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/scenegraph.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

// A square in world pixels, one command.
class SquareNode : public RenderNode {
 public:
  // Builds the square from two triangles that share the diagonal from min to max. For (0, 0) to
  // (32, 64) they are (0, 0), (32, 0), (32, 64) and (0, 0), (32, 64), (0, 64). Colour components
  // must lie in 0 to 255, since the cast to eight bits would wrap larger ones.
  SquareNode(DrawLayer layer, glm::vec2 min, glm::vec2 max, glm::ivec4 color)
      : RenderNode("<square>", layer) {
    const glm::vec2 corners[6] = {min, {max.x, min.y}, max, min, max, {min.x, max.y}};
    for (const glm::vec2 corner : corners) {
      Vertice v;
      v.position = corner;
      for (int c = 0; c < 4; ++c) v.color.rgba[c] = static_cast<std::uint8_t>(color[c]);
      vertices_.push_back(v);
    }
    box_ = AABB{min, max};
  }

  // The default blend of the command is replaced by the node's own blendState, which is how
  // AddSquare chooses the blend for each square.
  void Render(RenderInterface* renderInterface, RenderData) override {
    RenderCommand command = CreateDefaultRenderCommand(drawLayer);
    command.vertexData = VerticeView(vertices_);
    command.blend = blendState;
    renderInterface->AddCommand(command);
  }
  // The corners are given in world pixels already, so the local and the world bounds are the same
  // box.
  AABB GetLocalBounds() override { return box_; }
  AABB GetWorldBounds() override { return box_; }

 private:
  std::vector<Vertice> vertices_;
  AABB box_;
};

// Source times one plus destination times zero: the square replaces what lies under it, alpha
// included, so the expected colours need no mixing.
const BlendState kOpaque{true, GL_FUNC_ADD, GL_ONE, GL_ZERO};

class RenderPipelineTest : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    // glGetError hands out one recorded error per call, hence the loop. Errors left from earlier
    // work are drained here because TearDown fails the test on any that remain.
    while (glGetError() != GL_NO_ERROR) {
    }
    test::GlEnvironment::TakeErrors();
    // Three different values, so that a mix-up of the colour channels would show in the light.
    config::globalGamedata.ambientLight = {0.25f, 0.5f, 0.75f};
    // The window size is set and the readback target made before the core is created, so the core
    // starts out with the 64 x 64 pixels the tests calculate with.
    mainLoop_->window.size = {64, 64};
    target_ = std::make_unique<test::ReadbackTarget>(glm::ivec2(64, 64));
    CreateCore();
  }

  void TearDown() override {
    // The core goes before the target it drew into. The error checks come after both, so errors
    // raised while they are destroyed count as well.
    core_.reset();
    target_.reset();
    config::globalGamedata.ambientLight = glm::vec3(0.0f);
    for (const auto& error : test::GlEnvironment::TakeErrors()) ADD_FAILURE() << error;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    test::CoreTest::TearDown();
  }

  RenderPipeline& Pipeline() { return GetCore().GetRenderPipeline(); }

  // An object with one square; it joins the list at once.
  SquareNode* AddSquare(std::int32_t id, DrawLayer layer, glm::vec2 min, glm::vec2 max,
                        glm::ivec4 color, BlendState blend = kOpaque,
                        GameObjectUpdateGroup group = GameObjectUpdateGroup::Visible) {
    GameObjectCreationInfo info;
    info.core = &GetCore();
    info.drawLayer = layer;
    info.objectId = id;
    info.updateGroup = group;
    auto object = std::make_unique<GameObject>("square", "square", info, 0);
    // The object's tree owns the node; the pointer handed back to the test stays usable only as
    // long as the object lives.
    auto* node = object->GetObjectNode()->AddChild<SquareNode>(layer, min, max, color);
    node->blendState = blend;
    GetCore().GetGameObjectList().AddGameObject(std::move(object));
    // Applies the pending addition, so that the next Render finds the object without a core update
    // in between.
    GetCore().GetGameObjectList().HandleObjectChanges();
    return node;
  }

  // Fetches the texture and its size on every call, so that reads remain right after a resize.
  glm::vec4 Light(int x, int y) {
    const glow::Texture* light = Pipeline().GetLightTexture();
    return test::ReadTexturePixel(light->Handle(), light->size, x, y);
  }

  glm::ivec4 Pixel(int x, int y) const { return target_->Pixel(x, y); }

  std::unique_ptr<test::ReadbackTarget> target_;
};

TEST_F(RenderPipelineTest, AnEmptyFrameClearsTheLightToTheAmbientColourAndRunsEveryPass) {
  ASSERT_NE(Pipeline().GetLightTexture(), nullptr);
  // The window is painted white first; the zeros expected below can then only come from the
  // pipeline's own clear.
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  test::GlCallCounter calls;
  Pipeline().Render();
  EXPECT_COLOR_NEAR(Light(10, 10), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f), 1e-3f);
  EXPECT_COLOR_NEAR(Pixel(10, 10), glm::ivec4(0, 0, 0, 0), 0);
  // With nothing to draw, both the light and the window get their contents from clears alone.
  EXPECT_EQ(calls.Count("glDrawArrays"), 0);
  // Back on the window's framebuffer after the light pass.
  EXPECT_EQ(sgl::CurrentStateFrame().GetBoundFramebuffer(), target_->Framebuffer());
  EXPECT_EQ(Pipeline().GetFrameCount(), 1u);
}

TEST_F(RenderPipelineTest, EveryFrameStepIsADebugGroup) {
  config::GetValue("opengl.debug_context") = DataValue(true);
  sgl::detail::ForgetDebugContextFlag();
  test::GlCallCounter calls;
  Pipeline().Render();
  // The frame and its six steps.
  EXPECT_EQ(calls.Count("glPushDebugGroup"), 7);
  EXPECT_EQ(calls.Count("glPopDebugGroup"), 7);
  // Drops the remembered flag, so that the next test reads the configuration anew.
  sgl::detail::ForgetDebugContextFlag();
}

TEST_F(RenderPipelineTest, LightsAddIntoTheLightTextureWhateverTheirBlendAndLightTheScene) {
  // The light's own blend would replace; the light pass adds.
  AddSquare(1, DrawLayer::Light, {0, 0}, {32, 64}, {128, 0, 0, 255}, kOpaque);
  AddSquare(2, DrawLayer::Actor, {0, 0}, {64, 64}, {200, 200, 200, 255});
  Frame(0.0f);  // through the core, as the frame loop draws
  // Floating point: nothing is clamped, the alphas add up too.
  EXPECT_COLOR_NEAR(Light(10, 10), glm::vec4(0.25f + 128 / 255.0f, 0.5f, 0.75f, 2.0f), 2e-3f);
  // x = 50 lies to the right of the light, which ends at 32, so the ambient colour is all there
  // is.
  EXPECT_COLOR_NEAR(Light(50, 10), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f), 1e-3f);
  // Scene colour times the light at the same pixel.
  EXPECT_COLOR_NEAR(Pixel(10, 10), glm::ivec4(200 * (0.25f + 128 / 255.0f), 100, 150, 255), 2);
  // Ambient light alone: 200 * 0.25 = 50, 200 * 0.5 = 100 and 200 * 0.75 = 150.
  EXPECT_COLOR_NEAR(Pixel(50, 10), glm::ivec4(50, 100, 150, 255), 2);
  EXPECT_EQ(Pipeline().GetPassCommandCount(RenderPipeline::kLightPass), 1u);
  EXPECT_EQ(Pipeline().GetPassCommandCount(RenderPipeline::kScenePass), 1u);
  // Two objects, two nodes: a node is counted once per frame and not once for each pass.
  EXPECT_EQ(Pipeline().GetNodesChecked(), 2u);
}

TEST_F(RenderPipelineTest, AHalfTransparentLightAddsHalfItsColour) {
  // The light pass blends GL_SRC_ALPHA, GL_ONE: the colour is weighed by its
  // alpha once (the shader writes it straight for that blend), the alpha by
  // itself.
  AddSquare(1, DrawLayer::Light, {0, 0}, {64, 64}, {255, 0, 0, 128});
  Frame(0.0f);
  const float a = 128 / 255.0f;
  // a is about 0.502, so red becomes 0.25 + 0.502 = 0.752 and alpha 1 + 0.502 * 0.502 = 1.252. Had
  // the shader already multiplied the colour by its alpha, red would gain only 0.252.
  EXPECT_COLOR_NEAR(Light(10, 10), glm::vec4(0.25f + a, 0.5f, 0.75f, 1.0f + a * a), 2e-3f);
}

TEST_F(RenderPipelineTest, HigherLayersLieBehindAndOverlaysComeLastUnlit) {
  // No ambient light, so a scene pixel stays black unless the light square covers it.
  config::globalGamedata.ambientLight = {0.0f, 0.0f, 0.0f};
  // In both overlapping pairs the square that must end up in front has the lower id. Drawing by id
  // alone would put 2 over 1 and 4 over 3, so only the layer order gives the expected pixels.
  AddSquare(1, DrawLayer::FgParalax, {0, 0}, {32, 32}, {0, 255, 0, 255});
  AddSquare(2, DrawLayer::AFTER_BgImage, {0, 0}, {64, 64}, {255, 0, 0, 255});
  AddSquare(3, DrawLayer::DebugOverlay, {32, 32}, {64, 64}, {255, 255, 255, 255});
  AddSquare(4, DrawLayer::SceneOverlay, {32, 32}, {64, 64}, {0, 0, 255, 255});
  // Lit by a white light only where the light is.
  AddSquare(5, DrawLayer::Light, {0, 0}, {16, 64}, {255, 255, 255, 255});
  Pipeline().Render();
  EXPECT_COLOR_NEAR(Pixel(8, 8), glm::ivec4(0, 255, 0, 255), 1);        // 8 over 69
  EXPECT_COLOR_NEAR(Pixel(8, 40), glm::ivec4(255, 0, 0, 255), 1);       // 69 alone, lit
  EXPECT_COLOR_NEAR(Pixel(20, 8), glm::ivec4(0, 0, 0, 255), 1);         // unlit scene
  EXPECT_COLOR_NEAR(Pixel(40, 40), glm::ivec4(255, 255, 255, 255), 1);  // 1 over 7, unlit
}

TEST_F(RenderPipelineTest, ObjectsOfOneLayerDrawInIdOrder) {
  // The higher id is added first and both squares fill the window. Blue on top therefore means
  // that 5 was drawn after 3; drawing in the order of insertion would leave red.
  AddSquare(5, DrawLayer::Actor, {0, 0}, {64, 64}, {0, 0, 255, 255});
  AddSquare(3, DrawLayer::Actor, {0, 0}, {64, 64}, {255, 0, 0, 255});
  config::globalGamedata.ambientLight = {1.0f, 1.0f, 1.0f};
  Pipeline().Render();
  EXPECT_COLOR_NEAR(Pixel(30, 30), glm::ivec4(0, 0, 255, 255), 1);
}

TEST_F(RenderPipelineTest, InvisibleInvalidAndLastAreNeverDrawnAndDisturbNothing) {
  config::globalGamedata.ambientLight = {1.0f, 1.0f, 1.0f};
  AddSquare(1, DrawLayer::Invisible, {0, 0}, {64, 64}, {255, 0, 0, 255});
  AddSquare(2, DrawLayer::INVALID, {0, 0}, {64, 64}, {255, 0, 0, 255});
  AddSquare(3, DrawLayer::LAST, {0, 0}, {64, 64}, {255, 0, 0, 255});
  // A layer made from a bare number has to be dropped in the same way as the three named ones
  // above.
  AddSquare(4, static_cast<DrawLayer>(90), {0, 0}, {64, 64}, {255, 0, 0, 255});
  AddSquare(5, DrawLayer::Actor, {0, 0}, {32, 32}, {0, 255, 0, 255});
  AddSquare(6, DrawLayer::HUD, {32, 32}, {64, 64}, {0, 0, 255, 255});
  test::GlCallCounter calls;
  Pipeline().Render();
  // Six objects, but only the Actor and the HUD square may reach GL.
  EXPECT_EQ(calls.Count("glDrawArrays"), 2);
  EXPECT_COLOR_NEAR(Pixel(10, 10), glm::ivec4(0, 255, 0, 255), 1);
  EXPECT_COLOR_NEAR(Pixel(50, 50), glm::ivec4(0, 0, 255, 255), 1);
  // This pixel is outside both visible squares but inside the four red ones, so any of those being
  // drawn would show here.
  EXPECT_COLOR_NEAR(Pixel(50, 10), glm::ivec4(0, 0, 0, 0), 0);
  EXPECT_EQ(Pipeline().GetPassCommandCount(5), 1u);
  EXPECT_EQ(Pipeline().GetPassCommandCount(6), 1u);
  // The list holds four commands although only two draws were made, so its size must not be taken
  // for the number of draws.
  EXPECT_EQ(Pipeline().GetCommands().size(), 4u);
}

TEST_F(RenderPipelineTest, OnlyObjectsTheCameraSeesAreGathered) {
  AddSquare(1, DrawLayer::Actor, {0, 0}, {16, 16}, {255, 0, 0, 255});
  AddSquare(2, DrawLayer::Actor, {500, 500}, {516, 516}, {255, 0, 0, 255});
  Pipeline().Render();
  // The distant square is left out before its tree is looked at, so it does not even appear in the
  // count.
  EXPECT_EQ(Pipeline().GetNodesChecked(), 1u);
  // Objects updated always are kept outside the hash and always gathered.
  AddSquare(3, DrawLayer::Actor, {900, 900}, {916, 916}, {255, 0, 0, 255}, kOpaque,
            GameObjectUpdateGroup::Always);
  Pipeline().Render();
  // The first square and the one that is updated always; being far outside the view does not keep
  // the latter from being gathered.
  EXPECT_EQ(Pipeline().GetNodesChecked(), 2u);
}

TEST_F(RenderPipelineTest, DrawsWhatItsOwnersNodeQueryGivesForTheCamerasView) {
  // The pipeline knows no game objects: its owner says which trees to draw.
  config::globalGamedata.ambientLight = {1.0f, 1.0f, 1.0f};
  // The tree is a local that no game object owns. The query passes on its bare address, so it has
  // to outlive the Render call.
  BaseNode tree("<tree>");
  tree.AddChild<SquareNode>(DrawLayer::Actor, glm::vec2(0, 0), glm::vec2(32, 32),
                            glm::ivec4(0, 255, 0, 255));
  AABB asked;
  // The lambda refers to locals of this test, so it must not be called once they are gone; setting
  // an empty query further down ends its use in time.
  Pipeline().SetNodeQuery([&](const AABB& view, std::vector<BaseNode*>& nodes) {
    asked = view;
    nodes.push_back(nullptr);  // an object without a tree
    nodes.push_back(&tree);
  });
  Pipeline().Render();
  EXPECT_COLOR_NEAR(Pixel(10, 10), glm::ivec4(0, 255, 0, 255), 1);
  EXPECT_COLOR_NEAR(Pixel(50, 50), glm::ivec4(0, 0, 0, 0), 0);
  // The null entry counts too: two pointers were handed over and one was drawn. The pipeline
  // therefore has to test each pointer before following it.
  EXPECT_EQ(Pipeline().GetNodesChecked(), 2u);
  const glm::vec4 view = GetCore().GetCamera().GetViewRect();
  EXPECT_EQ(asked.min, glm::vec2(view.x, view.y));
  // The camera gives its view as position and size while the box wants two corners, so the far
  // corner is (x + z, y + w).
  EXPECT_EQ(asked.max, glm::vec2(view.x + view.z, view.y + view.w));
  // Without a query nothing is drawn.
  Pipeline().SetNodeQuery(nullptr);
  test::GlCallCounter calls;
  Pipeline().Render();
  EXPECT_EQ(calls.Count("glDrawArrays"), 0);
  EXPECT_EQ(Pipeline().GetNodesChecked(), 0u);
}

TEST_F(RenderPipelineTest, TheLightTextureFollowsTheFramebufferSize) {
  SystemEvent resize(SystemEventType::FramebufferSize);
  resize.x = 1280;
  resize.y = 720;
  GetCore().GetSystemEventQueue().PostSystemEvent(resize);
  // Checked straight after posting, with no frame in between, so the event has to take effect
  // within the call that posts it.
  EXPECT_EQ(Pipeline().GetLightTexture()->size, glm::ivec2(1280, 720));
  EXPECT_EQ(Pipeline().GetTargetSize(), glm::ivec2(1280, 720));
  Pipeline().Render();
  // The pixel lies far outside the old 64 x 64 area, so it proves that the clear covers the new
  // size.
  EXPECT_COLOR_NEAR(Light(1000, 700), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f), 1e-3f);
}

TEST_F(RenderPipelineTest, TheViewportFollowsTheFramebufferSize) {
  config::globalGamedata.ambientLight = {1.0f, 1.0f, 1.0f};
  AddSquare(1, DrawLayer::Actor, {0, 0}, {64, 64}, {255, 0, 0, 255});
  SystemEvent resize(SystemEventType::FramebufferSize);
  resize.x = 32;
  resize.y = 32;
  GetCore().GetSystemEventQueue().PostSystemEvent(resize);
  Pipeline().Render();
  // The framebuffer itself remains 64 x 64 and only the viewport shrinks to 32 x 32. The
  // full-window square therefore covers (20, 20), while (40, 40) keeps the cleared value.
  EXPECT_COLOR_NEAR(Pixel(20, 20), glm::ivec4(255, 0, 0, 255), 1);
  EXPECT_COLOR_NEAR(Pixel(40, 40), glm::ivec4(0, 0, 0, 0), 0);
}

TEST_F(RenderPipelineTest, AnUnusableLightTargetIsReportedOnceAndDrawingGoesOn) {
  AddSquare(1, DrawLayer::Actor, {0, 0}, {64, 64}, {200, 100, 50, 255});
  test::LogCapture log;
  // A minimised window has no pixels.
  SystemEvent resize(SystemEventType::FramebufferSize);
  // x and y were never set on this event, and the log below shows the resulting size as 0x0.
  GetCore().GetSystemEventQueue().PostSystemEvent(resize);
  // Three frames must give one report, so the failure has to be remembered from frame to frame and
  // not logged each time.
  for (int i = 0; i < 3; ++i) Pipeline().Render();
  EXPECT_EQ(log.Count("framebuffer incomplete"), 1u);
  EXPECT_TRUE(log.Contains("size: 0x0, format: 'GL_RGBA16F'"));
  // No GL error either (checked at the end of the test).

  resize.x = 64;
  resize.y = 64;
  GetCore().GetSystemEventQueue().PostSystemEvent(resize);
  Pipeline().Render();
  // The light works again: 200 * 0.25 = 50, 100 * 0.5 = 50 and 50 * 0.75 = 37.5, rounded to 38.
  EXPECT_COLOR_NEAR(Pixel(10, 10), glm::ivec4(50, 50, 38, 255), 1);
  EXPECT_EQ(log.Count("framebuffer incomplete"), 1u);
}

}  // namespace
}  // namespace vantorq::rendering
