/*
 * Builds soft-edged geometry into a renderer node and drives that node's alpha from creation to
 * shutdown. Each constructor reads the properties, makes the node and starts the fade before
 * geometry is generated, as the fade writes to the node at once. Update and the shutdown handler
 * pass straight on to the shared fade, which tells the object to wait and later that the component
 * is done. A configured shape can be rebuilt at any time, while one taken from the object's bounds
 * is generated once in the constructor.
 */
#include "game/components/graphics/shapecomponents.h"

#include <algorithm>
#include <vector>

#include "common/platform/runtimeerror.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/util/vertice/verticegenerator.h"

namespace vantorq {

namespace {

// The colour is still in the range 0..255 here; its users divide it by 255. The fade times are in
// seconds.
struct CommonShapeProperties {
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  glm::vec4 color{0.0f};
  float falloff = 0.0f;
};

CommonShapeProperties ReadCommon(const ComponentCreationData& data) {
  CommonShapeProperties read;
  read.fadeIn = PropertyGet::as<float>(data, "fadeIn");
  read.fadeOut = PropertyGet::as<float>(data, "fadeOut");
  read.color = PropertyGet::as<glm::vec4>(data, "color");
  read.falloff = PropertyGet::as<float>(data, "falloff");
  return read;
}

// The node over the object's own transform, so that the shape moves with it.
rendering::DefaultVerticeRenderer* MakeNode(const ComponentCreationData& data, glm::vec4 color,
                                            float lightInfluence) {
  GameObject* object = data.gameObject;
  // The node starts without vertices, so nothing is drawn until geometry is generated into it.
  auto* node = object->GetObjectNode()->AddChild<rendering::DefaultVerticeRenderer>(
      object->GetTransform(), nullptr, nullptr, VerticeView(), object->GetDrawLayer());
  node->color = color / 255.0f;
  node->lightInfluence = lightInfluence;
  return node;
}

// The bounds go together with the vertices, so a shape that is then not rebuilt leaves no old
// extent behind.
void ResetNode(rendering::DefaultVerticeRenderer& node) {
  node.vertices.clear();
  node.bounds = AABB{};
}

// Takes the pointer by reference and clears it, so the caller keeps no pointer to the removed
// node. Null is allowed.
void RemoveNode(GameObject* object, rendering::DefaultVerticeRenderer*& node) {
  if (node != nullptr) object->GetObjectNode()->RemoveChild(node);
  node = nullptr;
}
}  // namespace

void ShapeFade::Start(GameObject* object, ComponentBase* component,
                      rendering::DefaultVerticeRenderer* node, float fadeInSeconds,
                      float fadeOutSeconds, float alpha) {
  object_ = object;
  component_ = component;
  node_ = node;
  fadeIn = fadeInSeconds;
  fadeOut = fadeOutSeconds;
  fade.from = 0.0f;
  fade.to = alpha;
  fade.duration = fadeIn;
  fade.elapsed = 0.0f;
  // Clamped because the target comes from the definition: a colour alpha of 510 gives a target of
  // 2, which is shown as 1.
  node_->alpha = std::clamp(fade.Value(), 0.0f, 1.0f);
}

void ShapeFade::Update(float dt) {
  fade.elapsed += dt;
  node_->alpha = std::clamp(fade.Value(), 0.0f, 1.0f);
  // The end of the shutdown is reported only from here, so even a fade-out of zero length needs
  // one more Update. The flag keeps later updates from reporting it again.
  if (fade.elapsed >= fade.duration && shuttingDown && !shutdownReported) {
    shutdownReported = true;
    object_->PostEvent(ComponentShutdownComplete(component_));
  }
}

void ShapeFade::OnShutdown() {
  // A second shutdown event must not restart the fade or post another wait, since the completion
  // is reported only once.
  if (shuttingDown) return;
  object_->PostEvent(WaitForComponentShutdown(component_));
  // Starting at the shown alpha avoids a jump: a shutdown during the fade-in at 0.4 goes from 0.4
  // to 0 and still takes the whole fade-out time.
  fade.from = node_->alpha;
  fade.to = 0.0f;
  fade.duration = fadeOut;
  fade.elapsed = 0.0f;
  shuttingDown = true;
}

ShapeComponent::ShapeComponent(const ComponentCreationData& data)
    : GameComponent<ShapeComponent>(data) {
  const CommonShapeProperties common = ReadCommon(data);
  falloff = common.falloff;
  shape = PropertyGet::as<TMXObjectShapeType>(data, "shape");
  offset = PropertyGet::as<glm::vec2>(data, "offset");
  dimension = PropertyGet::as<glm::vec2>(data, "dimension");
  const bool waitForBuildEvent = PropertyGet::as<bool>(data, "waitForBuildEvent");
  const float lightInfluence = PropertyGet::as<float>(data, "lightInfluence");
  node = MakeNode(data, common.color, lightInfluence);
  fading.Start(gameObject, this, node, common.fadeIn, common.fadeOut, common.color.a / 255.0f);
  // When the shape waits, its node stays empty until BuildShape is called, for example by
  // OnScaleLength.
  if (!waitForBuildEvent) BuildShape(dimension);
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &ShapeComponent::OnShutdown));
  connections.push_back(queue.Connect(this, &ShapeComponent::OnScaleLength));
}

