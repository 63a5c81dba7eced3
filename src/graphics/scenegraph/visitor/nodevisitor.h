#pragma once
// Walks a node tree. A node's Accept picks the Visit for its kind; the
// visitor decides what to do with the node and whether to go into its
// children. A traversal starts with a Visit on a root: only the root's
// children are dispatched by Traverse, never the root itself.

#include <cstdint>

namespace vantorq::rendering {

class NodeContainer;
class BaseNode;
class RenderNode;

class NodeVisitor {
 public:
  virtual ~NodeVisitor() = default;

  virtual void Visit(RenderNode& node);
  virtual void Visit(BaseNode& node);
  virtual void Visit(NodeContainer& node);
  // Called at the outermost level only.
  virtual void OnTraversalBegin(NodeContainer& /*root*/) {}
  virtual void OnTraversalEnd() {}

  // Dispatches the node's children in order.
  void Traverse(NodeContainer& node);

  std::int32_t GetTraversalDepth() const { return traversalDepth_; }

 private:
  std::int32_t traversalDepth_ = 0;
};

}  // namespace vantorq::rendering
