// The GL function layer under Mesa: texture storage, rectangle copies,
// samplers, framebuffers, shader errors and debug groups.

#include <glad/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "config/defaultconfig.h"
#include "glcallcounter.h"
#include "gltestenvironment.h"
#include "graphics/opengl/contextresources.h"
#include "graphics/opengl/glow.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/opengl/sgl.h"
#include "graphics/opengl/statestack.h"
#include "logcapture.h"

namespace vantorq {
namespace {

using SglTest = test::GlTest;

// Queries level 0 by binding the texture first, since glGetTexLevelParameteriv works on whatever
// the active unit has bound. The binding goes through raw GL and not through the StateFrame, so
// the previous name is fetched from GL and put back; otherwise the frame's record and the real
// binding would disagree for the rest of the test.
GLint TextureLevelParameter(GLuint texture, GLenum parameter) {
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return value;
}

// One texture is bound through the frame while another gets its storage, so a binding left behind
// by the upload would show up as the wrong name.
TEST_F(SglTest, SetTextureImageRecordsTheStorageAndRestoresTheBinding) {
  glow::Texture bound;
  glow::Texture texture;
  sgl::StateFrame& frame = sgl::CurrentStateFrame();
  frame.BindTexture(bound.Handle());

  sgl::SetTextureImage(texture, {8, 4}, nullptr, GL_RGBA16F);

  // The frame's record and GL's own binding are compared separately, because a direct
  // glBindTexture could leave one of them right and the other wrong.
  EXPECT_EQ(frame.GetBoundTexture2D(), bound.Handle());
  GLint glBound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &glBound);
  EXPECT_EQ(static_cast<GLuint>(glBound), bound.Handle());
  EXPECT_EQ(texture.size, glm::ivec2(8, 4));
  EXPECT_EQ(texture.internalFormat, static_cast<std::uint32_t>(GL_RGBA16F));
  EXPECT_EQ(texture.target, static_cast<std::uint32_t>(GL_TEXTURE_2D));
  // The fields above only show what the wrapper recorded; these queries ask the driver what level
  // 0 really holds.
  EXPECT_EQ(TextureLevelParameter(texture.Handle(), GL_TEXTURE_WIDTH), 8);
  EXPECT_EQ(TextureLevelParameter(texture.Handle(), GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);
  // The current frame outlives this test, so the binding is taken out before the local texture is
  // destroyed.
  frame.BindTexture(0);
}

TEST_F(SglTest, FillTextureWritesTheColourInEveryPixel) {
  glow::Texture texture;
  // The packed colour is read from its low byte up: 0x800000FF gives the bytes FF, 00, 00, 80,
  // which are red 255, green 0, blue 0 and alpha 128. The reads below expect exactly that as 1, 0,
  // 0 and 128/255.
  sgl::FillTexture(texture, {2, 2}, 0x800000FFu);
  EXPECT_EQ(texture.internalFormat, static_cast<std::uint32_t>(GL_RGBA8));
  std::vector<unsigned char> pixels(16, 0);
  glBindTexture(GL_TEXTURE_2D, texture.Handle());
  // GetTexImage is not in the 3.3 core loader's reach on every driver; read
  // through a framebuffer instead.
  glBindTexture(GL_TEXTURE_2D, 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      EXPECT_COLOR_NEAR(test::ReadTexturePixel(texture.Handle(), {2, 2}, x, y),
                        glm::vec4(1.0f, 0.0f, 0.0f, 128.0f / 255.0f), 1e-3f);
    }
  }
}

// The arguments of one copy, together with the text the log must contain when a check rejects
// them.
struct CopyCase {
  glm::ivec2 dstOffset;
  glm::ivec2 srcOffset;
  glm::ivec2 rect;
  // Size of the whole source image, not of the copied part; the source buffer must hold srcSize.x
  // * srcSize.y pixels.
  glm::ivec2 srcSize;
  const char* failure;  // null: every check passes
};

TEST_F(SglTest, CopyRectChecksTheRectanglesAsUnsignedSums) {
  // The texture is 256 x 256 and the source 64 x 16. 240 + 16 = 256 just fits, 241 + 16 = 257 does
  // not; in the source 49 + 16 = 65 exceeds 64 and 1 + 16 = 17 exceeds 16. In the last case -16 +
  // 32 = 16 would pass a check of the sum alone, even with unsigned wrapping, so the sign needs
  // its own check.
  const CopyCase cases[] = {
      {{240, 240}, {32, 0}, {16, 16}, {64, 16}, nullptr},
      {{241, 240}, {32, 0}, {16, 16}, {64, 16}, "dstOffset.x + copyRect.x <= tex.size.x"},
      {{240, 241}, {32, 0}, {16, 16}, {64, 16}, "dstOffset.y + copyRect.y <= tex.size.y"},
      {{0, 0}, {49, 0}, {16, 16}, {64, 16}, "srcOffset.x + copyRect.x <= srcSize.x"},
      {{0, 0}, {0, 1}, {16, 16}, {64, 16}, "srcOffset.y + copyRect.y <= srcSize.y"},
      // A negative offset is a huge unsigned number, not a small one.
      {{-1, 0}, {0, 0}, {16, 16}, {64, 16}, "negative offset or size"},
      {{0, 0}, {-16, 0}, {32, 16}, {64, 16}, "negative offset or size"},
  };
  glow::Texture texture;
  sgl::SetTextureImage(texture, {256, 256}, nullptr, GL_RGBA8);
  // 64 * 16 pixels match the source size that the cases declare, so the copy that passes its
  // checks reads only inside the buffer.
  const std::vector<std::uint32_t> source(64 * 16, 0xFF00FF00u);
  for (const CopyCase& c : cases) {
    // The log and the call counter are made anew for each case, so the counts below belong to a
    // single copy.
    test::LogCapture log;
    test::GlCallCounter calls;
    sgl::CopyRectToTexture(texture, c.dstOffset, c.srcOffset, c.rect, c.srcSize, source.data(),
                           GL_RGBA);
    if (c.failure == nullptr) {
      EXPECT_FALSE(log.Contains("Assertion")) << c.dstOffset.x;
      // Two binds are expected: the texture for the upload, then the binding that was there
      // before.
      EXPECT_EQ(calls.Count("glBindTexture"), 2);
    } else {
      EXPECT_TRUE(log.Contains(c.failure)) << c.failure;
      // Exactly one report: the first failed check has to end the call, without setting off
      // further messages.
      EXPECT_EQ(log.Count("Assertion"), 1u) << c.failure;
      // A failed check copies nothing.
      EXPECT_EQ(calls.Total(), 0) << c.failure;
    }
  }
}

// The unpack values belong to the context and not to the texture, so a row length or skip left
// behind would shift the source of every later upload.
TEST_F(SglTest, CopyRectCopiesTheRectangleAndResetsTheUnpackValues) {
  glow::Texture texture;
  sgl::FillTexture(texture, {4, 4}, 0xFF000000u);
  // A 3x2 source; the copied 2x1 rectangle starts at (1, 1).
  const std::vector<std::uint32_t> source = {1, 2, 3, 4, 0xFFFFFFFFu, 0xFF0000FFu};
  // With rows of 3 pixels, (1, 1) is index 1 * 3 + 1 = 4, so source[4] (white) lands at (2, 3) and
  // source[5] (red) at (3, 3). If the row length or the skips were ignored, the small filler
  // values 1 to 4 would be copied instead.
  sgl::CopyRectToTexture(texture, {2, 3}, {1, 1}, {2, 1}, {3, 2}, source.data(), GL_RGBA);
  for (const GLenum parameter :
       {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS}) {
    // Starting at -1 makes a query that writes nothing fail, where 0 would pass unnoticed.
    GLint value = -1;
    glGetIntegerv(parameter, &value);
    EXPECT_EQ(value, 0) << parameter;
  }
  EXPECT_COLOR_NEAR(test::ReadTexturePixel(texture.Handle(), {4, 4}, 2, 3), glm::vec4(1.0f), 1e-3f);
  EXPECT_COLOR_NEAR(test::ReadTexturePixel(texture.Handle(), {4, 4}, 3, 3),
                    glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), 1e-3f);
  // This pixel lies just left of the copied rectangle and must still have the opaque black of the
  // fill.
  EXPECT_COLOR_NEAR(test::ReadTexturePixel(texture.Handle(), {4, 4}, 1, 3),
                    glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1e-3f);
}