ShapeComponent::~ShapeComponent() { RemoveNode(gameObject, node); }

void ShapeComponent::Update(float dt) { fading.Update(dt); }

void ShapeComponent::BuildShape(glm::vec2 d) {
  ResetNode(*node);
  if (shape != TMXObjectShapeType::Rect && shape != TMXObjectShapeType::Ellipse) return;
  // The extents are halves: an offset of (0, 0) with d = (10, 5) gives corners from (-10, -5) to
  // (10, 5), a shape of 20 by 10.
  const std::vector<glm::vec2> points = {
      offset + glm::vec2(-d.x, -d.y), offset + glm::vec2(-d.x, d.y), offset + glm::vec2(d.x, d.y),
      offset + glm::vec2(d.x, -d.y)};
  if (shape == TMXObjectShapeType::Rect) {
    vertice::GenerateQuadWithFalloff(node->vertices, points, falloff, vertice::kWhite);
  } else {
    vertice::GenerateEllipseWithFalloff(node->vertices, points, falloff, vertice::kWhite);
  }
  node->UpdateBounds();
}

void ShapeComponent::OnShutdown(const ShutdownComponentEvent&) { fading.OnShutdown(); }

void ShapeComponent::OnScaleLength(const ScaleObjectLength& event) {
  const float newHalf = 0.5f * event.length;
  // A shape without width has no proportion to keep: its centre stays.
  if (dimension.x != 0.0f) offset.x = offset.x * (newHalf / dimension.x);
  dimension.x = newHalf;
  BuildShape(dimension);
}

LightShapeComponent::LightShapeComponent(const ComponentCreationData& data)
    : ShapeComponent(data), ClassIdOverwriteBase<LightShapeComponent, ShapeComponent>(this) {
  // The base constructor has already made the node in the object's own layer; only the layer
  // differs for a light.
  node->drawLayer = rendering::DrawLayer::Light;
}

ShapeFromBoundsComponent::ShapeFromBoundsComponent(const ComponentCreationData& data)
    : GameComponent<ShapeFromBoundsComponent>(data) {
  // Checked before the node is made, so a throw here leaves nothing behind in the scene graph.
  if (data.shape == nullptr || data.shape->points.empty()) {
    VANTORQ_THROW("invalid object bounds (empty)'");
  }
  const CommonShapeProperties common = ReadCommon(data);
  const float lightInfluence = PropertyGet::as<float>(data, "lightInfluence");
  node = MakeNode(data, common.color, lightInfluence);
  fading.Start(gameObject, this, node, common.fadeIn, common.fadeOut, common.color.a / 255.0f);
  const std::vector<glm::vec2>& points = data.shape->points;
  bool drawn = true;
  switch (data.shape->shapeType) {
    case TMXObjectShapeType::Rect:
      vertice::GenerateQuadWithFalloff(node->vertices, points, common.falloff, vertice::kWhite);
      break;
    case TMXObjectShapeType::Ellipse:
      vertice::GenerateEllipseWithFalloff(node->vertices, points, common.falloff, vertice::kWhite);
      break;
    case TMXObjectShapeType::Polygon: {
      // The polygon's points are handed over back to front, which turns their winding round; the
      // other shapes keep the map's order.
      const std::vector<glm::vec2> reversed(points.rbegin(), points.rend());
      vertice::GeneratePolygonWithFalloff(node->vertices, reversed, common.falloff,
                                          vertice::kWhite);
      break;
    }
    default:
      drawn = false;  // lines and points have no area
      break;
  }
  if (drawn) node->UpdateBounds();
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &ShapeFromBoundsComponent::OnShutdown));
}

ShapeFromBoundsComponent::~ShapeFromBoundsComponent() { RemoveNode(gameObject, node); }

void ShapeFromBoundsComponent::Update(float dt) { fading.Update(dt); }

void ShapeFromBoundsComponent::OnShutdown(const ShutdownComponentEvent&) { fading.OnShutdown(); }

}  // namespace vantorq
