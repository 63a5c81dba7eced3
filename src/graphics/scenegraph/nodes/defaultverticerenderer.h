#pragma once
// A render node that draws one list of vertices, optionally textured.

#include <cstdint>
#include <vector>

#include "graphics/renderer/common/rendercommand.h"
#include "graphics/scenegraph/scenegraph.h"

namespace vantorq::rendering {

class DefaultVerticeRenderer : public RenderNode {
 public:
  // Texture and sampler come both or neither; the vertices are copied.
  DefaultVerticeRenderer(Transform* transform, const glow::Texture* texture,
                         const glow::Sampler* sampler, VerticeView vertices, DrawLayer layer);

  // Users that rewrite `vertices` call it afterwards.
  void UpdateBounds();

  void Render(RenderInterface* renderInterface, RenderData data) override;
  AABB GetLocalBounds() override;
  AABB GetWorldBounds() override;

  AABB bounds;
  std::vector<Vertice> vertices;
  RenderCommand command;  // kept between frames
  Transform* transform;   // not owned, may be null
  // With a texture: the shared sampler of this filter (GL_NEAREST or
  // GL_LINEAR), taken at each draw under the context that draws, so that the
  // node itself can be made without a context.
  std::uint32_t samplerFilter = 0;
};

}  // namespace vantorq::rendering
