/*
 * The shared state is contacts, which maps each own fixture role to the roles it currently
 * touches, one entry per contact. It is fed only by the detail events that PhysicsContactHandler
 * puts on the object's queue, so HasContact answers as of the last delivered event. Touch and
 * leave events are posted when a list goes from empty to one entry and when it is empty after an
 * end.
 */
#include "game/components/physics/wallsensoreventcomponent.h"

#include <algorithm>

#include "common/log/log.h"
#include "game/components/physics/physicscontacthandler.h"
#include "game/gameobject/requirecomponent.h"

namespace vantorq {

namespace {
// For a role that is not a side sensor, side stays unassigned, so callers may read it only after
// true.
bool SideOfRole(FixtureID role, BoxBodySensorSides& side) {
  switch (role) {
    case FixtureID::SENSOR_LEFT:
      side = BoxBodySensorSides::Left;
      return true;
    case FixtureID::SENSOR_TOP:
      side = BoxBodySensorSides::Top;
      return true;
    case FixtureID::SENSOR_RIGHT:
      side = BoxBodySensorSides::Right;
      return true;
    case FixtureID::SENSOR_BOTTOM:
      side = BoxBodySensorSides::Bottom;
      return true;
    default:
      return false;
  }
}
}  // namespace

FixtureID BoxBodySideToFixtureID(BoxBodySensorSides side) {
  switch (side) {
    case BoxBodySensorSides::Left:
      return FixtureID::SENSOR_LEFT;
    case BoxBodySensorSides::Top:
      return FixtureID::SENSOR_TOP;
    case BoxBodySensorSides::Right:
      return FixtureID::SENSOR_RIGHT;
    case BoxBodySensorSides::Bottom:
      return FixtureID::SENSOR_BOTTOM;
  }
  // Reached only by a value that none of the cases lists; HasContact turns the UNUSED result into
  // false.
  VANTORQ_LOG_WARN("invalid box body side");
  return FixtureID::UNUSED;
}

WallSensorEventComponent::WallSensorEventComponent(const ComponentCreationData& data)
    : GameComponent<WallSensorEventComponent>(data) {
  // The result is not kept: the call only makes construction fail when no handler is there to
  // queue contact events.
  RequireComponent<PhysicsContactHandler>(
      gameObject, "vantorq::WallSensorEventComponent::WallSensorEventComponent",
      "PhysicsContactHandler");
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &WallSensorEventComponent::OnBeginContact));
  connections.push_back(queue.Connect(this, &WallSensorEventComponent::OnEndContact));
}

WallSensorEventComponent::~WallSensorEventComponent() = default;

bool WallSensorEventComponent::HasContact(BoxBodySensorSides side) {
  const FixtureID role = BoxBodySideToFixtureID(side);
  if (role == FixtureID::UNUSED) return false;
  // Indexing adds an empty list for a side that has not touched anything yet, which is why this
  // method cannot be const.
  const std::vector<FixtureID>& touching = contacts[role];
  return std::find(touching.begin(), touching.end(), FixtureID::WALL) != touching.end();
}

void WallSensorEventComponent::OnBeginContact(const BeginContactDetailEvent& event) {
  std::vector<FixtureID>& touching = contacts[event.own.fixtureId];
  // Duplicates are kept on purpose of counting: two WALL fixtures give sizes 1 and 2, and only the
  // first posts a touch. The first end leaves one entry, and the second empties the list and posts
  // the leave.
  touching.push_back(event.other.fixtureId);
  BoxBodySensorSides side;
  if (touching.size() == 1 && SideOfRole(event.own.fixtureId, side)) {
    SensorTouchWall touch;
    touch.side = side;
    // Any role can be the first contact, not just WALL, so a side may have posted a touch while
    // HasContact is still false.
    touch.other = event.other.fixtureId;
    gameObject->PostEvent(touch);
  }
}

void WallSensorEventComponent::OnEndContact(const EndContactDetailEvent& event) {
  std::vector<FixtureID>& touching = contacts[event.own.fixtureId];
  const auto it = std::find(touching.begin(), touching.end(), event.other.fixtureId);
  // Removes a single entry, so other contacts with the same role stay counted.
  if (it != touching.end()) touching.erase(it);
  BoxBodySensorSides side;
  if (touching.empty() && SideOfRole(event.own.fixtureId, side)) {
    SensorLeaveWall leave;
    leave.side = side;
    // The role that left last, which can differ from the one in the touch event if several
    // contacts overlapped.
    leave.other = event.other.fixtureId;
    gameObject->PostEvent(leave);
  }
}

}  // namespace vantorq
