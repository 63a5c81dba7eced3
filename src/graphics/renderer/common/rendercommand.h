#pragma once
// One draw of the frame: the vertices and the complete GL state to draw them
// with, and the draw layer that picks its pass and order. A plain value.

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "common/enums/drawlayer.h"
#include "graphics/renderer/common/vertice.h"

namespace vantorq::glow {
class Texture;
class Sampler;
}  // namespace vantorq::glow

namespace vantorq::rendering {

// The GL values the defaults need, spelled out so this header needs no GL header.
namespace glvalue {
constexpr std::uint32_t kTriangles = 0x0004;
constexpr std::uint32_t kFuncAdd = 0x8006;
constexpr std::uint32_t kOne = 1;
constexpr std::uint32_t kSrcAlpha = 0x0302;
constexpr std::uint32_t kOneMinusSrcAlpha = 0x0303;
constexpr std::uint32_t kFill = 0x1B02;
}  // namespace glvalue

// Adds the colour weighted by its alpha: the light pass, additive particles
// and skeleton slots.
inline constexpr BlendState kAdditiveBlend{true, glvalue::kFuncAdd, glvalue::kSrcAlpha,
                                           glvalue::kOne};

struct RenderCommand {
  VerticeSpace space = VerticeSpace::World;
  std::uint32_t primitive = glvalue::kTriangles;
  VerticeView vertexData;
  glm::mat4 model{1.0f};
  const glow::Texture* texture = nullptr;  // not owned
  const glow::Sampler* sampler = nullptr;  // not owned
  glm::vec4 colorMultiply{1.0f, 1.0f, 1.0f, 1.0f};
  glm::vec4 colorOverlay{0.0f, 0.0f, 0.0f, 0.0f};
  DrawLayer layer = DrawLayer::INVALID;
  BlendState blend{true, glvalue::kFuncAdd, glvalue::kOne, glvalue::kOneMinusSrcAlpha};
  DepthState depth{false, 0, false};
  ScissorState scissor{false, 0, 0, 0, 0};
  std::uint32_t polygonMode = glvalue::kFill;
  float lightInfluence = 1.0f;
};

inline RenderCommand CreateDefaultRenderCommand(DrawLayer layer) {
  RenderCommand command;
  command.layer = layer;
  return command;
}

}  // namespace vantorq::rendering
