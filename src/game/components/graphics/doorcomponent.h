#pragma once
// A door driven through its skeleton's animations: it opens and closes when
// the player uses it or on the user events "open_door" and "close_door",
// plays the transition animation and then its idle loop, and settles once the
// skeleton reports the transition complete. With alwaysRevertState every
// transition is undone once it has finished; with forceDoorEvents a request
// restarts its transition whatever the door's state.

#include <cstdint>
#include <string>

#include "game/events/spineevents.h"
#include "game/events/triggerevents.h"
#include "game/events/useevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

enum class DoorState : std::int32_t {
  Opening = 0,
  Open = 1,
  OpenLooping = 2,
  Closing = 3,
  Closed = 4,
  ClosedLooping = 5,
};

class DoorComponent : public GameComponent<DoorComponent> {
 public:
  explicit DoorComponent(const ComponentCreationData& data);

  void Open();
  void Close();
  void OnUseObject(const UseObjectEvent& event);
  void OnCustomUserEvent(const CustomUserEvent& event);
  void OnAnimationEvent(const SpineTimelineEvent& event);

  std::string openAnimation;
  std::string openLoop;  // empty: none
  std::string closeAnimation;
  std::string closeLoop;  // empty: none
  bool alwaysRevertState = false;
  bool forceDoorEvents = false;
  DoorState state = DoorState::Closed;
  bool revertPending = false;

 private:
  // To Opening (or Closing) unless it is there already or on its way: the
  // transition animation, then its loop queued behind it.
  void Move_(bool open);
  // A use or user event's request.
  void Request_(bool open);
};

}  // namespace vantorq
