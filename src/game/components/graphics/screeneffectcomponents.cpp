/*
 * Each constructor fills one event from its properties and puts it on the global queue. The
 * components keep no link to the event, so destroying them does not call the effect back.
 */
#include "game/components/graphics/screeneffectcomponents.h"

#include "game/entityfactory/propertyget.h"
#include "game/events/screeneffectevents.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq {

ScreenShakeComponent::ScreenShakeComponent(const ComponentCreationData& data)
    : GameComponent<ScreenShakeComponent>(data) {
  ScreenShakeEvent event;
  event.strength = PropertyGet::as<float>(data, "strength");
  event.duration = PropertyGet::as<float>(data, "duration");
  // Without a transform the event keeps its default position of 0, 0.
  if (data.transform) event.position = data.transform->GetWorldPosition();
  eventsystem::QueueGlobalEvent(event);
}

ScreenShakeComponent::~ScreenShakeComponent() = default;

ScreenFlashComponent::ScreenFlashComponent(const ComponentCreationData& data)
    : GameComponent<ScreenFlashComponent>(data) {
  ScreenFlashEvent event;
  event.duration = PropertyGet::as<float>(data, "duration");
  // The division covers alpha too: 51 becomes 0.2.
  event.color = PropertyGet::as<glm::vec4>(data, "color") / 255.0f;
  eventsystem::QueueGlobalEvent(event);
}

ScreenFlashComponent::~ScreenFlashComponent() = default;

}  // namespace vantorq
