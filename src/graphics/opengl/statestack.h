#pragma once
// Our own record of the GL bindings and render state that our rendering code
// sets, so that a binding can be borrowed and restored without asking GL and
// redundant state changes can be skipped. Main thread only.

#include <cstdint>
#include <deque>
#include <unordered_map>

#include "graphics/renderer/common/vertice.h"

namespace vantorq::sgl {

struct TextureBinding {
  std::uint32_t target = 0;
  std::uint32_t name = 0;
};

struct StateFrame {
  static constexpr std::uint32_t kTexture0 = 0x84C0;  // GL_TEXTURE0
  static constexpr std::uint32_t kFill = 0x1B02;      // GL_FILL

  std::unordered_map<std::uint32_t, TextureBinding> textures;     // by unit GL_TEXTURE0 + n
  std::unordered_map<std::uint32_t, std::uint32_t> samplers;      // by unit index
  std::unordered_map<std::uint32_t, std::uint32_t> buffers;       // by target
  std::unordered_map<std::uint32_t, std::uint32_t> framebuffers;  // by target
  std::uint32_t vertexArray = 0;
  std::uint32_t program = 0;
  std::uint32_t activeTexture = kTexture0;
  rendering::BlendState blend;
  rendering::DepthState depth;
  rendering::ScissorState scissor;
  std::uint32_t polygonMode = kFill;

  // Each binds in GL and records; the name 0 removes the entry.
  void BindTexture(std::uint32_t name);  // GL_TEXTURE_2D on the active unit
  void BindSampler(std::uint32_t unit, std::uint32_t name);
  void BindBuffer(std::uint32_t name);       // GL_ARRAY_BUFFER
  void BindFramebuffer(std::uint32_t name);  // GL_FRAMEBUFFER

  // The 2D texture of the active unit; 0 when none.
  std::uint32_t GetBoundTexture2D() const;
  std::uint32_t GetBoundFramebuffer() const;
  std::uint32_t GetBoundBuffer() const;
};

// Made among the static initialisers with one default frame; no GL call is
// made when it is made or torn down.
extern std::deque<StateFrame> StateStack;

std::deque<StateFrame> InitStateStack();

// GL drops the bindings of an object it deletes; so do the frames, or the
// next restore would bind a dead name.
void ForgetDeletedTexture(std::uint32_t name);
void ForgetDeletedSampler(std::uint32_t name);
void ForgetDeletedBuffer(std::uint32_t name);
void ForgetDeletedFramebuffer(std::uint32_t name);
void ForgetDeletedVertexArray(std::uint32_t name);
void ForgetDeletedProgram(std::uint32_t name);
StateFrame& CurrentStateFrame();
void PopStateFrame();

}  // namespace vantorq::sgl
