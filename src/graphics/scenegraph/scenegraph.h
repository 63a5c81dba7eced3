#pragma once
// What is drawn and how: a tree of nodes that own their children. Plain
// nodes group and tint, render nodes draw. Nodes do not own the transforms
// that place them. Node fields are public data that components write directly.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "common/enums/drawlayer.h"
#include "common/math/geometry.h"
#include "graphics/renderer/common/vertice.h"

namespace vantorq::rendering {

class NodeVisitor;
class RenderInterface;
class Transform;

// The render state combined down the tree (see RenderCommandGatherVisitor).
struct RenderData {
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  glm::vec4 overlayColor{0.0f, 0.0f, 0.0f, 0.0f};
  float alpha = 1.0f;
  float lightInfluence = 1.0f;
  bool visible = true;
};

class NodeContainer {
 public:
  explicit NodeContainer(std::string name) : name(std::move(name)) {}
  virtual ~NodeContainer();
  NodeContainer(const NodeContainer&) = delete;
  NodeContainer& operator=(const NodeContainer&) = delete;

  virtual void Accept(NodeVisitor& visitor);

  // Takes the child over; it is traversed after the children added before it.
  template <typename T>
  T* AddChild(std::unique_ptr<T> child) {
    T* raw = child.get();
    AddChild_(std::move(child));
    return raw;
  }
  // Constructs the node from the arguments and adds it.
  template <typename T, typename... Args>
  T* AddChild(Args&&... args) {
    return AddChild(std::make_unique<T>(std::forward<Args>(args)...));
  }
  // Hands the child over to the caller; null when it is not a child of this node.
  std::unique_ptr<NodeContainer> RemoveChild(NodeContainer* child);

  std::string name;
  std::int32_t depth = 0;
  std::int32_t childIndex = 0;
  // Children ever added; never decreases, so child indices stay unique.
  std::int32_t childCounter = 0;
  NodeContainer* parent = nullptr;
  std::vector<std::unique_ptr<NodeContainer>> children;

 private:
  void AddChild_(std::unique_ptr<NodeContainer> child);
};

class BaseNode : public NodeContainer {
 public:
  using NodeContainer::NodeContainer;
  void Accept(NodeVisitor& visitor) override;

  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  // Its alpha is the overlay strength.
  glm::vec4 overlayColor{0.0f, 0.0f, 0.0f, 0.0f};
  float alpha = 1.0f;
  float lightInfluence = 1.0f;
  bool visible = true;
};

// Premultiplied-alpha blending.
inline constexpr BlendState kDefaultBlendState{true, 0x8006 /* GL_FUNC_ADD */, 1 /* GL_ONE */,
                                               0x0303 /* GL_ONE_MINUS_SRC_ALPHA */};

class RenderNode : public BaseNode {
 public:
  explicit RenderNode(std::string name) : BaseNode(std::move(name)) {}
  RenderNode(std::string name, DrawLayer layer) : BaseNode(std::move(name)), drawLayer(layer) {}

  void Accept(NodeVisitor& visitor) override;
  // Adds this node's render commands; called only while the node is visible.
  virtual void Render(RenderInterface* renderInterface, RenderData data) = 0;
  virtual AABB GetLocalBounds() = 0;
  virtual AABB GetWorldBounds() = 0;

  VerticeSpace renderSpace = VerticeSpace::World;
  DrawLayer drawLayer = DrawLayer::INVALID;
  BlendState blendState = kDefaultBlendState;
};

// Bounds without drawing, for objects that have no graphics.
class AABBNode : public RenderNode {
 public:
  AABBNode(Transform* transform, AABB box)
      : RenderNode("<AABBNode>", DrawLayer::Invisible), box(box), transform(transform) {}

  void Render(RenderInterface*, RenderData) override {}
  AABB GetLocalBounds() override { return box; }
  AABB GetWorldBounds() override;

  AABB box;
  Transform* transform;  // not owned
};

}  // namespace vantorq::rendering
