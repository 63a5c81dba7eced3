#pragma once
// Combines the render state down the node tree and lets every visible render
// node add its commands, which land in the caller's vector in traversal order:
// depth first, a node before its children, children in insertion order.
//
// Combining: colours multiply, overlays add (unclamped), alpha and light
// influence multiply, visibility is and-ed. A hidden node's subtree is still
// walked but draws nothing.

#include <deque>
#include <vector>

#include "graphics/renderer/common/rendercommand.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/scenegraph/visitor/nodevisitor.h"
#include "graphics/scenegraph/visitor/renderinterface.h"

namespace vantorq::rendering {

// Checks texture/sampler pairing, then that there are vertices; reports a
// failed check and returns false.
bool ValidateRenderCommand(const RenderCommand& command);

class RenderCommandGatherVisitor : public NodeVisitor, public RenderInterface {
 public:
  // The vector is not owned and must outlive the visitor.
  explicit RenderCommandGatherVisitor(std::vector<RenderCommand>* commands);

  using NodeVisitor::Visit;
  void Visit(RenderNode& node) override;
  void Visit(BaseNode& node) override;

  void BeginFrame() override {}
  void EndFrame() override {}
  // Invalid commands are reported and dropped.
  void AddCommand(const RenderCommand& command) override;
  void Render() override {}

  // An alpha or overlay strength outside [0, 1] is reported and clamped.
  void PushRenderData(const glm::vec4& color, const glm::vec4& overlayColor, float alpha,
                      float lightInfluence, bool visible);
  void PopRenderData() { renderDataStack_.pop_back(); }
  const RenderData& GetCurrentRenderData() const { return renderDataStack_.back(); }
  std::size_t GetStackSize() const { return renderDataStack_.size(); }

 private:
  std::deque<RenderData> renderDataStack_;
  std::vector<RenderCommand>* commands_;  // not owned
};

}  // namespace vantorq::rendering
