/*
 * While drawAabb is on, each frame's BeforeRender event rebuilds an overlay of the objects in the
 * camera's view. Their boxes and positions are turned into coloured shapes in the vertices of
 * node_, which sits in the SceneOverlay layer. Nothing carries over between frames: Clear_ empties
 * both the object list and the geometry before they are filled again.
 */
#include "game/components/system/debuggameobjectrenderercomponent.h"

#include "config/configloader.h"
#include "config/gamedata.h"
#include "coreinterface/coreinterface.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/camera.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/util/vertice/verticegenerator.h"

namespace vantorq {

// A declaration is enough, since the type only serves as the template argument of HasComponent.
class TiledLayerComponent;

namespace {
constexpr vertice::Color kMagenta{255, 0, 255, 255};
constexpr vertice::Color kCyan{0, 255, 255, 255};
constexpr vertice::Color kFaintWhite{255, 255, 255, 64};
constexpr float kMarkRadius = 10.0f;
}  // namespace

DebugGameObjectRendererComponent::DebugGameObjectRendererComponent(
    const ComponentCreationData& data)
    : GameComponent<DebugGameObjectRendererComponent>(data),
      SystemEventHandler(data.core->GetSystemEventQueue(), 0),
      node_(data.objectNode->AddChild<rendering::DefaultVerticeRenderer>(
          data.transform, nullptr, nullptr, VerticeView(), rendering::DrawLayer::SceneOverlay)) {}

DebugGameObjectRendererComponent::~DebugGameObjectRendererComponent() = default;

void DebugGameObjectRendererComponent::Clear_() {
  objects_.clear();
  node_->vertices.clear();
  node_->bounds = AABB{};
}

void DebugGameObjectRendererComponent::OnSystemEvent(SystemEvent& event) {
  // Tested before the kind of event, so with the setting off any system event that arrives removes
  // the leftover shapes.
  if (!config::globalGamedata.drawAabb) {
    Clear_();
    return;
  }
  // The code is compared with a frame stage only after the event is known to be a Frame event.
  if (!event.Is(SystemEventType::Frame) ||
      event.code != static_cast<std::int32_t>(FrameStage::BeforeRender)) {
    return;
  }
  Clear_();
  const glm::vec4 rect = core->GetCamera().GetViewRect();
  AABB view;
  view.min = {rect.x, rect.y};
  // The view rectangle holds position and size: (100, 50, 640, 360) gives a maximum of (740, 410).
  view.max = {rect.x + rect.z, rect.y + rect.w};
  core->GetGameObjectList().CollectInView(view, objects_);

  const auto start =
      config::GetValue("debug.rendering.aabb.start_layer").as<rendering::DrawLayer>();
  const auto end = config::GetValue("debug.rendering.aabb.end_layer").as<rendering::DrawLayer>();
  const int visibility = config::GetValue("debug.rendering.aabb.visibility").as<int>();
  // Only the low 8 bits become the fill's alpha, so 255 is opaque, 256 wraps to 0 and 300 to 44.
  const vertice::Color fill{255, 0, 255, static_cast<std::uint8_t>(visibility & 0xFF)};
  std::vector<Vertice>& out = node_->vertices;
  for (GameObject* object : objects_) {
    if (object->HasComponent<TiledLayerComponent>()) continue;
    const auto layer = object->GetDrawLayer();
    // Both ends are included; a start layer above the end layer leaves nothing to draw.
    if (layer < start || layer > end) continue;
    rendering::Transform* transform = object->GetTransform();
    // A pending transform is brought up to date first, or the marker could show an earlier
    // position.
    if (transform->IsDirty()) transform->UpdateWorldTransform();
    const AABB box = object->GetAABB();
    const glm::vec2 at = transform->GetWorldPosition();
    // A box of four zeros counts as no bounds, as does one whose minimum exceeds its maximum; such
    // objects get a circle instead. A box with equal non-zero corners still passes.
    const bool hasBounds = (box.min != glm::vec2(0.0f) || box.max != glm::vec2(0.0f)) &&
                           box.min.x <= box.max.x && box.min.y <= box.max.y;
    if (hasBounds) {
      vertice::GenerateRect(out, box.min, box.max - box.min, fill);
      vertice::GenerateRectOutline(out, box.min, box.max - box.min, kMagenta);
    } else {
      vertice::GenerateCircle(out, at, kMarkRadius, kFaintWhite);
      vertice::GenerateCircleOutline(out, at, kMarkRadius, vertice::kWhite);
    }
    // The cross marks the object's world position, which need not be the middle of its box. Each
    // arm is kMarkRadius long, so a line spans 20 units.
    vertice::GenerateLine(out, at - glm::vec2(kMarkRadius, 0.0f), at + glm::vec2(kMarkRadius, 0.0f),
                          2, kMagenta);
    vertice::GenerateLine(out, at - glm::vec2(0.0f, kMarkRadius), at + glm::vec2(0.0f, kMarkRadius),
                          2, kCyan);
  }
}

}  // namespace vantorq
