#include "game/components/functions/teleportcomponents.h"

#include "common/log/log.h"
#include "game/components/graphics/spinegraphicscomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/physicsevents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

namespace {

GameObject* Player() { return GlobalObjectRegistry::Get().player.Get(); }

// Whether the object has a skeleton to report animation events and ends:
// without one, nothing would ever end a wait.
bool HasSkeleton(GameObject* object) {
  return object->GetComponent<SpineGraphicsComponent>() != nullptr;
}

// The animation once on track 0, the track going back to what played before.
void PushAnimation(GameObject* object, const std::string& name) {
  object->PostEvent(PushAnimationEvent(name));
}

// The named timeline event, or the end of any animation of the skeleton.
bool Counts(const SpineTimelineEvent& event, const std::string& eventName) {
  if (event.type == spine::EventType::kComplete) return true;
  return event.type == spine::EventType::kEvent && event.event != nullptr &&
         event.event->data != nullptr && event.event->data->name == eventName;
}

}  // namespace

// --- TeleportToTargetComponent -------------------------------------------------

TeleportToTargetComponent::TeleportToTargetComponent(const ComponentCreationData& data)
    : GameComponent<TeleportToTargetComponent>(data) {
  targetName = PropertyGet::as<std::string>(data, "targetName");
  teleportAnimation = PropertyGet::as<std::string>(data, "teleportAnimation");
  teleportEvent = PropertyGet::as<std::string>(data, "teleportEvent");
  teleportUserAnimation = PropertyGet::as<std::string>(data, "teleportUserAnimation");
  flashColor = PropertyGet::as<glm::vec4>(data, "flashColor") / 255.0f;
  flashDuration = PropertyGet::as<float>(data, "flashDuration");
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &TeleportToTargetComponent::OnCustomUserEvent));
  connections.push_back(queue.Connect(this, &TeleportToTargetComponent::OnAnimationEvent));
}

void TeleportToTargetComponent::OnWorldBuildComplete() {
  GameObject* target = gameObjectList->FindGameObjectByName(targetName);
  if (target == nullptr) return;
  arrival.Watch(target);
  arrivalPosition = target->GetTransform()->GetWorldPosition();
}

void TeleportToTargetComponent::OnCustomUserEvent(const CustomUserEvent& event) {
  if (event.name != "start_teleport") return;
  GameObject* player = Player();
  if (!arrival || player == nullptr) return;
  if (!teleportUserAnimation.empty()) PushAnimation(player, teleportUserAnimation);
  if (teleportAnimation.empty() || teleportEvent.empty()) {
    Move();
    return;
  }
  if (!HasSkeleton(gameObject)) {
    // Waiting for an animation that never plays would leave the player
    // without controls for good.
    VANTORQ_LOG_WARN("teleporter '" << gameObject->GetName() << "' has no skeleton to play '"
                                    << teleportAnimation << "', teleporting at once");
    Move();
    return;
  }
  pending = true;
  PushAnimation(gameObject, teleportAnimation);
  if (arrival->GetComponent<TeleportTargetComponent>() != nullptr) {
    player->PostEvent(EnableUserControls(false, false));
  }
}

void TeleportToTargetComponent::OnAnimationEvent(const SpineTimelineEvent& event) {
  if (pending && Counts(event, teleportEvent)) Move();
}

void TeleportToTargetComponent::Move() {
  pending = false;
  GameObject* player = Player();
  if (!arrival || player == nullptr) return;
  SetObjecPositionEvent position;
  position.position = arrivalPosition;
  player->PostEvent(position);
  TeleportCompletedEvent completed;
  completed.object = player;
  arrival->PostEvent(completed);
  ScreenFlashEvent flash;
  flash.duration = flashDuration;
  flash.color = flashColor;
  eventsystem::QueueGlobalEvent(flash);
}

// --- TeleportTargetComponent ---------------------------------------------------

TeleportTargetComponent::TeleportTargetComponent(const ComponentCreationData& data)
    : GameComponent<TeleportTargetComponent>(data) {
  arriveAnimation = PropertyGet::as<std::string>(data, "arriveAnimation");
  teleportUserAnimation = PropertyGet::as<std::string>(data, "teleportUserAnimation");
  reactivateControlsEvent = PropertyGet::as<std::string>(data, "reactivateControlsEvent");
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &TeleportTargetComponent::OnTeleportCompleted));
  connections.push_back(queue.Connect(this, &TeleportTargetComponent::OnAnimationEvent));
}

void TeleportTargetComponent::OnTeleportCompleted(const TeleportCompletedEvent& event) {
  GameObject* arrived = event.object;
  if (arrived == nullptr) {
    // Nobody arrived: no animation, no controls; the user is replaced by
    // none, which the reference reports.
    user.Reset();
    user.Watch(nullptr);
    return;
  }
  if (!teleportUserAnimation.empty()) PushAnimation(arrived, teleportUserAnimation);
  // The arrival animation is pushed even when it is the empty one: the end of
  // whatever the skeleton plays gives the controls back.
  const bool waits = !reactivateControlsEvent.empty() || !arriveAnimation.empty();
  if (waits && HasSkeleton(gameObject)) {
    PushAnimation(gameObject, arriveAnimation);
    controlsPending = true;
  } else {
    // Nothing would report later to give them back.
    if (waits) {
      VANTORQ_LOG_WARN("teleport target '" << gameObject->GetName() << "' has no skeleton to play '"
                                           << arriveAnimation << "', controls back at once");
    }
    arrived->PostEvent(EnableUserControls(true, false));
  }
  user.Watch(arrived);
}

void TeleportTargetComponent::OnAnimationEvent(const SpineTimelineEvent& event) {
  if (!controlsPending || !Counts(event, reactivateControlsEvent)) return;
  controlsPending = false;
  if (GameObject* arrived = user.Get()) arrived->PostEvent(EnableUserControls(true, false));
}

}  // namespace vantorq
