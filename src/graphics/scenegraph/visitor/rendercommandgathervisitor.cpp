/*
 * Flattens a node tree into a list of render commands. Each visit pushes the node's state combined
 * with its parent's, walks the children and pops again, so a push without its pop would leak one
 * node's state into its siblings. Drawing nodes hand their commands back through AddCommand, which
 * filters them.
 */
#include "graphics/scenegraph/visitor/rendercommandgathervisitor.h"

#include "common/platform/assert.h"

namespace vantorq::rendering {

namespace {
// Out-of-range values (NaN included) go to the nearer end; NaN to 0.
float ClampUnit(float value) { return value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f); }
}  // namespace

bool ValidateRenderCommand(const RenderCommand& cmd) {
  const bool paired = (cmd.texture == nullptr) == (cmd.sampler == nullptr);
  VANTORQ_ASSERT(paired, "either use texture AND sampler or none at all");
  if (!paired) return false;
  VANTORQ_ASSERT(cmd.vertexData.size() != 0, "no vertice data set");
  return cmd.vertexData.size() != 0;
}

RenderCommandGatherVisitor::RenderCommandGatherVisitor(std::vector<RenderCommand>* commands)
    : commands_(commands) {
  // The bottom entry stands for the state above the root; without it the first push would have no
  // top to combine with.
  renderDataStack_.emplace_back();
}

void RenderCommandGatherVisitor::PushRenderData(const glm::vec4& color,
                                                const glm::vec4& overlayColor, float alpha,
                                                float lightInfluence, bool visible) {
  VANTORQ_ASSERT(alpha >= 0 && alpha <= 1, "alpha must be between 0 and 1");
  VANTORQ_ASSERT(overlayColor.a >= 0 && overlayColor.a <= 1,
                 "overlay strength must be between 0 and 1");
  glm::vec4 overlay = overlayColor;
  overlay.a = ClampUnit(overlay.a);
  const RenderData& top = renderDataStack_.back();
  RenderData next;
  // A parent alpha of 0.5 and a node alpha of 0.5 give 0.25, while two overlays of strength 0.6
  // add up to 1.2.
  next.color = top.color * color;
  next.overlayColor = top.overlayColor + overlay;
  next.alpha = top.alpha * ClampUnit(alpha);
  next.lightInfluence = top.lightInfluence * lightInfluence;
  next.visible = top.visible && visible;
  renderDataStack_.push_back(next);
}

void RenderCommandGatherVisitor::Visit(BaseNode& node) {
  PushRenderData(node.color, node.overlayColor, node.alpha, node.lightInfluence, node.visible);
  Traverse(node);
  PopRenderData();
}

void RenderCommandGatherVisitor::Visit(RenderNode& node) {
  PushRenderData(node.color, node.overlayColor, node.alpha, node.lightInfluence, node.visible);
  // Tests the combined flag rather than node.visible, so a visible node under a hidden parent
  // stays undrawn.
  if (renderDataStack_.back().visible) node.Render(this, renderDataStack_.back());
  Traverse(node);
  PopRenderData();
}

void RenderCommandGatherVisitor::AddCommand(const RenderCommand& command) {
  if (ValidateRenderCommand(command)) commands_->push_back(command);
}

}  // namespace vantorq::rendering
