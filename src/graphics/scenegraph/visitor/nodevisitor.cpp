/*
 * Default visits that simply descend, and the child walk, whose depth counter tells the outermost
 * call from nested ones so that the begin and end hooks wrap the whole walk.
 */
#include "graphics/scenegraph/visitor/nodevisitor.h"

#include "graphics/scenegraph/scenegraph.h"

namespace vantorq::rendering {

void NodeVisitor::Visit(RenderNode& node) { Traverse(node); }

void NodeVisitor::Visit(BaseNode& node) { Traverse(node); }

void NodeVisitor::Visit(NodeContainer& node) { Traverse(node); }

void NodeVisitor::Traverse(NodeContainer& node) {
  if (traversalDepth_ == 0) OnTraversalBegin(node);
  ++traversalDepth_;
  for (auto& child : node.children) child->Accept(*this);
  --traversalDepth_;
  if (traversalDepth_ == 0) OnTraversalEnd();
}

}  // namespace vantorq::rendering
