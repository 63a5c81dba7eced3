// The batched renderer under Mesa: pixels read back from a small target,
// GL calls counted, the shader file rewritten while it runs.

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "drawnodetest.h"
#include "glcallcounter.h"
#include "gltestenvironment.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/opengl/sgl.h"
#include "graphics/opengl/statestack.h"
#include "graphics/renderer/buffered/bufferedverticerenderer.h"
#include "graphics/scenegraph/camera.h"
#include "logcapture.h"

namespace vantorq::rendering {
namespace {

static auto* const glEnvironment = ::testing::AddGlobalTestEnvironment(new test::GlEnvironment);

Vertice MakeVertex(glm::vec2 position, glm::ivec4 color, glm::vec2 uv = {0, 0}) {
  Vertice v;
  v.position = position;
  v.uv = uv;
  for (int c = 0; c < 4; ++c) v.color.rgba[c] = static_cast<std::uint8_t>(color[c]);
  return v;
}

// Two triangles over [min, max].
std::vector<Vertice> Quad(glm::vec2 min, glm::vec2 max, glm::ivec4 color) {
  return {MakeVertex(min, color, {0, 0}), MakeVertex({max.x, min.y}, color, {1, 0}),
          MakeVertex(max, color, {1, 1}), MakeVertex(min, color, {0, 0}),
          MakeVertex(max, color, {1, 1}), MakeVertex({min.x, max.y}, color, {0, 1})};
}

RenderCommand Command(const std::vector<Vertice>& vertices,
                      VerticeSpace space = VerticeSpace::NDC) {
  RenderCommand command = CreateDefaultRenderCommand(DrawLayer::Actor);
  command.space = space;
  command.vertexData = VerticeView(vertices);
  return command;
}

const glm::ivec4 kWhite{255, 255, 255, 255};

class BufferedVerticeRendererTest : public test::DrawNodeTest {
 protected:
  // Puts the new text in place in one step, with a write time a second past
  // the old one: the watcher sees the change whatever the file system's clock
  // grain, with no wait for the clock to move on.
  void WriteShader(const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path path = workdir->Path() / "assets/common/shader/default.glsl";
    const fs::file_time_type before = fs::last_write_time(path);
    workdir->WriteFile("assets/common/shader/default.glsl.next", text);
    fs::last_write_time(workdir->Path() / "assets/common/shader/default.glsl.next",
                        before + std::chrono::seconds(1));
    fs::rename(workdir->Path() / "assets/common/shader/default.glsl.next", path);
  }
};

TEST_F(BufferedVerticeRendererTest, AnEmptyPassMakesNoGlCall) {
  renderer->BeginFrame();
  test::GlCallCounter calls;
  renderer->Render();
  renderer->EndFrame();
  EXPECT_EQ(calls.Total(), 0);
}

TEST_F(BufferedVerticeRendererTest, BeforeAnyLightTextureIsSetNothingIsDarkened) {
  // The first frame's light pass runs before the pipeline sets a light
  // texture: unit 1 already holds white, and the light sampler reads unit 1,
  // not the diffuse texture.
  glow::Texture texture;
  sgl::FillTexture(texture, {2, 2}, 0xFF8080FFu);
  const auto quad = Quad({-1, -1}, {1, 1}, kWhite);
  RenderCommand command = Command(quad);
  command.texture = &texture;
  command.sampler = GetSampler(GL_NEAREST);
  DrawPass({command});
  EXPECT_COLOR_NEAR(Pixel(10, 10), glm::ivec4(255, 128, 128, 255), 1);
}

TEST_F(BufferedVerticeRendererTest, ACommandWithoutTextureDrawsItsVertexColour) {
  const auto quad = Quad({-1, -1}, {0, 0}, {200, 100, 50, 255});
  DrawPass({Command(quad)});
  EXPECT_COLOR_NEAR(Pixel(10, 10), glm::ivec4(200, 100, 50, 255), 1);
  EXPECT_COLOR_NEAR(Pixel(40, 40), glm::ivec4(0, 0, 0, 0), 0);
}

TEST_F(BufferedVerticeRendererTest, ColoursBlendPremultipliedOverTheTarget) {
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Half-transparent red with straight alpha, times colorMultiply (0.5, 1, 1, 0.5):
  // both alphas scale the colour on its way to the premultiplied blend.
  const auto quad = Quad({-1, -1}, {1, 1}, {255, 0, 0, 128});
  RenderCommand command = Command(quad);
  command.colorMultiply = {0.5f, 1.0f, 1.0f, 0.5f};
  DrawPass({command});
  // src = (255 × 0.5 × a, 0, 0, 255 × a) with a = 128/255 × 0.5; dst × (1 − a).
  const float keep = 1.0f - 64.0f / 255.0f;
  EXPECT_COLOR_NEAR(Pixel(32, 32), glm::ivec4(32, 0, 255 * keep, 64 + 255 * keep), 2);
}

// The shader writes the colour in the form each blend's source factor
// expects, so that a half-transparent texel counts half and a transparent one
// leaves the target as it was, whatever the blend.
TEST_F(BufferedVerticeRendererTest, EveryBlendWeighsTheColourByItsAlphaOnce) {
  struct BlendCase {
    const char* name;
    BlendState blend;
    // target and source colour channel, source alpha -> result channel
    float (*channel)(float target, float source, float alpha);
    float (*alpha)(float alpha);
  };
  const BlendCase cases[] = {
      {"normal",
       {true, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
       [](float t, float c, float a) { return c * a + t * (1 - a); },
       [](float) { return 1.0f; }},
      {"additive",
       {true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE},
       [](float t, float c, float a) { return std::min(1.0f, t + c * a); },
       [](float) { return 1.0f; }},
      {"multiply",
       {true, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO},
       [](float t, float c, float a) { return t * (1 - a + c * a); },
       [](float a) { return a; }},
      {"screen",
       {true, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
       [](float t, float c, float a) { return c * a + t * (1 - c * a); },
       [](float) { return 1.0f; }},
  };
  const glm::vec3 target(0.4f, 0.8f, 0.2f);
  const glm::vec3 source(200 / 255.0f, 100 / 255.0f, 1.0f);
  for (const auto& c : cases) {
    for (const int alphaByte : {128, 0, 255}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(alphaByte));
      glClearColor(target.r, target.g, target.b, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      const auto quad = Quad({-1, -1}, {1, 1}, {200, 100, 255, alphaByte});
      RenderCommand command = Command(quad);
      command.blend = c.blend;
      DrawPass({command});
      const float a = alphaByte / 255.0f;
      const glm::ivec4 expected(255 * c.channel(target.r, source.r, a),
                                255 * c.channel(target.g, source.g, a),
                                255 * c.channel(target.b, source.b, a), 255 * c.alpha(a));
      EXPECT_COLOR_NEAR(Pixel(32, 32), expected, 2);
    }
  }
}

TEST_F(BufferedVerticeRendererTest, TheOverlayMixesTowardsItsColourByItsStrength) {
  const auto quad = Quad({-1, -1}, {1, 1}, {200, 200, 200, 255});
  RenderCommand command = Command(quad);
  command.colorOverlay = {0.0f, 1.0f, 0.0f, 0.25f};
  DrawPass({command});
  EXPECT_COLOR_NEAR(Pixel(5, 5), glm::ivec4(150, 150 + 64, 150, 255), 2);
}

TEST_F(BufferedVerticeRendererTest, TheLightTextureDarkensByTheLightInfluence) {
  glow::Texture light;
  sgl::FillTexture(light, {64, 64}, 0xFFFFFF80u);  // red 128, others 255
  renderer->SetLightTexture(&light);
  const auto quad = Quad({-1, -1}, {1, 1}, {200, 200, 200, 255});
  RenderCommand lit = Command(quad);
  RenderCommand half = lit;
  half.lightInfluence = 0.5f;
  DrawPass({lit});
  EXPECT_COLOR_NEAR(Pixel(5, 5), glm::ivec4(100, 200, 200, 255), 2);
  DrawPass({half});
  EXPECT_COLOR_NEAR(Pixel(5, 5), glm::ivec4(150, 200, 200, 255), 2);
  renderer->SetLightTexture(nullptr);
  DrawPass({lit});
  EXPECT_COLOR_NEAR(Pixel(5, 5), glm::ivec4(200, 200, 200, 255), 1);
}

TEST_F(BufferedVerticeRendererTest, ATexturedCommandSamplesItsTexture) {
  glow::Texture texture;
  const std::vector<std::uint32_t> pixels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  sgl::SetTextureImage(texture, {2, 2}, pixels.data(), GL_RGBA8);
  const auto quad = Quad({-1, -1}, {1, 1}, kWhite);
  RenderCommand command = Command(quad);
  command.texture = &texture;
  command.sampler = GetSampler(GL_NEAREST);
  DrawPass({command});
  EXPECT_COLOR_NEAR(Pixel(5, 5), glm::ivec4(255, 0, 0, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(60, 5), glm::ivec4(0, 255, 0, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(5, 60), glm::ivec4(0, 0, 255, 255), 0);
}

// In World space, where the camera's matrices are kept as sent (the other
// spaces compare with what the last World command kept).
TEST_F(BufferedVerticeRendererTest, CommandsDifferingInModelAndColourOnlySendUniforms) {
  const auto quad = Quad({0, 0}, {32, 32}, kWhite);
  RenderCommand first = Command(quad, VerticeSpace::World);
  RenderCommand second = first;
  second.model[3] = glm::vec4(32.0f, 32.0f, 0.0f, 1.0f);
  second.colorMultiply = {0.0f, 1.0f, 0.0f, 1.0f};
  DrawPass({first});

  test::GlCallCounter calls;
  DrawPass({first, second});
  for (const char* name : {"glBindTexture", "glBindSampler", "glActiveTexture", "glEnable",
                           "glDisable", "glBlendFunc", "glBlendEquation", "glPolygonMode",
                           "glScissor", "glDepthFunc", "glUniform1i", "glUniform1f"}) {
    // glUniform1f: only "depth" per draw.
    const int expected = std::string(name) == "glUniform1f" ? 2 : 0;
    EXPECT_EQ(calls.Count(name), expected) << name;
  }
  EXPECT_EQ(calls.Count("glUniformMatrix4fv"), 2);  // the two models, no view or projection
  EXPECT_EQ(calls.Count("glDrawArrays"), 2);
  EXPECT_EQ(calls.Count("glBufferSubData"), 1);
  EXPECT_COLOR_NEAR(Pixel(10, 10), glm::ivec4(255, 255, 255, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(50, 50), glm::ivec4(0, 255, 0, 255), 0);
}

TEST_F(BufferedVerticeRendererTest, EveryCommandIsOneDrawCallAndStateChangesOnlyWhereItDiffers) {
  glow::Texture texture;
  sgl::FillTexture(texture, {2, 2}, 0xFFFFFFFFu);
  const auto a = Quad({0, 0}, {16, 16}, kWhite);
  const auto b = Quad({48, 48}, {64, 64}, {255, 0, 0, 255});
  const auto c = Quad({0, 48}, {16, 64}, {0, 0, 255, 255});
  const auto d = Quad({48, 0}, {64, 16}, {0, 255, 0, 255});
  const auto world = [](const std::vector<Vertice>& v) { return Command(v, VerticeSpace::World); };
  RenderCommand textured = world(c);
  textured.texture = &texture;
  textured.sampler = GetSampler(GL_NEAREST);
  RenderCommand dimmed = textured;
  dimmed.vertexData = VerticeView(d);
  dimmed.colorMultiply = {0.5f, 0.5f, 0.5f, 1.0f};
  DrawPass({world(a)});  // the renderer's last command: untextured

  test::GlCallCounter calls;
  DrawPass({world(a), world(b), textured, dimmed, world(a)});
  // One call per command, also where commands of one state follow each other.
  EXPECT_EQ(calls.Count("glDrawArrays"), 5);
  EXPECT_EQ(calls.DrawnVertices(), 30);
  // Each command sends its model, its two colours and the depth...
  EXPECT_EQ(calls.Count("glUniformMatrix4fv"), 5);
  EXPECT_EQ(calls.Count("glUniform4fv"), 10);
  EXPECT_EQ(calls.Count("glUniform1f"), 5);
  // ...and texture and sampler change only where the textured pair starts
  // and where it ends.
  EXPECT_EQ(calls.Count("glActiveTexture"), 2);
  EXPECT_EQ(calls.Count("glBindTexture"), 2);
  EXPECT_EQ(calls.Count("glBindSampler"), 2);
  EXPECT_EQ(calls.Count("glUniform1i"), 2);
  for (const char* name : {"glEnable", "glDisable", "glBlendFunc", "glBlendEquation",
                           "glPolygonMode", "glScissor", "glDepthFunc"}) {
    EXPECT_EQ(calls.Count(name), 0) << name;
  }
  // Each command drew its own vertices.
  EXPECT_COLOR_NEAR(Pixel(2, 2), glm::ivec4(255, 255, 255, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(60, 60), glm::ivec4(255, 0, 0, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(2, 60), glm::ivec4(0, 0, 255, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(60, 2), glm::ivec4(0, 128, 0, 255), 1);
  EXPECT_COLOR_NEAR(Pixel(32, 32), glm::ivec4(0, 0, 0, 0), 0);
}

// Commands of one state, of any primitive, are drawn one by one, each with
// its own primitive from where the one before it ended.
TEST_F(BufferedVerticeRendererTest, CommandsOfOneStateAreDrawnOneByOneWithTheirPrimitives) {
  const auto left = Quad({-1, -1}, {0, 0}, {255, 0, 0, 255});
  const auto right = Quad({0, -1}, {1, 0}, {0, 255, 0, 255});
  const auto top = Quad({-1, 0}, {0, 1}, {0, 0, 255, 255});
  for (const std::uint32_t primitive : {GL_TRIANGLES, GL_TRIANGLE_STRIP}) {
    SCOPED_TRACE(primitive);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<RenderCommand> commands{Command(left), Command(right), Command(top)};
    for (RenderCommand& command : commands) command.primitive = primitive;
    test::GlCallCounter calls;
    DrawPass(commands);
    EXPECT_EQ(calls.Count("glDrawArrays"), 3);
    EXPECT_EQ(calls.DrawnVertices(), 18);
    EXPECT_COLOR_NEAR(Pixel(8, 24), glm::ivec4(255, 0, 0, 255), 0);
    EXPECT_COLOR_NEAR(Pixel(40, 24), glm::ivec4(0, 255, 0, 255), 0);
    EXPECT_COLOR_NEAR(Pixel(8, 56), glm::ivec4(0, 0, 255, 255), 0);
    EXPECT_COLOR_NEAR(Pixel(40, 56), glm::ivec4(0, 0, 0, 0), 0);
  }
}

TEST_F(BufferedVerticeRendererTest, TheVertexBudgetDropsTheCommandThatOverflowsAndTheRest) {
  // Degenerate triangles: cheap to draw, but they count.
  const std::vector<Vertice> big(999'996, MakeVertex({-2, -2}, kWhite));
  const std::vector<Vertice> three(3, MakeVertex({-2, -2}, kWhite));
  const auto quad = Quad({-1, -1}, {1, 1}, kWhite);
  RenderCommand bigCommand = Command(big);
  RenderCommand small = Command(three);
  RenderCommand overflow = Command(quad);  // 999,999 + 6 > 1,000,000
  RenderCommand after = Command(three);

  test::LogCapture log;
  test::GlCallCounter calls;
  DrawPass({bigCommand, small, overflow, after});
  EXPECT_EQ(calls.DrawnVertices(), 999'999);
  EXPECT_EQ(calls.Count("glDrawArrays"), 2);
  EXPECT_EQ(log.Count("too many vertices supplied, ignoring further commands"), 1u);
  EXPECT_COLOR_NEAR(Pixel(32, 32), glm::ivec4(0, 0, 0, 0), 0);

  // Up to the budget everything is drawn.
  log.Clear();
  calls.Reset();
  DrawPass({bigCommand, small});
  EXPECT_EQ(calls.DrawnVertices(), 999'999);
  EXPECT_FALSE(log.Contains("too many vertices"));
}

TEST_F(BufferedVerticeRendererTest, ABlendOverrideHidesCommandBlendsUntilCleared) {
  const auto quad = Quad({-1, -1}, {1, 1}, {100, 100, 100, 255});
  RenderCommand opaque = Command(quad);
  opaque.blend = {true, GL_FUNC_ADD, GL_ONE, GL_ZERO};
  glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  renderer->SetBlendOverride(BlendState{true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE});
  {
    test::GlCallCounter calls;
    DrawPass({opaque});
    EXPECT_EQ(calls.Count("glBlendFunc"), 0);
  }
  // Added onto the clear colour, not replacing it.
  EXPECT_COLOR_NEAR(Pixel(5, 5), glm::ivec4(151, 151, 151, 255), 1);

  test::GlCallCounter calls;
  renderer->SetBlendOverride(std::nullopt);
  EXPECT_EQ(calls.Count("glBlendFunc"), 1);
  GLint source = 0;
  GLint destination = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  glGetIntegerv(GL_BLEND_DST_RGB, &destination);
  EXPECT_EQ(source, GL_ONE);
  EXPECT_EQ(destination, GL_ZERO);
  EXPECT_EQ(sgl::CurrentStateFrame().blend, opaque.blend);
}

TEST_F(BufferedVerticeRendererTest, EachSpaceUsesItsMatrices) {
  // Zoom 2 at position (100, 100): the world shows 32 x 32 units.
  camera->SetView(
      std::make_unique<DefaultCameraView>(glm::vec2(100, 100), glm::vec2(64, 64), 2.0f));
  const auto world = Quad({100, 100}, {108, 108}, {255, 0, 0, 255});
  const auto screen = Quad({0, 24}, {8, 32}, {0, 255, 0, 255});
  const auto direct = Quad({32, 0}, {40, 8}, {0, 0, 255, 255});
  const auto ndc = Quad({0.5f, -1}, {1, -0.5f}, kWhite);
  DrawPass({Command(world, VerticeSpace::World), Command(screen, VerticeSpace::Screen),
            Command(direct, VerticeSpace::ScreenDirect), Command(ndc, VerticeSpace::NDC)});
  // World and Screen are zoomed (8 units -> 16 pixels); ScreenDirect is not.
  EXPECT_COLOR_NEAR(Pixel(15, 15), glm::ivec4(255, 0, 0, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(17, 17), glm::ivec4(0, 0, 0, 0), 0);
  EXPECT_COLOR_NEAR(Pixel(15, 49), glm::ivec4(0, 255, 0, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(17, 49), glm::ivec4(0, 0, 0, 0), 0);
  EXPECT_COLOR_NEAR(Pixel(39, 7), glm::ivec4(0, 0, 255, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(41, 7), glm::ivec4(0, 0, 0, 0), 0);
  EXPECT_COLOR_NEAR(Pixel(39, 9), glm::ivec4(0, 0, 0, 0), 0);
  EXPECT_COLOR_NEAR(Pixel(60, 4), glm::ivec4(255, 255, 255, 255), 0);

  // A moved camera re-sends the matrices for the next command.
  camera->Move({4, 0});
  const auto moved = Quad({104, 100}, {106, 102}, {255, 255, 0, 255});
  DrawPass({Command(moved, VerticeSpace::World)});
  EXPECT_COLOR_NEAR(Pixel(1, 1), glm::ivec4(255, 255, 0, 255), 0);

  // The camera's matrices are remembered when a World command sends them:
  // after the camera moved, Screen commands send theirs each time until a
  // World command has been drawn.
  camera->Move({-4, 0});
  {
    test::GlCallCounter calls;
    DrawPass({Command(screen, VerticeSpace::Screen), Command(screen, VerticeSpace::Screen)});
    EXPECT_EQ(calls.Count("glUniformMatrix4fv"), 2 * 3);
  }
  {
    test::GlCallCounter calls;
    DrawPass({Command(world, VerticeSpace::World), Command(screen, VerticeSpace::Screen),
              Command(screen, VerticeSpace::Screen)});
    EXPECT_EQ(calls.Count("glUniformMatrix4fv"), 3 + 3 + 1);
  }
  EXPECT_COLOR_NEAR(Pixel(15, 15), glm::ivec4(255, 0, 0, 255), 0);
  EXPECT_COLOR_NEAR(Pixel(15, 49), glm::ivec4(0, 255, 0, 255), 0);
}

// What can stand where the shader file should be. Each ends the renderer's
// construction with a RuntimeError that says why.
struct ShaderFileCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  const char* reason;  // found in the message
};
void PrintTo(const ShaderFileCase& c, std::ostream* out) { *out << c.name; }

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class BrokenShaderFile : public BufferedVerticeRendererTest,
                         public ::testing::WithParamInterface<ShaderFileCase> {};

TEST_P(BrokenShaderFile, EndsTheStart) {
  renderer.reset();
  const std::filesystem::path path = GetShaderPath("default.glsl");
  std::filesystem::remove(path);
  GetParam().make(path);
  try {
    BufferedVerticeRenderer broken(camera.get());
    ADD_FAILURE() << "built a renderer";
  } catch (const RuntimeError& error) {
    const std::string& message = error.GetMessage();
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenShaderFile,
    ::testing::Values(
        ShaderFileCase{"Folder", [](const auto& p) { std::filesystem::create_directory(p); },
                       "unable to open file for reading"},
        ShaderFileCase{"Fifo", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                       "unable to open file for reading"},
        ShaderFileCase{"Missing", [](const auto&) {}, "unable to open file for reading"},
        ShaderFileCase{"Empty", [](const auto& p) { WriteText(p, ""); },
                       "no shader stage in the text"},
        ShaderFileCase{"NoStage", [](const auto& p) { WriteText(p, "// [notes]\nnothing\n"); },
                       "no shader stage in the text"},
        ShaderFileCase{"CompileError",
                       [](const auto& p) {
                         WriteText(p,
                                   "// [vertexshader]\n#version 330 core\n"
                                   "void main() { nonsense; }\n");
                       },
                       "GL_VERTEX_SHADER shader compilation failed:\n0:3("},
        ShaderFileCase{"LinkError",
                       [](const auto& p) {
                         WriteText(p,
                                   "// [vertexshader]\n#version 330 core\n"
                                   "void helper() {}\n"
                                   "// [fragmentshader]\n#version 330 core\n"
                                   "out vec4 color;\nvoid main() { color = vec4(1.0); }\n");
                       },
                       "program linking failed:\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class ShaderReloadTest : public BufferedVerticeRendererTest {
 protected:
  // Passes until the pixel turns to `expected` or a few seconds pass.
  bool DrawUntil(const RenderCommand& command, glm::ivec4 expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      DrawPass({command});
      if (Pixel(5, 5) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(ShaderReloadTest, ASavedShaderIsUsedAtTheNextPassWithTheLightStillOnUnitOne) {
  glow::Texture light;
  sgl::FillTexture(light, {64, 64}, 0xFFFFFF80u);
  renderer->SetLightTexture(&light);
  const auto quad = Quad({-1, -1}, {1, 1}, {200, 200, 200, 255});
  const RenderCommand command = Command(quad);
  DrawPass({command});
  EXPECT_COLOR_NEAR(Pixel(5, 5), glm::ivec4(100, 200, 200, 255), 2);

  // The same shader with the blue channel dropped.
  std::string text = test::ReadWholeFile(test::SourceDir() / "assets/common/shader/default.glsl");
  const std::string last = "fragmentColor = vec4(rgb, base.a);";
  text.replace(text.find(last), last.size(), "fragmentColor = vec4(rgb.rg, 0.0, base.a);");
  WriteShader(text);
  // Still lit by the light texture after the reload, not by unit 0.
  EXPECT_TRUE(DrawUntil(command, {100, 200, 0, 255})) << "never reloaded";
}

TEST_F(ShaderReloadTest, ABrokenShaderKeepsTheOldOneAndLogsWhy) {
  const auto quad = Quad({-1, -1}, {1, 1}, {200, 100, 50, 255});
  const RenderCommand command = Command(quad);
  test::LogCapture log;
  WriteShader("// [vertexshader]\n#version 330 core\nvoid main() { nonsense; }\n");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const auto failed = [&log] {
    for (const auto& record : log.AtLevel(logging::kDebug)) {
      if (record.message.rfind("GL_VERTEX_SHADER shader compilation failed", 0) == 0) return true;
    }
    return false;
  };
  while (!failed() && std::chrono::steady_clock::now() < end) {
    DrawPass({command});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The error as it comes, at DEBUG.
  EXPECT_TRUE(failed());
  DrawPass({command});
  EXPECT_COLOR_NEAR(Pixel(5, 5), glm::ivec4(200, 100, 50, 255), 1);
}

TEST_F(ShaderReloadTest, AFolderInPlaceOfTheChangedShaderKeepsTheOldOne) {
  const auto quad = Quad({-1, -1}, {1, 1}, {200, 100, 50, 255});
  const RenderCommand command = Command(quad);
  test::LogCapture log;
  // The watcher sees the saved file (it polls twice a second); a folder takes
  // its place before the next pass reloads it.
  WriteShader(test::ReadWholeFile(test::SourceDir() / "assets/common/shader/default.glsl"));
  const std::filesystem::path path = GetShaderPath("default.glsl");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!log.Contains("file changed '" + path.string()) &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  DrawPass({command});
  const auto debug = log.MessagesAtLevel(logging::kDebug);
  EXPECT_NE(std::find(debug.begin(), debug.end(),
                      "unable to open file for reading '" + path.string() + "'"),
            debug.end());
  EXPECT_COLOR_NEAR(Pixel(5, 5), glm::ivec4(200, 100, 50, 255), 1);
}

}  // namespace
}  // namespace vantorq::rendering
