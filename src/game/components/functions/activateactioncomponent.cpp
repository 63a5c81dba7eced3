/*
 * Turns an object's properties into one-time effects on light, camera, screen, background and
 * controls, all from within the constructors, so creating the object is what triggers them. The
 * larger constructor runs through independent steps in a fixed order, each skipped when its
 * deciding property holds an off value. Most steps queue a global event; the camera target and
 * user control steps post to the player's object instead.
 */
#include "game/components/functions/activateactioncomponent.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "common/log/log.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/cameraevents.h"
#include "game/events/guievents.h"
#include "game/events/sceneryevents.h"
#include "game/events/screeneffectevents.h"
#include "game/events/userinputevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectlist.h"
#include "game/gameobject/globalobjectregistry.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

namespace {
// Compared exactly, so 0 is a real setting and not a way to switch a step off. For a colour all
// components must be -1: (-1, 0, 0) still counts as set.
constexpr float kOff = -1.0f;
}  // namespace

ActivateActionComponent::ActivateActionComponent(const ComponentCreationData& data)
    : GameComponent<ActivateActionComponent>(data) {
  // Looked up anew at each use and null when there is no player; the steps that need one then post
  // nothing.
  auto player = [] { return GlobalObjectRegistry::Get().player.Get(); };

  const auto ambientColor = PropertyGet::as<glm::vec3>(data, "ambientColor");
  if (ambientColor != glm::vec3(kOff)) {
    SetAmbientLightEvent event;
    event.color = ambientColor;
    event.duration = PropertyGet::as<float>(data, "ambientFadeDration");
    event.tween = PropertyGet::as<TweenEquation>(data, "ambientTweenFunction");
    eventsystem::QueueGlobalEvent(event);
  }

  const auto shakeStrength = PropertyGet::as<float>(data, "shakeStrength");
  if (shakeStrength != kOff) {
    ScreenShakeEvent event;
    // The position is taken once, at creation, so the shake does not follow an object that moves
    // later.
    event.position = gameObject->GetTransform()->GetWorldPosition();
    event.strength = shakeStrength;
    event.duration = PropertyGet::as<float>(data, "shakeDuration");
    eventsystem::QueueGlobalEvent(event);
  }

  const auto flashDuration = PropertyGet::as<float>(data, "flashDuration");
  if (flashDuration != kOff) {
    ScreenFlashEvent event;
    event.duration = flashDuration;
    event.color = PropertyGet::as<glm::vec4>(data, "flashColor");
    eventsystem::QueueGlobalEvent(event);
  }

  const auto zoomTween = PropertyGet::as<TweenEquation>(data, "zoomTweenFunction");
  // The tween is the switch here, so a zoom factor and duration given without one have no effect.
  if (zoomTween != TweenEquation::none) {
    SetCameraZoomEvent event;
    event.zoom = PropertyGet::as<float>(data, "zoomFactor");
    event.duration = PropertyGet::as<float>(data, "zoomDuration");
    event.tween = zoomTween;
    eventsystem::QueueGlobalEvent(event);
  }

  const auto fadeTween = PropertyGet::as<TweenEquation>(data, "fadeTweenEquation");
  if (fadeTween != TweenEquation::none) {
    ScreenFadeEvent event;
    const auto from = PropertyGet::as<glm::vec4>(data, "fadeFrom");
    event.color = PropertyGet::as<glm::vec4>(data, "fadeTo");
    event.duration = PropertyGet::as<float>(data, "fadeDuration");
    event.tween = fadeTween;
    // The start colour is optional: when it is off, the event keeps its own default for from.
    if (from != glm::vec4(kOff)) event.from = from;
    eventsystem::QueueGlobalEvent(event);
  }

  const auto bgResourceId = PropertyGet::as<std::string>(data, "bgResourceId");
  if (!bgResourceId.empty()) {
    BgTransitionEvent event;
    event.resourceId = bgResourceId;
    event.imageId = PropertyGet::as<std::string>(data, "bgImageId");
    event.fadeDuration = PropertyGet::as<float>(data, "bgFadeDuration");
    eventsystem::QueueGlobalEvent(event);
  }

  const auto pushTarget = PropertyGet::as<std::string>(data, "cameraPushTargetName");
  if (!pushTarget.empty()) {
    // Like every step, the push reads all its properties before it acts: a
    // missing delay fails even when the target is not there.
    const auto followDelay = PropertyGet::as<float>(data, "cameraPuchFollowDelay");
    GameObject* target = gameObjectList->FindGameObjectByName(pushTarget);
    // An unknown name ends the whole constructor, not just this step: the camera pop, parallax,
    // HUD and user control steps below do not run either.
    if (target == nullptr) {
      VANTORQ_LOG_WARN("invalid camera push target");
      return;
    }
    PushCameraTargetEvent event;
    event.target = target;
    event.followDelay = followDelay;
    if (GameObject* robot = player()) robot->PostEvent(event);
  }

  const auto popDelay = PropertyGet::as<float>(data, "cameraPopFollowDelay");
  // Independent of the push above. With both set, the player gets the push first and then the pop;
  // a delay of 0 still pops.
  if (popDelay != kOff) {
    PopCameraTargetEvent event;
    event.followDelay = popDelay;
    if (GameObject* robot = player()) robot->PostEvent(event);
  }

  const auto parallaxGroup = PropertyGet::as<std::string>(data, "parallaxActivateGroup");
  if (!parallaxGroup.empty()) {
    eventsystem::QueueGlobalEvent(ActivateParallaxLayerGroupEvent(parallaxGroup));
  }

  const auto showHud = PropertyGet::as<int>(data, "showHud");
  // Three states in one number: -1 leaves the HUD as it is, 0 hides it, and any other value shows
  // it.
  if (showHud != -1) {
    GuiShowHud event;
    event.show = showHud != 0;
    eventsystem::QueueGlobalEvent(event);
  }

  // The player's input, aiming and movement hear this on the player's own
  // queue: on the global queue it would change nothing.
  const auto enableUserControls = PropertyGet::as<int>(data, "enableUserControls");
  if (enableUserControls != -1) {
    if (GameObject* robot = player()) {
      robot->PostEvent(EnableUserControls(enableUserControls != 0, false));
    }
  }
}

// Unlike the ambient step above, this has no off value: creating the component queues the change
// each time, and a colour of (-1, -1, -1) would be passed on as it stands.
AmbientChangeComponent::AmbientChangeComponent(const ComponentCreationData& data)
    : GameComponent<AmbientChangeComponent>(data) {
  SetAmbientLightEvent event;
  event.color = PropertyGet::as<glm::vec3>(data, "to");
  event.duration = PropertyGet::as<float>(data, "easingDuration");
  event.tween = PropertyGet::as<TweenEquation>(data, "easingFunction");
  eventsystem::QueueGlobalEvent(event);
}

}  // namespace vantorq
