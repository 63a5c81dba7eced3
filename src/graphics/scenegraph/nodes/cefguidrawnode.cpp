/*
 * Sets up one full-screen quad at construction and submits the same stored command at every
 * Render. The constructor gives the texture the GUI's size and makes it the framebuffer's colour
 * target. The command refers to this node's own texture and vertices, so code that reallocates
 * `vertices` has to set vertexData again.
 */
#include "graphics/scenegraph/nodes/cefguidrawnode.h"

#include <glad/gl.h>

#include "coreinterface/coreinterface.h"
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
  // V runs downward so that the image's first row shows at the top.
  const auto quad =
      vertice::MakeQuad(vertice::MakeVertice({-1.0f, -1.0f}, {0.0f, 1.0f}, vertice::kWhite),
                        vertice::MakeVertice({-1.0f, 1.0f}, {0.0f, 0.0f}, vertice::kWhite),
                        vertice::MakeVertice({1.0f, 1.0f}, {1.0f, 0.0f}, vertice::kWhite),
                        vertice::MakeVertice({1.0f, -1.0f}, {1.0f, 1.0f}, vertice::kWhite));
  vertices.assign(quad.begin(), quad.end());
  renderSpace = VerticeSpace::NDC;
  command.space = VerticeSpace::NDC;
  command.texture = &uiTexture;
  command.sampler = GetSampler(GL_NEAREST);
  command.vertexData = VerticeView(vertices);
  size = gui.GetSize();
  // Null passes no pixels, which leaves the content undefined; the clear below makes it
  // transparent and needs the texture attached first.
  sgl::SetTextureImage(uiTexture, size, nullptr, GL_RGBA8);
  sgl::AttachColorTexture(uiFramebuffer, uiTexture);
  sgl::ClearFramebuffer(uiFramebuffer, {0.0f, 0.0f, 0.0f, 0.0f});
}

void CefGuiDrawNode::Render(RenderInterface* renderInterface, RenderData) {
  renderInterface->AddCommand(command);
}

}  // namespace vantorq::rendering
