/*
 * Creates and deletes the GL names behind the owning handles; every call needs a current context.
 * After a delete, most kinds also tell the state stack to forget the name, because GL may hand the
 * same number out again and a remembered binding would then be taken for the new object.
 */
#include "graphics/opengl/glow.h"

#include <glad/gl.h>

#include "graphics/opengl/statestack.h"

namespace vantorq::glow::traits {

std::uint32_t TextureTrait::Create() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}
void TextureTrait::Destroy(std::uint32_t name) {
  glDeleteTextures(1, &name);
  sgl::ForgetDeletedTexture(name);
}

std::uint32_t SamplerTrait::Create() {
  GLuint name = 0;
  glGenSamplers(1, &name);
  return name;
}
void SamplerTrait::Destroy(std::uint32_t name) {
  glDeleteSamplers(1, &name);
  sgl::ForgetDeletedSampler(name);
}

std::uint32_t FramebufferTrait::Create() {
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  return name;
}
void FramebufferTrait::Destroy(std::uint32_t name) {
  glDeleteFramebuffers(1, &name);
  sgl::ForgetDeletedFramebuffer(name);
}

std::uint32_t BufferTrait::Create() {
  GLuint name = 0;
  glGenBuffers(1, &name);
  return name;
}
void BufferTrait::Destroy(std::uint32_t name) {
  glDeleteBuffers(1, &name);
  sgl::ForgetDeletedBuffer(name);
}

std::uint32_t VertexArrayTrait::Create() {
  GLuint name = 0;
  glGenVertexArrays(1, &name);
  return name;
}
void VertexArrayTrait::Destroy(std::uint32_t name) {
  glDeleteVertexArrays(1, &name);
  sgl::ForgetDeletedVertexArray(name);
}

// Shaders are attached to programs, not bound, so there is no binding to forget.
void ShaderTrait::Destroy(std::uint32_t name) { glDeleteShader(name); }
void ProgramTrait::Destroy(std::uint32_t name) {
  // GL keeps a program that is still in use until it stops being current.
  glDeleteProgram(name);
  sgl::ForgetDeletedProgram(name);
}

}  // namespace vantorq::glow::traits
