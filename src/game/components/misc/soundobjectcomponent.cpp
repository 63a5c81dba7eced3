/*
 * Ties a sound-engine game object to the component's lifetime. The constructor registers it,
 * places it, sets its switches and posts the create event, in that order, and then connects the
 * handlers that answer sound events on the object's queue. Updates refresh position and velocity,
 * and the destructor posts the destroy event before unregistering. The handlers pass their
 * requests on under the one id taken at construction.
 */
#include "game/components/misc/soundobjectcomponent.h"

#include <atomic>
#include <map>

#include "coreinterface/coreinterface.h"
#include "game/components/physics/physicsbodycomponent.h"
#include "game/entityfactory/propertyget.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"
#include "sound/engine/soundengine.h"
#include "sound/wwisesound.h"

namespace vantorq {

namespace {
using soundengine::GetBackend;
using soundengine::GetIDFromString;

constexpr const char* kEntityTypeGroup = "entity_type";

// Sets the value on this one game object with a change time of 0, so no gradual change is
// requested.
void SetParameter(std::uint32_t parameter, float value, std::uint64_t object) {
  GetBackend().SetRTPCValue(parameter, value, object, 0, soundengine::kCurveLinear, false);
}
}  // namespace

std::uint64_t SoundObjectComponent::NextGameObjectId() {
  // Ids start at 1: the first call returns 1, the second 2. The atomic counter keeps them distinct
  // across threads.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

SoundObjectComponent::SoundObjectComponent(const ComponentCreationData& data)
    : GameComponent<SoundObjectComponent>(data), soundObjectId(NextGameObjectId()) {
  // The properties are read before the registration below. An exception in between would skip the
  // destructor, and with it the unregistering.
  const auto createEvent = PropertyGet::as<std::string>(data, "createEvent");
  destroyEvent = PropertyGet::as<std::string>(data, "destroyEvent");
  const auto switches = PropertyGet::as<std::map<std::string, std::string>>(data, "setSwitches");
  const auto entityType = PropertyGet::as<std::string>(data, "entityType");
  stopAllOnDestroy = PropertyGet::as<bool>(data, "stopAllOnDestroy");
  sound = &core->GetSound();

  GetBackend().RegisterGameObj(soundObjectId, gameObject->GetName(), kListenerMask);
  PlaceAtObject();
  // Called directly, as the queue is not connected yet. The entity type goes first, so an entry
  // for the same group in setSwitches replaces it.
  OnSetSwitch(WWiseSetSwitch(GetIDFromString(kEntityTypeGroup), GetIDFromString(entityType)));
  for (const auto& [group, value] : switches) {
    OnSetSwitch(WWiseSetSwitch(GetIDFromString(group), GetIDFromString(value)));
  }
  // Posted after position and switches are set, so the sound starts with both in place.
  if (!createEvent.empty()) sound->PostEvent(GetIDFromString(createEvent), soundObjectId);

  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &SoundObjectComponent::OnPlayEvent));
  connections.push_back(queue.Connect(this, &SoundObjectComponent::OnPlayTrigger));
  connections.push_back(queue.Connect(this, &SoundObjectComponent::OnSetState));
  connections.push_back(queue.Connect(this, &SoundObjectComponent::OnSetSwitch));
  connections.push_back(queue.Connect(this, &SoundObjectComponent::OnSetRTPC));
  // Looked up once, here; a physics body component added to the object later is not picked up.
  body = gameObject->GetComponent<PhysicsBodyComponent>();
}

SoundObjectComponent::~SoundObjectComponent() {
  // Stopping comes before the destroy event, which would otherwise be silenced with the rest.
  // Unregistering comes last because both calls above still use the id.
  if (stopAllOnDestroy) GetBackend().StopAll(soundObjectId);
  if (!destroyEvent.empty()) sound->PostEvent(GetIDFromString(destroyEvent), soundObjectId);
  GetBackend().UnregisterGameObj(soundObjectId);
}

void SoundObjectComponent::Update(float /*dt*/) {
  PlaceAtObject();
  // The position is updated even while sound events are off; the velocity is not.
  if (body == nullptr || body->GetBody() == nullptr || !sound->EventsEnabled()) return;
  // Every frame, past the parameter cache.
  const b2Vec2 velocity = body->GetBody()->GetLinearVelocity();
  SetParameter(kVelocityXRtpc, velocity.x, soundObjectId);
  SetParameter(kVelocityYRtpc, velocity.y, soundObjectId);
}

void SoundObjectComponent::OnPlayEvent(const WWisePlayEvent& event) {
  sound->PostEvent(event.eventId, soundObjectId);
}

void SoundObjectComponent::OnPlayTrigger(const WWisePlayTrigger& event) {
  if (sound->EventsEnabled()) GetBackend().PostTrigger(event.triggerId, soundObjectId);
}

void SoundObjectComponent::OnSetState(const WWiseSetState& event) {
  groupCache.SetState(*sound, event.stateGroupId, event.stateId);
}

void SoundObjectComponent::OnSetSwitch(const WWiseSetSwitch& event) {
  groupCache.SetSwitch(*sound, event.switchGroupId, event.switchStateId, soundObjectId);
}

void SoundObjectComponent::OnSetRTPC(const WWiseSetRTPC& event) {
  if (event.rtpcId == 0) return;
  // A parameter never set reads as 0.
  float& cached = parameterCache[event.rtpcId];
  // Setting a parameter to 0 before it has had another value is therefore dropped. The cache is
  // also updated while events are off, so a repeat of that value is not sent once they are on
  // again.
  if (cached == event.value) return;
  cached = event.value;
  if (sound->EventsEnabled()) SetParameter(event.rtpcId, event.value, soundObjectId);
}

void SoundObjectComponent::PlaceAtObject() {
  const glm::vec2 position = gameObject->GetTransform()->GetWorldPosition();
  sound->SetPosition(soundObjectId, position.x, position.y);
}

}  // namespace vantorq
