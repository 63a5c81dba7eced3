/*
 * Keeps the parent and child links of the node tree in step and sends each node class to its own
 * visitor overload. A child's depth derives from its parent's at the moment of adding, so a tree
 * gets its depths right when it is built from the top down.
 */
#include "graphics/scenegraph/scenegraph.h"

#include <algorithm>

#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/nodevisitor.h"

namespace vantorq::rendering {

NodeContainer::~NodeContainer() = default;

void NodeContainer::Accept(NodeVisitor& visitor) { visitor.Visit(*this); }

void NodeContainer::AddChild_(std::unique_ptr<NodeContainer> child) {
  child->parent = this;
  child->depth = depth + 1;
  child->childIndex = childCounter;
  ++childCounter;
  children.push_back(std::move(child));
}

std::unique_ptr<NodeContainer> NodeContainer::RemoveChild(NodeContainer* child) {
  auto it = std::find_if(children.begin(), children.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children.end()) return nullptr;
  std::unique_ptr<NodeContainer> removed = std::move(*it);
  children.erase(it);
  // Depth and index keep their old values until the node is added again.
  removed->parent = nullptr;
  return removed;
}

void BaseNode::Accept(NodeVisitor& visitor) { visitor.Visit(*this); }

void RenderNode::Accept(NodeVisitor& visitor) { visitor.Visit(*this); }

AABB AABBNode::GetWorldBounds() { return TransformAABB(box, transform->GetWorldMatrix()); }

}  // namespace vantorq::rendering
