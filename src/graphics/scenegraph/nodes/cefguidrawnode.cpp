#include "graphics/scenegraph/nodes/cefguidrawnode.h"

#include <glad/gl.h>

#include "core/coreinterface.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/opengl/sgl.h"
#include "graphics/scenegraph/visitor/renderinterface.h"
#include "graphics/util/vertice/quadgenerator.h"
#include "graphics/util/vertice/verticegenerator.h"
#include "gui/cefgui/cefgui.h"

namespace vantorq::rendering {

CefGuiDrawNode::CefGuiDrawNode(CoreInterface* core) : CefGuiDrawNode(core->GetGui()) {}

CefGuiDrawNode::CefGuiDrawNode(const CefGuiInterface& gui)
    : RenderNode("<cef_gui_node>", DrawLayer::GUI),
      command(CreateDefaultRenderCommand(DrawLayer::GUI)) {
  const vertice::Color white{255, 255, 255, 255};
  // V runs downward so that the image's first row shows at the top.
  vertices = vertice::MakeQuad(vertice::MakeVertice({-1.0f, -1.0f}, {0.0f, 1.0f}, white),
                               vertice::MakeVertice({-1.0f, 1.0f}, {0.0f, 0.0f}, white),
                               vertice::MakeVertice({1.0f, 1.0f}, {1.0f, 0.0f}, white),
                               vertice::MakeVertice({1.0f, -1.0f}, {1.0f, 1.0f}, white));
  renderSpace = VerticeSpace::NDC;
  command.space = VerticeSpace::NDC;
  command.texture = &uiTexture;
  command.sampler = GetSampler(GL_NEAREST);
  command.vertexData = VerticeView(vertices.data(), vertices.data() + vertices.size());
  size = gui.GetSize();
  sgl::SetTextureImage(uiTexture, size, nullptr, GL_RGBA8);
  // A framebuffer over an empty texture is incomplete and cannot be cleared;
  // the first real size gives it storage.
  if (size.x > 0 && size.y > 0) {
    sgl::AttachColorTexture(uiFramebuffer, uiTexture);
    sgl::ClearFramebuffer(uiFramebuffer, {0.0f, 0.0f, 0.0f, 0.0f});
  }
}

void CefGuiDrawNode::Render(RenderInterface* renderInterface, RenderData) {
  renderInterface->AddCommand(command);
}

}  // namespace vantorq::rendering
