#pragma once
// Teleports: TeleportToTargetComponent on a teleporter sends the player to
// the object named targetName when it hears the user event "start_teleport":
// the player's own animation, the teleporter's animation (the player moves
// at its timeline event teleportEvent, or when it ends), a screen flash, and
// the player's controls taken for the sequence when the arrival object can
// give them back. TeleportTargetComponent on the arrival object plays its
// arrival animation and gives the controls back at its timeline event
// reactivateControlsEvent (or when any of its animations ends). An animation
// the skeleton does not have would never report, so it does not leave the
// player without controls: the step that waits for it is taken at once.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "eventsystem/eventqueue.h"
#include "game/events/spineevents.h"
#include "game/events/triggerevents.h"
#include "game/gameobject/component.h"
#include "game/gameobject/safegameobjectptr.h"

namespace vantorq {

// The player arrived; posted at once on the arrival object.
struct TeleportCompletedEvent : eventsystem::Event<TeleportCompletedEvent> {
  GameObject* object = nullptr;  // lives during the dispatch, may be null
};

class TeleportToTargetComponent : public GameComponent<TeleportToTargetComponent> {
 public:
  explicit TeleportToTargetComponent(const ComponentCreationData& data);

  void OnWorldBuildComplete() override;
  void OnCustomUserEvent(const CustomUserEvent& event);
  void OnAnimationEvent(const SpineTimelineEvent& event);
  // Puts the player at the arrival point, tells the arrival object, flashes.
  void Move();

  std::string targetName;
  std::string teleportAnimation;  // empty: none
  std::string teleportEvent;
  std::string teleportUserAnimation;             // empty: none
  glm::vec4 flashColor{1.0f, 1.0f, 1.0f, 1.0f};  // 0 to 1
  float flashDuration = 0.0f;
  SafeGameObjectPtr arrival;              // bound once the level is built
  glm::vec2 arrivalPosition{0.0f, 0.0f};  // world pixels
  bool pending = false;
};

class TeleportTargetComponent : public GameComponent<TeleportTargetComponent> {
 public:
  explicit TeleportTargetComponent(const ComponentCreationData& data);

  void OnTeleportCompleted(const TeleportCompletedEvent& event);
  void OnAnimationEvent(const SpineTimelineEvent& event);

  std::string arriveAnimation;
  std::string teleportUserAnimation;  // empty: none
  std::string reactivateControlsEvent;
  SafeGameObjectPtr user;  // the object that arrived last
  bool controlsPending = false;
};

}  // namespace vantorq
