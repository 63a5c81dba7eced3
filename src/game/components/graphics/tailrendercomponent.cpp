/*
 * Builds a textured strip through the positions an object has passed. Each update advances the
 * clock, records the object's world position and rebuilds the vertices from the points still
 * within lifeTime; age sets opacity and width, and distance along the path sets the texture
 * coordinate. Points stay in time order, which the expiry search relies on. On shutdown the
 * component asks the object to wait, stops recording and reports completion once the last point
 * has expired.
 */
#include "game/components/graphics/tailrendercomponent.h"

#include <algorithm>
#include <cmath>

#include "coreinterface/coreinterface.h"
#include "game/components/graphics/atlasimagecomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/scenegraph/nodes/defaultverticerenderer.h"
#include "graphics/scenegraph/transform.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

namespace {

// Turns the direction by 90 degrees: from (0, 0) to (3, 4) gives (-0.8, 0.6). Coincident points
// give a zero vector instead of a division by zero.
glm::vec2 UnitPerpendicular(glm::vec2 from, glm::vec2 to) {
  const glm::vec2 d = to - from;
  const float length = std::hypot(d.x, d.y);
  if (length <= 0.0f) return {0.0f, 0.0f};
  return glm::vec2{-d.y, d.x} / length;
}

Vertice Corner(glm::vec2 position, glm::vec2 uv, float fade) {
  Vertice vertex;
  vertex.position = position;
  vertex.uv = uv;
  vertex.color.rgba[3] = static_cast<std::uint8_t>(fade * 255.0f);
  return vertex;
}
}  // namespace

TailRenderComponent::TailRenderComponent(const ComponentCreationData& data)
    : GameComponent<TailRenderComponent>(data),
      tailWidth(PropertyGet::as<float>(data, "tailWidth")),
      falloffStartTime(PropertyGet::as<float>(data, "falloffStartTime")),
      lifeTime(PropertyGet::as<float>(data, "lifeTime")),
      tailWidthFalloffFactor(PropertyGet::as<float>(data, "tailWidthFalloffFactor")) {
  const auto lightInfluence = PropertyGet::as<float>(data, "lightInfluence");
  const auto resourceId = PropertyGet::as<std::string>(data, "resourceId");
  const auto imageId = PropertyGet::as<std::string>(data, "imageId");

  const AtlasFrameRef image = LookUpAtlasFrameOrEmpty(core, resourceId, imageId);
  frame = image.frame;
  const glow::Texture* texture = image.texture;

  ownTransform = std::make_unique<rendering::Transform>();
  auto renderer = std::make_unique<rendering::DefaultVerticeRenderer>(
      ownTransform.get(), texture, nullptr, VerticeView(), data.drawLayer);
  if (texture != nullptr) renderer->samplerFilter = rendering::kLinearFilter;
  renderer->lightInfluence = lightInfluence;
  node = data.objectNode->AddChild(std::move(renderer));

  Record(gameObject->GetTransform()->GetWorldPosition());
  shutdownConnection = gameObject->GetEventQueue().Connect(this, &TailRenderComponent::OnShutdown);
}

// The strip ages out; the object waits for it.
void TailRenderComponent::OnShutdown(const ShutdownComponentEvent&) {
  if (shuttingDown) return;
  shuttingDown = true;
  gameObject->PostEvent(WaitForComponentShutdown(this));
}

TailRenderComponent::~TailRenderComponent() {
  // The renderer was given a plain pointer to ownTransform, so it leaves the tree before the
  // members are destroyed.
  if (node != nullptr && node->parent != nullptr) node->parent->RemoveChild(node);
}

void TailRenderComponent::Record(glm::vec2 position) {
  // A resting object adds no points, which avoids zero-length segments; once its last point has
  // expired, the empty list lets the same position in again as a new start.
  if (points.empty() || position != lastPosition) points.push_back({position, clock});
  lastPosition = position;
}

