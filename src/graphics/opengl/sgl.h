#pragma once
// The few compound GL operations the renderer, fonts, particles, browser
// interface and loaders need. Every binding they make goes through the state
// stack and is restored afterwards. Main thread, with a current context.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "graphics/opengl/glow.h"

namespace vantorq::sgl {

// Shader type -> its GL constant's name; made before main, no GL call.
extern const std::map<std::uint32_t, std::string> ShaderTypeNames;
// GL limits by key, stored by the window once the context exists; key 0
// (kMaxTextureSizeKey) is GL_MAX_TEXTURE_SIZE.
extern std::map<std::uint32_t, std::uint32_t> GLLimits;
inline constexpr std::uint32_t kMaxTextureSizeKey = 0;
// GL_MAX_TEXTURE_SIZE from GLLimits; before the window stored it (no context
// yet), 16384, the largest side common drivers offer.
std::uint32_t GetMaxTextureSize();

// Throws RuntimeError "<type name> shader compilation failed:\n<log>".
glow::Shader CompileShader(const std::string& source, std::uint32_t type);
// Attaches the shaders in order and links; they stay attached. Throws
// RuntimeError "program linking failed:\n<log>".
glow::Program BuildProgram(const std::vector<glow::Shader>& shaders);
// "unknown opengl mapping" for a type not in ShaderTypeNames.
std::string GetGLEnumName(std::uint32_t type);

// Source pixels are always RGBA bytes; null data leaves the storage undefined.
void SetTextureImage(glow::Texture& texture, glm::ivec2 size, const void* data,
                     std::uint32_t internalFormat);
// Every pixel the 32-bit colour (bytes red, green, blue, alpha in memory), GL_RGBA8.
void FillTexture(glow::Texture& texture, glm::ivec2 size, std::uint32_t rgba);
// Sets every pixel of a colour-renderable texture on the GPU (a scissor test in
// force is lifted for it): no pixel buffer is made or uploaded. Leaves the
// clear colour set.
void ClearTexture(const glow::Texture& texture, glm::vec4 color);
// Copies a rectangle out of a larger pixel buffer without copying the buffer.
void CopyRectToTexture(glow::Texture& tex, glm::ivec2 dstOffset, glm::ivec2 srcOffset,
                       glm::ivec2 copyRect, glm::ivec2 srcSize, const void* pixels,
                       std::uint32_t format);
// Also clamps both wrap directions to the edge.
void SetSamplerFilter(glow::Sampler& sampler, std::uint32_t magFilter, std::uint32_t minFilter);
// Leaves the clear colour set.
void ClearFramebuffer(glow::Framebuffer& fbo, glm::vec4 color);
void AttachColorTexture(glow::Framebuffer& fbo, const glow::Texture& colorAttachement);
// Logs one error naming the framebuffer, its status and its attachment's size
// and format when the framebuffer cannot be drawn into; true when complete.
bool CheckFramebufferComplete(glow::Framebuffer& fbo, const std::string& name);

// `opengl.debug_context`, read once.
bool IsDebugContextEnabled();
void PushDebugGroup(const char* text);
void PopDebugGroup();

namespace detail {
// The next IsDebugContextEnabled reads the configuration again (tests).
void ForgetDebugContextFlag();
}  // namespace detail

// Pushes a debug group for its lifetime.
class ScopedDebugGroup {
 public:
  explicit ScopedDebugGroup(const char* text) { PushDebugGroup(text); }
  ~ScopedDebugGroup() { PopDebugGroup(); }
  ScopedDebugGroup(const ScopedDebugGroup&) = delete;
  ScopedDebugGroup& operator=(const ScopedDebugGroup&) = delete;
};

}  // namespace vantorq::sgl
