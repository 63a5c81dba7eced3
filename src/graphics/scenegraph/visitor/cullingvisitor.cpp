/*
 * Merges render node boxes during a walk; nothing here resets the result, so a visitor used twice
 * adds the second tree to the first.
 */
#include "graphics/scenegraph/visitor/cullingvisitor.h"

#include <glm/common.hpp>

#include "graphics/scenegraph/scenegraph.h"

namespace vantorq::rendering {

void CullingVisitor::Visit(RenderNode& node) {
  const AABB box = useWorldBounds ? node.GetWorldBounds() : node.GetLocalBounds();
  if (!box.IsEmpty()) {
    if (bounds.IsEmpty()) {
      bounds = box;
    } else {
      bounds.min = glm::min(bounds.min, box.min);
      bounds.max = glm::max(bounds.max, box.max);
    }
  }
  Traverse(node);
}

}  // namespace vantorq::rendering
