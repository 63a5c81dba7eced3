#pragma once
// The image of the HTML interface as a full-screen textured quad in the GUI
// layer. The game GUI component writes the image into uiTexture.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "graphics/opengl/glow.h"
#include "graphics/renderer/common/rendercommand.h"
#include "graphics/scenegraph/scenegraph.h"

namespace vantorq {
class CoreInterface;
class CefGuiInterface;
}  // namespace vantorq

namespace vantorq::rendering {

class CefGuiDrawNode : public RenderNode {
 public:
  // Needs a current context.
  explicit CefGuiDrawNode(CoreInterface* core);
  explicit CefGuiDrawNode(const CefGuiInterface& gui);

  void Render(RenderInterface* renderInterface, RenderData data) override;
  AABB GetLocalBounds() override { return AABB{}; }
  AABB GetWorldBounds() override { return AABB{}; }

  RenderCommand command;
  std::vector<Vertice> vertices;
  glm::ivec2 size{0, 0};
  glow::Texture uiTexture;
  glow::Framebuffer uiFramebuffer;
};

}  // namespace vantorq::rendering