float TailRenderComponent::Fade(float age) const {
  // A lifetime no longer than the fall-off start fades at once at lifeTime.
  if (lifeTime <= falloffStartTime) return age < lifeTime ? 1.0f : 0.0f;
  // With falloffStartTime 0.5 and lifeTime 1.5, ages up to 0.5 give 1, age 1.0 gives 0.5, and ages
  // from 1.5 on give 0.
  const float clamped = std::clamp(age, falloffStartTime, lifeTime);
  return 1.0f - (clamped - falloffStartTime) / (lifeTime - falloffStartTime);
}

void TailRenderComponent::Update(float dt) {
  clock += dt;
  if (!shuttingDown) Record(gameObject->GetTransform()->GetWorldPosition());
  Rebuild();
  // Tested after Rebuild, which drops the expired points; completed keeps the event to a single
  // post.
  if (shuttingDown && points.empty() && !completed) {
    completed = true;
    gameObject->PostEvent(ComponentShutdownComplete(this));
  }
}

void TailRenderComponent::Rebuild() {
  // Cleared before the early return below, so a trail with fewer than two points leaves no old
  // strip behind.
  node->vertices.clear();
  node->bounds = AABB{};
  const float oldest = clock - lifeTime;
  const auto firstKept =
      std::lower_bound(points.begin(), points.end(), oldest,
                       [](const TrailPoint& point, float time) { return point.time < time; });
  points.erase(points.begin(), firstKept);
  if (points.size() < 2) return;

  float total = 0.0f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    total += std::hypot(points[i + 1].position.x - points[i].position.x,
                        points[i + 1].position.y - points[i].position.y);

  // Inner points take the mean of both neighbouring segments' normals, so adjoining pieces share
  // their corners. The mean is not rescaled: at a right-angle turn its length is about 0.71, and
  // the strip narrows there.
  auto normalAt = [this](std::size_t i) {
    if (i == 0) return UnitPerpendicular(points[0].position, points[1].position);
    if (i + 1 == points.size())
      return UnitPerpendicular(points[i - 1].position, points[i].position);
    return (UnitPerpendicular(points[i - 1].position, points[i].position) +
            UnitPerpendicular(points[i].position, points[i + 1].position)) *
           0.5f;
  };
  auto uAt = [this, total](float s) {
    const float t = total > 0.0f ? s / total : 0.0f;
    return (1.0f - t) * frame.uvs[0].x + t * frame.uvs[3].x;
  };

  float s = 0.0f;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const glm::vec2 p = points[i].position;
    const glm::vec2 q = points[i + 1].position;
    const float next = s + std::hypot(q.x - p.x, q.y - p.y);
    const float f = Fade(clock - points[i].time);
    const float g = Fade(clock - points[i + 1].time);
    // Half-widths, as the corners lie on both sides of the path. With tailWidth 10, factor 0.2 and
    // fade 0.5: 10 * (0.5 * 0.2 + 0.5) = 6.
    const float h = tailWidth * ((1.0f - f) * tailWidthFalloffFactor + f);
    const float k = tailWidth * ((1.0f - g) * tailWidthFalloffFactor + g);
    const glm::vec2 n = normalAt(i);
    const glm::vec2 m = normalAt(i + 1);
    const float u = uAt(s);
    const float w = uAt(next);
    const Vertice a = Corner(p - n * h, {u, frame.uvs[0].y}, f);
    const Vertice b = Corner(p + n * h, {u, frame.uvs[1].y}, f);
    const Vertice c = Corner(q - m * k, {w, frame.uvs[3].y}, g);
    const Vertice d = Corner(q + m * k, {w, frame.uvs[2].y}, g);
    // Two triangles sharing the edge from b to c.
    node->vertices.insert(node->vertices.end(), {a, b, c, b, d, c});
    s = next;
  }
  node->UpdateBounds();
}

}  // namespace vantorq
