/*
 * Drives the object node's alpha with one linear ramp, which the shutdown handler reloads for the
 * way out.
 */
#include "game/components/misc/fadecomponent.h"

#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/scenegraph.h"

namespace vantorq {

FadeComponent::FadeComponent(const ComponentCreationData& data)
    : GameComponent<FadeComponent>(data) {
  fadeIn = PropertyGet::as<float>(data, "fadeIn");
  fadeOut = PropertyGet::as<float>(data, "fadeOut");
  if (fadeIn != 0.0f) {
    finished = false;
    gameObject->GetObjectNode()->alpha = 0.0f;
    from = 0.0f;
    to = 1.0f;
    duration = fadeIn;
    elapsed = 0.0f;
  }
  connections.push_back(
      gameObject->GetEventQueue().Connect(this, &FadeComponent::OnShutdownComponent));
}

void FadeComponent::Update(float dt) {
  // A fade-in runs with finished false, a fade-out with completionSent false; once both are true
  // the component idles.
  if (finished && completionSent) return;
  if (elapsed >= duration) {
    if (!finished) {
      finished = true;
    } else if (!completionSent && fadingOut) {
      // Reached one update after alpha came to its end value, so the fully faded state is set
      // before completion is reported.
      completionSent = true;
      gameObject->PostEvent(ComponentShutdownComplete(this));
    }
  }
  elapsed += dt;
  float value;
  // Tested before the division, so a duration of zero goes straight to the end value.
  if (elapsed >= duration) {
    value = to;
  } else if (elapsed <= 0.0f) {
    value = from;
  } else {
    value = from + (to - from) * (elapsed / duration);
  }
  gameObject->GetObjectNode()->alpha = value;
}

void FadeComponent::OnShutdownComponent(const ShutdownComponentEvent&) {
  // A repeated request would restart the ramp and shorten fadeOut again.
  if (fadingOut) return;
  gameObject->PostEvent(WaitForComponentShutdown(this));
  const float alpha = gameObject->GetObjectNode()->alpha;
  // Keeps the fading speed constant: a fade-out of 2 s that starts at alpha 0.5 takes 1 s.
  fadeOut *= alpha;
  from = alpha;
  to = 0.0f;
  duration = fadeOut;
  elapsed = 0.0f;
  fadingOut = true;
  finished = true;
  completionSent = false;
}

}  // namespace vantorq
