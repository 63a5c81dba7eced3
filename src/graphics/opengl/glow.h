#pragma once
// Owning handles of GL objects. A handle holds one GL name (0 = no object),
// moves but never copies, and deletes its object when it goes.

#include <cstdint>
#include <utility>

#include <glm/vec2.hpp>

namespace vantorq::glow {

namespace traits {
// Generated at construction.
struct TextureTrait {
  static constexpr bool kGenerated = true;
  static std::uint32_t Create();
  static void Destroy(std::uint32_t name);
};
struct SamplerTrait {
  static constexpr bool kGenerated = true;
  static std::uint32_t Create();
  static void Destroy(std::uint32_t name);
};
struct FramebufferTrait {
  static constexpr bool kGenerated = true;
  static std::uint32_t Create();
  static void Destroy(std::uint32_t name);
};
struct BufferTrait {
  static constexpr bool kGenerated = true;
  static std::uint32_t Create();
  static void Destroy(std::uint32_t name);
};
struct VertexArrayTrait {
  static constexpr bool kGenerated = true;
  static std::uint32_t Create();
  static void Destroy(std::uint32_t name);
};
// Made by sgl::CompileShader and sgl::BuildProgram.
struct ShaderTrait {
  static constexpr bool kGenerated = false;
  static void Destroy(std::uint32_t name);
};
struct ProgramTrait {
  static constexpr bool kGenerated = false;
  static void Destroy(std::uint32_t name);
};
}  // namespace traits

template <typename Trait>
class OpenGLObject {
 public:
  OpenGLObject() {
    if constexpr (Trait::kGenerated) name_ = Trait::Create();
  }
  // Takes ownership of an existing name.
  explicit OpenGLObject(std::uint32_t name) : name_(name) {}
  OpenGLObject(const OpenGLObject&) = delete;
  OpenGLObject& operator=(const OpenGLObject&) = delete;
  OpenGLObject(OpenGLObject&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
  OpenGLObject& operator=(OpenGLObject&& other) noexcept {
    if (this != &other) {
      Reset();
      name_ = std::exchange(other.name_, 0);
    }
    return *this;
  }
  ~OpenGLObject() { Reset(); }

  std::uint32_t Handle() const { return name_; }

  void Reset() {
    if (name_ != 0) Trait::Destroy(std::exchange(name_, 0));
  }

 private:
  std::uint32_t name_ = 0;
};

}  // namespace vantorq::glow

namespace vantorq::sgl {

// What is known of a texture's storage.
struct AdditionalTextureData {
  glm::ivec2 size{0, 0};  // (0, 0) until storage is specified
  std::uint32_t internalFormat = 0;
  std::uint32_t target = 0;  // GL_TEXTURE_2D once storage is specified
};

// A GL object with the facts kept beside it.
template <typename Object, typename Data>
struct GLObjectContainer : Object, Data {
  GLObjectContainer() = default;
};

}  // namespace vantorq::sgl

namespace vantorq::glow {

class Texture : public sgl::GLObjectContainer<OpenGLObject<traits::TextureTrait>,
                                              sgl::AdditionalTextureData> {};

class Sampler : public OpenGLObject<traits::SamplerTrait> {};

class Framebuffer : public OpenGLObject<traits::FramebufferTrait> {
 public:
  const Texture* colorAttachment = nullptr;  // not owned
};

using Buffer = OpenGLObject<traits::BufferTrait>;
using VertexArray = OpenGLObject<traits::VertexArrayTrait>;
using Shader = OpenGLObject<traits::ShaderTrait>;
using Program = OpenGLObject<traits::ProgramTrait>;

}  // namespace vantorq::glow