TEST_F(SglTest, SamplerFilterAlsoClampsToTheEdge) {
  glow::Sampler sampler;
  // The two filters differ so that swapping them would be noticed: magnification comes first, then
  // minification. The wrap modes are not passed in, and GL's own default for them is GL_REPEAT, so
  // the clamping must come from this call.
  sgl::SetSamplerFilter(sampler, GL_LINEAR, GL_NEAREST);
  const std::pair<GLenum, GLint> expected[] = {{GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                               {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                                               {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                               {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
  for (const auto& [parameter, value] : expected) {
    GLint actual = 0;
    glGetSamplerParameteriv(sampler.Handle(), parameter, &actual);
    EXPECT_EQ(actual, value) << parameter;
  }
}

// The cache owns its samplers and hands out pointers to them. Asking again for the same filter
// must give the same pointer, not a second sampler.
TEST_F(SglTest, TheSamplerCacheHoldsExactlyNearestAndLinear) {
  const glow::Sampler* nearest = rendering::GetSampler(GL_NEAREST);
  const glow::Sampler* linear = rendering::GetSampler(GL_LINEAR);
  ASSERT_NE(nearest, nullptr);
  ASSERT_NE(linear, nullptr);
  EXPECT_NE(nearest, linear);
  EXPECT_EQ(rendering::GetSampler(GL_NEAREST), nearest);
  EXPECT_EQ(rendering::GetSampler(GL_LINEAR), linear);
  // A filter the cache does not hold gives null and no new sampler, so a caller passing another
  // filter has to expect null.
  EXPECT_EQ(rendering::GetSampler(GL_LINEAR_MIPMAP_LINEAR), nullptr);
  for (const auto& [sampler, filter] : {std::pair{nearest, GL_NEAREST}, {linear, GL_LINEAR}}) {
    GLint min = 0;
    GLint mag = 0;
    GLint wrap = 0;
    glGetSamplerParameteriv(sampler->Handle(), GL_TEXTURE_MIN_FILTER, &min);
    glGetSamplerParameteriv(sampler->Handle(), GL_TEXTURE_MAG_FILTER, &mag);
    glGetSamplerParameteriv(sampler->Handle(), GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(min, filter);
    EXPECT_EQ(mag, filter);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  }
  // Released while the context still exists (the window does it before it
  // drops the context), not at process exit; the next use makes them anew.
  const GLuint released = nearest->Handle();
  // After this call nearest and linear must not be followed any more, because the cache has
  // released what they point to. Only the name copied beforehand is left to ask GL about.
  sgl::ReleaseContextResources();
  EXPECT_EQ(glIsSampler(released), GL_FALSE);
  const glow::Sampler* again = rendering::GetSampler(GL_NEAREST);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(glIsSampler(again->Handle()), GL_TRUE);
}

TEST_F(SglTest, ClearingAFramebufferRestoresTheBindingAndKeepsTheClearColour) {
  // The readback target leaves its own framebuffer bound and plays the window here; attaching and
  // clearing both have to come back to it.
  test::ReadbackTarget window({4, 4});
  glow::Texture texture;
  sgl::SetTextureImage(texture, {4, 4}, nullptr, GL_RGBA8);
  glow::Framebuffer framebuffer;
  sgl::AttachColorTexture(framebuffer, texture);
  // The framebuffer keeps the address of the texture wrapper, so the wrapper must stay where it is
  // and outlive every use of that pointer.
  EXPECT_EQ(framebuffer.colorAttachment, &texture);
  EXPECT_EQ(sgl::CurrentStateFrame().GetBoundFramebuffer(), window.Framebuffer());

  sgl::ClearFramebuffer(framebuffer, {0.0f, 1.0f, 0.0f, 1.0f});

  EXPECT_EQ(sgl::CurrentStateFrame().GetBoundFramebuffer(), window.Framebuffer());
  EXPECT_COLOR_NEAR(test::ReadTexturePixel(texture.Handle(), {4, 4}, 1, 1),
                    glm::vec4(0.0f, 1.0f, 0.0f, 1.0f), 1e-3f);
  GLfloat clear[4] = {0, 0, 0, 0};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  // Unlike the binding, the clear colour is not put back: green still reads 1. A later glClear
  // that sets no colour of its own would use this one.
  EXPECT_EQ(clear[1], 1.0f);
}

// Without a readback target there is no earlier framebuffer to return to. Restoring "nothing" has
// to erase the entry and not store a 0, or the map would no longer be empty.
TEST_F(SglTest, ClearingWithNothingBoundBeforeLeavesNoEntry) {
  glow::Texture texture;
  sgl::SetTextureImage(texture, {4, 4}, nullptr, GL_RGBA8);
  glow::Framebuffer framebuffer;
  sgl::AttachColorTexture(framebuffer, texture);
  sgl::ClearFramebuffer(framebuffer, {0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(sgl::CurrentStateFrame().framebuffers.empty());
}

// A scissor box left by the last draw must not keep most of the texture
// uncleared; the test stays as the caller had it, and so does the binding.
TEST_F(SglTest, ClearTextureSetsEveryPixelWhateverTheScissorTest) {
  for (const bool scissor : {false, true}) {
    SCOPED_TRACE(scissor ? "scissor test on" : "scissor test off");
    test::ReadbackTarget window({4, 4});
    glow::Texture texture;
    // Opaque red comes first, so that a pixel missed by the clear differs from the transparent
    // black expected below.
    sgl::FillTexture(texture, {4, 4}, 0xFF0000FFu);
    if (scissor) {
      glEnable(GL_SCISSOR_TEST);
      // A clear that obeyed this 1 x 1 box would reach only pixel (0, 0), and the reads at (3, 3)
      // and (2, 1) would still find red.
      glScissor(0, 0, 1, 1);
    }

    sgl::ClearTexture(texture, glm::vec4(0.0f));

    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, scissor);
    // Switched off only after the check above, so that the box affects neither the next round nor
    // later tests.
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(sgl::CurrentStateFrame().GetBoundFramebuffer(), window.Framebuffer());
    for (const glm::ivec2 pixel : {glm::ivec2(0, 0), glm::ivec2(3, 3), glm::ivec2(2, 1)}) {
      EXPECT_COLOR_NEAR(test::ReadTexturePixel(texture.Handle(), {4, 4}, pixel.x, pixel.y),
                        glm::vec4(0.0f), 1e-3f);
    }
  }
}

TEST_F(SglTest, AnIncompleteFramebufferIsReportedWithItsSizeAndFormat) {
  glow::Texture texture;
  // GL counts an attachment without width or height as incomplete, so a 0 x 0 texture provokes the
  // failure reliably.
  sgl::SetTextureImage(texture, {0, 0}, nullptr, GL_RGBA16F);
  glow::Framebuffer framebuffer;
  test::LogCapture log;
  sgl::AttachColorTexture(framebuffer, texture);
  EXPECT_FALSE(sgl::CheckFramebufferComplete(framebuffer, "light"));
  EXPECT_TRUE(log.Contains("framebuffer incomplete"));
  EXPECT_TRUE(log.Contains("name: 'light'"));
  EXPECT_TRUE(log.Contains("size: 0x0"));
  EXPECT_TRUE(log.Contains("format: 'GL_RGBA16F'"));

  // The texture is not attached again: the attachment refers to the texture object, so new storage
  // alone makes the same framebuffer complete.
  sgl::SetTextureImage(texture, {8, 8}, nullptr, GL_RGBA16F);
  // Drops the first report, so that the search below sees only what the second check writes.
  log.Clear();
  EXPECT_TRUE(sgl::CheckFramebufferComplete(framebuffer, "light"));
  EXPECT_FALSE(log.Contains("framebuffer incomplete"));
  EXPECT_TRUE(sgl::CurrentStateFrame().framebuffers.empty());
}

TEST_F(SglTest, AShaderThatFailsNamesItsTypeAndTheDriverLog) {
  // The second type has no entry in the name lookup, so its message starts with the fallback name;
  // the driver's log must follow all the same.
  const std::pair<GLenum, std::string> cases[] = {
      {GL_FRAGMENT_SHADER, "GL_FRAGMENT_SHADER shader compilation failed:\n"},
      {0x8E88 /* GL_TESS_CONTROL_SHADER */, "unknown opengl mapping shader compilation failed:\n"},
  };
  for (const auto& [type, prefix] : cases) {
    try {
      sgl::CompileShader("#version 330 core\nvoid main() { undeclared = 1; }\n", type);
      ADD_FAILURE() << "compiled";
    } catch (const RuntimeError& error) {
      // rfind with position 0 can match only at the very start, which makes this a prefix test.
      EXPECT_EQ(error.GetMessage().rfind(prefix, 0), 0u) << error.GetMessage();
      EXPECT_GT(error.GetMessage().size(), prefix.size()) << "no driver log";
      // The log length that GL reports includes the terminating null, which must not end up inside
      // the message.
      EXPECT_EQ(error.GetMessage().find('\0'), std::string::npos);
    }
  }
  EXPECT_EQ(sgl::GetGLEnumName(GL_VERTEX_SHADER), "GL_VERTEX_SHADER");
  EXPECT_EQ(sgl::GetGLEnumName(0x91B9), "GL_COMPUTE_SHADER");
}

// A missing main is an error for the linker and not for the compiler, so the exception has to come
// from BuildProgram. Compiling stays outside the try block; a compile error would therefore fail
// the test and not be mistaken for the link error.
TEST_F(SglTest, AProgramThatFailsToLinkReportsTheLog) {
  std::vector<glow::Shader> shaders;
  // A fragment shader alone has no main for the vertex stage; a vertex
  // shader without main cannot link.
  shaders.push_back(sgl::CompileShader("#version 330 core\nvoid helper() {}\n", GL_VERTEX_SHADER));
  try {
    sgl::BuildProgram(shaders);
    ADD_FAILURE() << "linked";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.GetMessage().rfind("program linking failed:\n", 0), 0u) << error.GetMessage();
  }
}

TEST_F(SglTest, DebugGroupsFollowTheConfigurationFlag) {
  for (const bool enabled : {false, true}) {
    config::GetValue("opengl.debug_context") = DataValue(enabled);
    // The flag is remembered once it has been read. Without this call the second round would still
    // work with the false of the first.
    sgl::detail::ForgetDebugContextFlag();
    test::GlCallCounter calls;
    { sgl::ScopedDebugGroup group("frame"); }
    // Pushes and pops are counted separately, because a push without its pop would leave the group
    // open on the context.
    EXPECT_EQ(calls.Count("glPushDebugGroup"), enabled ? 1 : 0);
    EXPECT_EQ(calls.Count("glPopDebugGroup"), enabled ? 1 : 0);
  }
  // Defaults first, then the remembered flag: later tests must find neither the changed setting
  // nor a cached true.
  config::detail::ResetToDefaults(config::LiveConfig);
  sgl::detail::ForgetDebugContextFlag();
}

}  // namespace
}  // namespace vantorq
