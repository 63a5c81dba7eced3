/*
 * Builds shaders and programs, uploads and clears textures and framebuffers, and brackets GL debug
 * groups. Where an operation needs a texture or framebuffer bound, it reads the previous name from
 * the current StateFrame, binds its own through that frame and then binds the previous one back,
 * so GL and the record stay in step. Failures take two paths: a shader or program that does not
 * build throws with the driver's log, while a checked handle of zero or a bad copy rectangle is
 * asserted and then returns before any GL call. FillTexture rests on SetTextureImage, and
 * ClearTexture on AttachColorTexture and ClearFramebuffer.
 */
#include "graphics/opengl/sgl.h"

#include <glad/gl.h>

#include <atomic>
#include <iomanip>
#include <sstream>

#include <glm/vector_relational.hpp>

#include "common/log/log.h"
#include "common/platform/assert.h"
#include "common/platform/runtimeerror.h"
#include "config/configloader.h"
#include "graphics/opengl/statestack.h"

namespace vantorq::sgl {

namespace {
// Newer than the 3.3 loader's constants.
constexpr std::uint32_t kTessEvaluationShader = 0x8E87;
constexpr std::uint32_t kComputeShader = 0x91B9;
}  // namespace

const std::map<std::uint32_t, std::string> ShaderTypeNames = {
    {GL_VERTEX_SHADER, "GL_VERTEX_SHADER"},
    {GL_GEOMETRY_SHADER, "GL_GEOMETRY_SHADER"},
    {GL_FRAGMENT_SHADER, "GL_FRAGMENT_SHADER"},
    {kTessEvaluationShader, "GL_TESS_EVALUATION_SHADER"},
    {kComputeShader, "GL_COMPUTE_SHADER"},
};

std::map<std::uint32_t, std::uint32_t> GLLimits;

std::uint32_t GetMaxTextureSize() {
  const auto it = GLLimits.find(kMaxTextureSizeKey);
  // A stored 0 counts as missing, so callers never get a limit of 0.
  return it == GLLimits.end() || it->second == 0 ? 16384u : it->second;
}

std::string GetGLEnumName(std::uint32_t type) {
  const auto it = ShaderTypeNames.find(type);
  return it == ShaderTypeNames.end() ? "unknown opengl mapping" : it->second;
}

glow::Shader CompileShader(const std::string& source, std::uint32_t type) {
  glow::Shader shader(glCreateShader(type));
  const char* text = source.c_str();
  // The null length array tells GL that the text ends at its first zero byte, which c_str()
  // supplies; a zero byte inside source would cut the shader short there.
  glShaderSource(shader.Handle(), 1, &text, nullptr);
  glCompileShader(shader.Handle());
  GLint status = GL_FALSE;
  glGetShaderiv(shader.Handle(), GL_COMPILE_STATUS, &status);
  if (status != GL_TRUE) {
    GLint length = 0;
    glGetShaderiv(shader.Handle(), GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating zero, so the buffer has room for all that GL
    // writes. A length of 0 gives an empty log and skips the call.
    std::string log(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) glGetShaderInfoLog(shader.Handle(), length, nullptr, log.data());
    // The driver counts the terminating zero.
    while (!log.empty() && log.back() == '\0') log.pop_back();
    // MakeShader catches this error and shifts the line numbers in its message, so the log goes in
    // just as the driver wrote it.
    VANTORQ_THROW(GetGLEnumName(type) << " shader compilation failed:\n" << log);
  }
  return shader;
}

glow::Program BuildProgram(const std::vector<glow::Shader>& shaders) {
  glow::Program program(glCreateProgram());
  // Nothing detaches the shaders later: GL keeps a deleted shader alive while it is attached, so
  // callers may drop theirs after the link.
  for (const auto& shader : shaders) glAttachShader(program.Handle(), shader.Handle());
  glLinkProgram(program.Handle());
  GLint status = GL_FALSE;
  glGetProgramiv(program.Handle(), GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program.Handle(), GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) glGetProgramInfoLog(program.Handle(), length, nullptr, log.data());
    while (!log.empty() && log.back() == '\0') log.pop_back();
    VANTORQ_THROW("program linking failed:\n" << log);
  }
  return program;
}

// Gives the texture new storage under the same name, so a framebuffer it is attached to keeps its
// attachment. The pipeline's light texture is resized this way.
void SetTextureImage(glow::Texture& texture, glm::ivec2 size, const void* data,
                     std::uint32_t internalFormat) {
  VANTORQ_ASSERT(texture.Handle() != 0, "invalid texture handle");
  if (texture.Handle() == 0) return;
  StateFrame& frame = CurrentStateFrame();
  // Read before the bind below, which overwrites the frame's entry for the active unit.
  const std::uint32_t previous = frame.GetBoundTexture2D();
  frame.BindTexture(texture.Handle());
  // Defines level 0 alone; a filter that uses mipmaps would need further levels.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), size.x, size.y, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, data);
  frame.BindTexture(previous);
  // These fields mirror what GL now holds. CopyRectToTexture checks its rectangle against size,
  // and CheckFramebufferComplete logs size and format, so they must change together with the
  // storage.
  texture.size = size;
  texture.internalFormat = internalFormat;
  texture.target = GL_TEXTURE_2D;
}

void FillTexture(glow::Texture& texture, glm::ivec2 size, std::uint32_t rgba) {
  // Negative sides count as 0, and the product is taken in size_t: 50000 by 50000 is 2,500,000,000
  // pixels, more than a 32-bit int holds.
  const std::size_t count =
      static_cast<std::size_t>(std::max(size.x, 0)) * static_cast<std::size_t>(std::max(size.y, 0));
  const std::vector<std::uint32_t> pixels(count, rgba);
  SetTextureImage(texture, size, pixels.data(), GL_RGBA8);
}

void ClearTexture(const glow::Texture& texture, glm::vec4 color) {
  VANTORQ_ASSERT(texture.Handle() != 0, "invalid texture handle");
  if (texture.Handle() == 0) return;
  // A temporary framebuffer gives glClear a way to reach the texture; it lives until the end of
  // this call.
  glow::Framebuffer framebuffer;
  AttachColorTexture(framebuffer, texture);
  // glClear obeys the scissor rectangle, so with the test on just a part of the texture would
  // change. The state is asked from GL, and the test is turned on again only if it was on before.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  ClearFramebuffer(framebuffer, color);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

// Works in two stages: the asserts report which condition failed, then the same conditions are
// tested again in wider arithmetic to decide whether to return. The second stage is needed
// wherever a failed assert lets execution go on.
void CopyRectToTexture(glow::Texture& tex, glm::ivec2 dstOffset, glm::ivec2 srcOffset,
                       glm::ivec2 copyRect, glm::ivec2 srcSize, const void* pixels,
                       std::uint32_t format) {
  // Compared as unsigned 32-bit numbers, as the callers' sizes are.
  const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
  VANTORQ_ASSERT_AS(tex.Handle() != 0, "tex.Handle() != 0", "invalid texture handle");
  VANTORQ_ASSERT_AS(u(dstOffset.x) + u(copyRect.x) <= u(tex.size.x),
                    "dstOffset.x + copyRect.x <= tex.size.x",
                    "unable to copy rect, dest too small");
  VANTORQ_ASSERT_AS(u(dstOffset.y) + u(copyRect.y) <= u(tex.size.y),
                    "dstOffset.y + copyRect.y <= tex.size.y",
                    "unable to copy rect, dest too small");
  VANTORQ_ASSERT_AS(u(srcOffset.x) + u(copyRect.x) <= u(srcSize.x),
                    "srcOffset.x + copyRect.x <= srcSize.x", "unable to copy rect, src too small");
  VANTORQ_ASSERT_AS(u(srcOffset.y) + u(copyRect.y) <= u(srcSize.y),
                    "srcOffset.y + copyRect.y <= srcSize.y", "unable to copy rect, src too small");
  // Unsigned sums wrap: a negative value would pass the checks above and
  // make GL read outside the source.
  const bool negative = glm::any(glm::lessThan(dstOffset, glm::ivec2(0))) ||
                        glm::any(glm::lessThan(srcOffset, glm::ivec2(0))) ||
                        glm::any(glm::lessThan(copyRect, glm::ivec2(0)));
  // For example, dstOffset.x = -4 with copyRect.x = 4 wraps to a sum of 0, which passes the
  // unsigned check; this one catches it.
  VANTORQ_ASSERT(!negative, "unable to copy rect, negative offset or size");
  const auto fits = [](int offset, int length, int size) {
    // Adding in 64 bits keeps the sum exact: 2147483647 + 1 gives 2147483648 and is refused, where
    // an int sum would overflow.
    return static_cast<std::int64_t>(offset) + length <= size;
  };
  // A failed check copies nothing.
  if (tex.Handle() == 0 || negative || !fits(dstOffset.x, copyRect.x, tex.size.x) ||
      !fits(dstOffset.y, copyRect.y, tex.size.y) || !fits(srcOffset.x, copyRect.x, srcSize.x) ||
      !fits(srcOffset.y, copyRect.y, srcSize.y)) {
    return;
  }

  StateFrame& frame = CurrentStateFrame();
  const std::uint32_t previous = frame.GetBoundTexture2D();
  frame.BindTexture(tex.Handle());
  // These three settings make GL step through the full source rows. With srcSize.x = 256 and
  // srcOffset = (16, 8), reading starts at pixel 8 * 256 + 16 = 2064, and each following row
  // starts 256 pixels later.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, srcSize.x);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, srcOffset.x);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, srcOffset.y);
  glTexSubImage2D(GL_TEXTURE_2D, 0, dstOffset.x, dstOffset.y, copyRect.x, copyRect.y, format,
                  GL_UNSIGNED_BYTE, pixels);
  // Unpack settings belong to the context and are not recorded in StateFrame. Left in place, they
  // would make the next upload, such as one by SetTextureImage, read its pixels with the wrong
  // stride and start.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  frame.BindTexture(previous);
}

void SetSamplerFilter(glow::Sampler& sampler, std::uint32_t magFilter, std::uint32_t minFilter) {
  VANTORQ_ASSERT(sampler.Handle() != 0, "invalid sampler handle");
  if (sampler.Handle() == 0) return;
  // The parameters are set on the sampler object by name, so there is no binding to borrow or
  // restore.
  glSamplerParameteri(sampler.Handle(), GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
  glSamplerParameteri(sampler.Handle(), GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  // Clamping keeps linear filtering at a border from mixing in texels of the opposite side.
  glSamplerParameteri(sampler.Handle(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler.Handle(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// An enabled scissor test still limits this clear; ClearTexture lifts it before calling here.
void ClearFramebuffer(glow::Framebuffer& fbo, glm::vec4 color) {
  VANTORQ_ASSERT(fbo.Handle() != 0, "invalid fbo handle");
  if (fbo.Handle() == 0) return;
  StateFrame& frame = CurrentStateFrame();
  const std::uint32_t previous = frame.GetBoundFramebuffer();
  frame.BindFramebuffer(fbo.Handle());
  glClearColor(color.r, color.g, color.b, color.a);
  glClear(GL_COLOR_BUFFER_BIT);
  frame.BindFramebuffer(previous);
}

void AttachColorTexture(glow::Framebuffer& fbo, const glow::Texture& colorAttachement) {
  VANTORQ_ASSERT(fbo.Handle() != 0, "invalid fbo handle");
  VANTORQ_ASSERT(colorAttachement.Handle() != 0, "invalid color attachement handle");
  if (fbo.Handle() == 0 || colorAttachement.Handle() == 0) return;
  StateFrame& frame = CurrentStateFrame();
  const std::uint32_t previous = frame.GetBoundFramebuffer();
  frame.BindFramebuffer(fbo.Handle());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         colorAttachement.Handle(), 0);
  frame.BindFramebuffer(previous);
  // Just a pointer is kept, so the texture must outlive any use made of it through fbo.
  fbo.colorAttachment = &colorAttachement;
}

namespace {

std::string Hex(std::uint32_t value) {
  std::ostringstream text;
  // setw pads the number and not the prefix: 0x500 is written as 0x0500, and a value of more than
  // four digits keeps them all.
  text << "0x" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << value;
  return text.str();
}

std::string FramebufferStatusName(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_UNDEFINED:
      return "GL_FRAMEBUFFER_UNDEFINED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
      return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
      return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
      return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    default:
      // glCheckFramebufferStatus returns 0 when the call itself fails, which shows in the log as
      // 0x0000.
      return Hex(status);
  }
}

std::string FormatName(std::uint32_t format) {
  switch (format) {
    case GL_RGBA8:
      return "GL_RGBA8";
    case GL_RGBA16F:
      return "GL_RGBA16F";
    case GL_RGBA32F:
      return "GL_RGBA32F";
    case GL_RGBA:
      return "GL_RGBA";
    case 0:
      // Stands for a framebuffer without a colour texture, for which CheckFramebufferComplete
      // passes 0.
      return "none";
    default:
      return Hex(format);
  }
}

}  // namespace

bool CheckFramebufferComplete(glow::Framebuffer& fbo, const std::string& name) {
  StateFrame& frame = CurrentStateFrame();
  const std::uint32_t previous = frame.GetBoundFramebuffer();
  frame.BindFramebuffer(fbo.Handle());
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Restored before the result is examined, so both ways out leave the binding as it was.
  frame.BindFramebuffer(previous);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  // May be null; the message then gives the size as 0x0 and the format as 'none'.
  const glow::Texture* texture = fbo.colorAttachment;
  VANTORQ_LOG_ERROR("framebuffer incomplete, nothing drawn into it is kept [name: '"
                    << name << "', status: '" << FramebufferStatusName(status) << "', size: "
                    << (texture ? texture->size.x : 0) << "x" << (texture ? texture->size.y : 0)
                    << ", format: '" << FormatName(texture ? texture->internalFormat : 0) << "']");
  return false;
}

namespace {
// -1 until read.
std::atomic<int> debugContextFlag{-1};
}  // namespace

// The atomic protects the flag but not the gap between load and store: two first callers could
// both read the configuration, and each would store what it read.
bool IsDebugContextEnabled() {
  int flag = debugContextFlag.load();
  if (flag < 0) {
    flag = config::GetValue("opengl.debug_context").as<bool>() ? 1 : 0;
    debugContextFlag.store(flag);
  }
  return flag == 1;
}

namespace detail {
void ForgetDebugContextFlag() { debugContextFlag.store(-1); }
}  // namespace detail

void PushDebugGroup(const char* text) {
  // glad leaves the pointer null when the context does not offer the function, and a call through
  // it would crash.
  if (IsDebugContextEnabled() && glad_glPushDebugGroup != nullptr) {
    // The length -1 tells GL that text is zero-terminated.
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, text);
  }
}

// Push and pop each ask the flag afresh, so they stay paired only while it keeps its value between
// them.
void PopDebugGroup() {
  if (IsDebugContextEnabled() && glad_glPopDebugGroup != nullptr) glPopDebugGroup();
}

}  // namespace vantorq::sgl
