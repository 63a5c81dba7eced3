#pragma once
// Tells an object with a box body which of its four sides touch something:
// counts the contacts of each own fixture role, posts SensorTouchWall at a
// side sensor's first contact and SensorLeaveWall at the end of its last, and
// answers whether a side touches a wall.

#include <map>
#include <vector>

#include "game/events/physicsevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

// The sensor role of a side; UNUSED with a warning for any other value.
FixtureID BoxBodySideToFixtureID(BoxBodySensorSides side);

class WallSensorEventComponent : public GameComponent<WallSensorEventComponent> {
 public:
  explicit WallSensorEventComponent(const ComponentCreationData& data);
  ~WallSensorEventComponent() override;

  // Whether the side's sensor touches at least one WALL fixture.
  bool HasContact(BoxBodySensorSides side);

  void OnBeginContact(const BeginContactDetailEvent& event);
  void OnEndContact(const EndContactDetailEvent& event);

  std::map<FixtureID, std::vector<FixtureID>> contacts;
};

}  // namespace vantorq
