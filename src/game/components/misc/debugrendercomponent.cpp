/*
 * Ties one vertex node to the component's lifetime and its contents to a single frame. The
 * constructor creates the node and registers the component, and the frame event clears what others
 * have appended since.
 */
#include "game/components/misc/debugrendercomponent.h"

#include "coreinterface/coreinterface.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"

namespace vantorq {

DebugRenderComponent::DebugRenderComponent(const ComponentCreationData& data)
    : GameComponent<DebugRenderComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 0),
      node_(data.objectNode->AddChild<rendering::DefaultVerticeRenderer>(
          data.transform, nullptr, nullptr, VerticeView(), rendering::DrawLayer::DebugOverlay)) {
  GlobalObjectRegistry::Get().RegisterDebugRenderComponent(this, gameObject);
}

DebugRenderComponent::~DebugRenderComponent() {
  // Leaves the registry before the node goes, so that a lookup cannot lead to a removed node.
  GlobalObjectRegistry::Get().UnregisterDebugRenderComponent(this);
  // A node without a parent has already been taken out and is not removed again.
  if (node_->parent != nullptr) node_->parent->RemoveChild(node_);
}

void DebugRenderComponent::OnSystemEvent(SystemEvent& event) {
  if (!event.Is(SystemEventType::Frame) ||
      event.code != static_cast<std::int32_t>(FrameStage::FrameBegin)) {
    return;
  }
  node_->vertices.clear();
  // Reset together with the vertices, or the bounds would still span the previous frame's
  // geometry.
  node_->bounds = AABB{};
}

}  // namespace vantorq
