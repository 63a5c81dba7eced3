#pragma once
// Gathers the union of the bounds of every render node below a root, hidden
// ones included. Empty bounds are skipped; with none at all the result stays
// the empty box.

#include "common/math/geometry.h"
#include "graphics/scenegraph/visitor/nodevisitor.h"

namespace vantorq::rendering {

class CullingVisitor : public NodeVisitor {
 public:
  explicit CullingVisitor(bool useWorldBounds) : useWorldBounds(useWorldBounds) {}

  using NodeVisitor::Visit;
  void Visit(RenderNode& node) override;

  bool useWorldBounds;
  AABB bounds;
};

}  // namespace vantorq::rendering
