/*
 * Places the sound engine's listener at the object's position on each update and keeps a
 * process-wide count of live listeners, which a member object raises and lowers.
 */
#include "game/components/misc/soundlistenercomponent.h"

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"
#include "sound/engine/soundengine.h"
#include "sound/wwisesound.h"

namespace vantorq {

namespace {
// A plain integer without locking, which relies on listeners being created and destroyed on one
// thread.
std::int32_t liveListeners = 0;
constexpr int kListener = 0;
}  // namespace

SoundListenerComponent::Counted::Counted() {
  if (liveListeners > 0) VANTORQ_LOG_WARN("there can only be once sound listener at a time");
  ++liveListeners;
}

SoundListenerComponent::Counted::~Counted() { --liveListeners; }

SoundListenerComponent::SoundListenerComponent(const ComponentCreationData& data)
    : GameComponent<SoundListenerComponent>(data),
      sound(&core->GetSound()),
      listenerOffset(PropertyGet::as<glm::vec2>(data, "listenerOffset")) {}

SoundListenerComponent::~SoundListenerComponent() = default;

std::int32_t SoundListenerComponent::LiveCount() { return liveListeners; }

void SoundListenerComponent::Update(float /*dt*/) {
  // The offset is in pixels like the world position, so it is added before the scaling to sound
  // units.
  const glm::vec2 at = (gameObject->GetTransform()->GetWorldPosition() + listenerOffset) *
                       sound->GetPositionFactor();
  // The orientation is fixed: front along z, top along y, whatever the object's rotation.
  soundengine::SoundTransform transform;
  transform.position = {at.x, at.y, 0.0f};
  transform.front = {0.0f, 0.0f, 1.0f};
  transform.top = {0.0f, 1.0f, 0.0f};
  soundengine::GetBackend().SetListenerPosition(transform, kListener);
}

}  // namespace vantorq
