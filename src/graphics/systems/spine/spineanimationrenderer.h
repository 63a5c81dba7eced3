#pragma once
// Draws a skeleton instance's region attachments as textured triangles, one
// render command per run of slots that share texture and blend mode.

#include <cstddef>
#include <vector>

#include "graphics/renderer/common/rendercommand.h"
#include "graphics/scenegraph/scenegraph.h"

namespace vantorq::rendering {

class SpineAnimationInstanceData;

class SpineAnimationRenderer : public RenderNode {
 public:
  struct Batch {
    std::size_t begin = 0;  // vertex range
    std::size_t end = 0;
    std::int32_t blendMode = 0;
    const glow::Sampler* sampler = nullptr;
    const glow::Texture* texture = nullptr;
  };

  // Updates the skeleton's world transforms and bounds, then the vertices.
  // Transform and instance are not owned and outlive the node.
  SpineAnimationRenderer(Transform* transform, SpineAnimationInstanceData* instance,
                         DrawLayer layer);

  // Rebuilds vertices, batches and commands from the skeleton's current pose.
  void UpdateVertices();

  void Render(RenderInterface* renderInterface, RenderData data) override;
  // The box of the skeleton's bounds (its bounding-box attachments); for a
  // skeleton without any, the point at its root.
  AABB GetLocalBounds() override;
  AABB GetWorldBounds() override;

  bool showBones = false;
  std::vector<RenderCommand> commands;
  Transform* transform;  // not owned
  std::vector<Vertice> vertices;
  std::vector<Batch> batches;
  SpineAnimationInstanceData* instance;  // not owned
};

}  // namespace vantorq::rendering
