/*
 * Turns a map shape into a list of points and places the object on it by distance travelled.
 * BuildPath must have filled path before Update does anything: the constructor calls it for the
 * object's own shape, OnWorldBuildComplete for another object's. Update turns the running time t
 * into a distance, FindSegment finds the segment that holds it, and the position is interpolated
 * there and added to basePosition. An empty path is the state for "nothing to follow".
 */
#include "game/components/functions/followpathcomponent.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "common/log/log.h"
#include "common/platform/runtimeerror.h"
#include "game/entityfactory/entityfactory.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

FollowPathComponent::FollowPathComponent(const ComponentCreationData& data)
    : GameComponent<FollowPathComponent>(data) {
  pathObjectName = PropertyGet::as<std::string>(data, "pathObjectName");
  followMode = PropertyGet::as<PathFollowMode>(data, "followMode");
  moveSpeed = PropertyGet::as<float>(data, "moveSpeed");
  isActive = PropertyGet::as<bool>(data, "isActive");
  // Kept even when this object follows another one's path, because other followers may read these
  // points.
  if (data.shape != nullptr) {
    ownPoints = data.shape->points;
    ownShapeType = data.shape->shapeType;
  }
  if (pathObjectName.empty()) {
    if (ownPoints.empty()) {
      VANTORQ_THROW("no local points and no external object specified '" << gameObject->GetName()
                                                                         << "'");
    }
    basePosition = gameObject->GetTransform()->GetPosition();
    BuildPath(ownPoints, ownShapeType);
  }
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &FollowPathComponent::OnCustomUserEvent));
}

// The named object may be created after this one, so the lookup waits for the whole level. If it
// fails, path stays empty and Update leaves the object alone.
void FollowPathComponent::OnWorldBuildComplete() {
  if (pathObjectName.empty()) return;
  GameObject* owner = gameObjectList->FindGameObjectByName(pathObjectName);
  if (owner == nullptr) {
    VANTORQ_LOG_WARN("target object '" << pathObjectName << "' not found");
    return;
  }
  const FollowPathComponent* source = owner->GetComponent<FollowPathComponent>();
  if (source == nullptr) {
    VANTORQ_LOG_WARN("target object '" << pathObjectName << "' has no 'FollowPathComponent'");
    return;
  }
  // Read once: if the path's owner moves later, the path does not move with it.
  basePosition = owner->GetTransform()->GetPosition();
  // Takes the source's raw points and not its path, so it does not matter which of the two is
  // called first.
  BuildPath(source->ownPoints, source->ownShapeType);
}

void FollowPathComponent::BuildPath(const std::vector<glm::vec2>& points, TMXObjectShapeType type) {
  std::vector<glm::vec2> ordered = points;
  // A closed shape A, B, C becomes C, B, A, C; the repeated start supplies the closing segment.
  if (type != TMXObjectShapeType::Polyline && !ordered.empty()) {
    std::reverse(ordered.begin(), ordered.end());
    ordered.push_back(ordered.front());
  }
  // A point repeated in a row would be a segment without length, whose
  // position along it is 0 / 0.
  path.clear();
  for (const glm::vec2& point : ordered) {
    if (path.empty() || point != path.back()) path.push_back(point);
  }
  pathShapeType = type;
  totalLength = 0.0f;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) totalLength += SegmentLength_(i);
  // The remembered segment belongs to the former path, and its index could lie outside the new
  // one.
  cached = Segment{};
  // Written as a negation so that a NaN length is caught too. Emptying path is what makes Update
  // skip the object.
  if (!(totalLength > 0.0f) || !std::isfinite(totalLength)) {
    VANTORQ_LOG_WARN("path of '" << gameObject->GetName() << "' has no length (" << points.size()
                                 << " point(s)"
                                 << (pathObjectName.empty() ? "" : " of '" + pathObjectName + "'")
                                 << "), the object stays where it is");
    path.clear();
    totalLength = 0.0f;
  }
}

float FollowPathComponent::SegmentLength_(std::size_t index) const {
  return glm::distance(path[index], path[index + 1]);
}

// Successive frames ask for nearby distances, so the walk from the remembered segment is short.
// With lengths 3, 4 and 5, distance 8 walks from the start over 3 to 7 and gives index 2; a
// following 2 walks back to index 0. The path must hold at least two points, which BuildPath
// ensures unless it is empty.
FollowPathComponent::Segment FollowPathComponent::FindSegment(float distance) {
  if (distance >= totalLength) {
    const std::size_t last = path.size() - 2;
    return Segment{totalLength - SegmentLength_(last), last};
  }
  // The walk's sums may stray from the total by rounding: it never steps
  // off either end of the path.
  while (true) {
    if (distance <= 0.0f) return Segment{};
    if (distance < cached.start) {
      if (cached.index == 0) {
        cached.start = 0.0f;
        return cached;
      }
      --cached.index;
      cached.start -= SegmentLength_(cached.index);
      continue;
    }
    const float end = cached.start + SegmentLength_(cached.index);
    if (distance <= end || cached.index + 2 >= path.size()) return cached;
    cached.start = end;
    ++cached.index;
  }
}

void FollowPathComponent::Update(float dt) {
  if (!isActive || followMode == PathFollowMode::None || path.empty()) return;
  float s = 0.0f;
  switch (followMode) {
    case PathFollowMode::Forward:
      // t counts seconds, not distance: a new moveSpeed applies to all the time so far and makes
      // the object jump. It runs on past the end of the path, where the clamp below holds the
      // object.
      t += dt;
      s = t * moveSpeed;
      break;
    case PathFollowMode::ForwardLoop:
      t += dt;
      s = t * moveSpeed;
      // s keeps its value for this frame, so the object is placed at the end once before it begins
      // again; the overshoot is dropped.
      if (s >= totalLength) t = 0.0f;
      break;
    case PathFollowMode::ForwardBackwards: {
      const float u = moveSpeed * t;
      // Turning is decided from the time before the step, so s may lie slightly outside the path
      // for a frame. Testing direction as well keeps it from turning again before it is back
      // inside.
      if (u <= 0.0f && direction == -1.0f) {
        direction = 1.0f;
      } else if (u >= totalLength && direction == 1.0f) {
        direction = -1.0f;
      }
      t += dt * direction;
      s = t * moveSpeed;
      break;
    }
    case PathFollowMode::None:
      return;
  }
  const Segment segment = FindSegment(s);
  const glm::vec2 from = path[segment.index];
  const glm::vec2 to = path[segment.index + 1];
  // With a last segment from 7 to 12 and s at 13, the fraction 1.2 is cut to 1 and the object
  // stands on the end point.
  const float f = std::clamp((s - segment.start) / SegmentLength_(segment.index), 0.0f, 1.0f);
  gameObject->GetTransform()->SetPosition(basePosition + from + f * (to - from));
}

void FollowPathComponent::OnCustomUserEvent(const CustomUserEvent& event) {
  if (event.name == "start_follow") {
    isActive = true;
  } else if (event.name == "stop_follow") {
    isActive = false;
  }
}

}  // namespace vantorq
