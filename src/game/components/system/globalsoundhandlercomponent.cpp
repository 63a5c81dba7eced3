/*
 * Routes sound events to the sound engine by two paths: play events, states and switches go
 * through the core's WWiseSound, while triggers, parameters and stops call the backend directly.
 * The constructor takes an id, registers it and then subscribes every handler to both the global
 * queue and the object's own. The destructor gives the id back.
 */
#include "game/components/system/globalsoundhandlercomponent.h"

#include "coreinterface/coreinterface.h"
#include "game/components/misc/soundobjectcomponent.h"
#include "game/gameobject/gameobject.h"
#include "sound/engine/soundengine.h"
#include "sound/wwisesound.h"

namespace vantorq {

namespace {
using soundengine::GetBackend;

// The same handlers on the global queue and on the handler's own object.
template <typename Connect>
void ConnectAll(Connect connect) {
  // A handler listed here is connected to both queues; one left out hears neither. The same event
  // sent to both would be carried out twice.
  connect(&GlobalSoundHandlerComponent::HandleWWisePlayEvent);
  connect(&GlobalSoundHandlerComponent::HandleWWisePlayTrigger);
  connect(&GlobalSoundHandlerComponent::HandleWWiseSetState);
  connect(&GlobalSoundHandlerComponent::HandleWWiseSetSwitch);
  connect(&GlobalSoundHandlerComponent::HandleWWiseSetRTPC);
  connect(&GlobalSoundHandlerComponent::HandleWWiseStopEvent);
}
}  // namespace

GlobalSoundHandlerComponent::GlobalSoundHandlerComponent(const ComponentCreationData& data)
    : GameComponent<GlobalSoundHandlerComponent>(data),
      gameObjectId(SoundObjectComponent::NextGameObjectId()),
      sound(&core->GetSound()) {
  // Registration comes before the connections, so no handler can post on an id the engine has not
  // been given yet.
  GetBackend().RegisterGameObj(gameObjectId, gameObject->GetName(),
                               SoundObjectComponent::kListenerMask);
  ConnectAll([this](auto handler) {
    connections.push_back(eventsystem::GlobalEventQueue::Connect(this, handler));
  });
  ConnectAll([this](auto handler) {
    connections.push_back(gameObject->GetEventQueue().Connect(this, handler));
  });
}

GlobalSoundHandlerComponent::~GlobalSoundHandlerComponent() {
  GetBackend().UnregisterGameObj(gameObjectId);
}

void GlobalSoundHandlerComponent::HandleWWisePlayEvent(const WWisePlayEvent& event) {
  if (event.eventId != 0) sound->PostEvent(event.eventId, gameObjectId);
}

void GlobalSoundHandlerComponent::HandleWWisePlayTrigger(const WWisePlayTrigger& event) {
  // The backend is called directly here, so the handler itself has to check that events are
  // enabled; an id of 0 is skipped.
  if (event.triggerId != 0 && sound->EventsEnabled()) {
    GetBackend().PostTrigger(event.triggerId, soundengine::kGlobalGameObject);
  }
}

void GlobalSoundHandlerComponent::HandleWWiseSetState(const WWiseSetState& event) {
  lastValues.SetState(*sound, event.stateGroupId, event.stateId);
}

void GlobalSoundHandlerComponent::HandleWWiseSetSwitch(const WWiseSetSwitch& event) {
  lastValues.SetSwitch(*sound, event.switchGroupId, event.switchStateId, gameObjectId);
}

void GlobalSoundHandlerComponent::HandleWWiseSetRTPC(const WWiseSetRTPC& event) {
  if (event.rtpcId != 0 && sound->EventsEnabled()) {
    GetBackend().SetRTPCValue(event.rtpcId, event.value, soundengine::kGlobalGameObject, 0,
                              soundengine::kCurveLinear, false);
  }
}

void GlobalSoundHandlerComponent::HandleWWiseStopEvent(const WWiseStopEvent& event) {
  // A playing id stops that one sound; 0 stops everything on this component's sound object. Unlike
  // triggers and parameters, stops go through even while events are disabled.
  if (event.playingId != 0) {
    GetBackend().StopPlayingID(event.playingId);
  } else {
    GetBackend().StopAll(gameObjectId);
  }
}

}  // namespace vantorq
