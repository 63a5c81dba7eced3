#pragma once
// Moves its object along a path at constant speed: once, in a loop, or back
// and forth. The path is the object's own map shape, or the shape of another
// object with a FollowPathComponent named by pathObjectName (bound once the
// level is built). Closed shapes run reversed and back to their start; a
// polyline runs as drawn. "start_follow" and "stop_follow" user events switch
// it on and off; stopping keeps its place on the path.

#include <cstddef>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "game/events/triggerevents.h"
#include "game/gameobject/component.h"
#include "game/valueparsing/namedenums.h"

namespace vantorq {

class FollowPathComponent : public GameComponent<FollowPathComponent> {
 public:
  explicit FollowPathComponent(const ComponentCreationData& data);

  void OnWorldBuildComplete() override;
  void Update(float dt) override;
  void OnCustomUserEvent(const CustomUserEvent& event);

  // The path from shape points (relative to their object) of the shape type.
  // A path without length is left empty with a warning: its follower stays.
  void BuildPath(const std::vector<glm::vec2>& points, TMXObjectShapeType type);
  struct Segment {
    float start = 0.0f;  // distance along the path where the segment begins
    std::size_t index = 0;
  };
  // The segment holding the distance, walking from the one found last.
  Segment FindSegment(float distance);

  std::string pathObjectName;
  PathFollowMode followMode = PathFollowMode::None;
  float moveSpeed = 0.0f;  // pixels per second
  bool isActive = false;

  std::vector<glm::vec2> ownPoints;
  TMXObjectShapeType ownShapeType = TMXObjectShapeType::Rect;
  // Never two equal points in a row, so every segment has a length.
  std::vector<glm::vec2> path;
  TMXObjectShapeType pathShapeType = TMXObjectShapeType::Rect;
  float totalLength = 0.0f;
  glm::vec2 basePosition{0.0f, 0.0f};
  float t = 0.0f;
  float direction = 1.0f;
  Segment cached;

 private:
  float SegmentLength_(std::size_t index) const;
};

}  // namespace vantorq
