#include "game/components/system/debuggameobjectrenderercomponent.h"

#include "core/coreinterface.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"

namespace vantorq {

DebugGameObjectRendererComponent::DebugGameObjectRendererComponent(
    const ComponentCreationData& data)
    : GameComponent<DebugGameObjectRendererComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 0),
      node_(data.objectNode->AddChild<rendering::DefaultVerticeRenderer>(
          data.transform, nullptr, nullptr, VerticeView(), rendering::DrawLayer::SceneOverlay)) {}

DebugGameObjectRendererComponent::~DebugGameObjectRendererComponent() = default;

// Filling the node with outlines belongs to the debug tools; until then the
// events pass by untouched.
void DebugGameObjectRendererComponent::OnSystemEvent(SystemEvent&) {}

}  // namespace vantorq
