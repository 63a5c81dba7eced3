/*
 * Draws a vertex list it owns through a command kept from frame to frame. Render copies the node's
 * fields and the inherited render data into that command before adding it, so blend, layer and
 * space are changed on the node, not on the command. UpdateBounds derives the box that both bounds
 * getters use.
 */
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"

#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/renderinterface.h"

namespace vantorq::rendering {

DefaultVerticeRenderer::DefaultVerticeRenderer(Transform* transform, const glow::Texture* texture,
                                               const glow::Sampler* sampler, VerticeView vertices,
                                               DrawLayer layer)
    : RenderNode("<default_vertice_renderer>", layer),
      vertices(vertices.begin(), vertices.end()),
      command(CreateDefaultRenderCommand(layer)),
      transform(transform) {
  command.texture = texture;
  command.sampler = sampler;
  UpdateBounds();
}

void DefaultVerticeRenderer::UpdateBounds() {
  // Extending only grows a box, so starting afresh lets it shrink after vertices are removed.
  bounds = AABB{};
  for (const Vertice& v : vertices) bounds.Extend(v.position);
}

void DefaultVerticeRenderer::Render(RenderInterface* renderInterface, RenderData data) {
  if (vertices.empty()) return;
  // Looked up at every draw: the cache goes with the context that made it.
  if (command.texture != nullptr && samplerFilter != 0) command.sampler = GetSampler(samplerFilter);
  // The view is taken again because `vertices` may have been reallocated since the last draw.
  command.vertexData = VerticeView(vertices);
  command.space = renderSpace;
  command.blend = blendState;
  command.layer = drawLayer;
  // The two alphas multiply: 0.5 in the colour and 0.5 in `alpha` give 0.25.
  command.colorMultiply = {data.color.r, data.color.g, data.color.b, data.color.a * data.alpha};
  command.colorOverlay = data.overlayColor;
  command.lightInfluence = data.lightInfluence;
  if (transform) command.model = transform->GetWorldMatrix();
  renderInterface->AddCommand(command);
}

AABB DefaultVerticeRenderer::GetLocalBounds() {
  return renderSpace == VerticeSpace::NDC ? AABB{} : bounds;
}

AABB DefaultVerticeRenderer::GetWorldBounds() {
  if (renderSpace == VerticeSpace::NDC) return AABB{};
  return transform ? TransformAABBToWorld(bounds, *transform) : bounds;
}

}  // namespace vantorq::rendering
