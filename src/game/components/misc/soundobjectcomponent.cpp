#include "game/components/misc/soundobjectcomponent.h"

#include <atomic>

#include "common/log/log.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"
#include "sound/engine/soundengine.h"

namespace vantorq {

namespace {
// One process-wide counter, so that no two sound game objects share an id.
// The sound engine works in metres of 64 pixels.
constexpr float kPositionFactor = 0.015625f;

std::uint64_t NextSoundObjectId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}
}  // namespace

SoundObjectComponent::SoundObjectComponent(const ComponentCreationData& data)
    : GameComponent<SoundObjectComponent>(data), soundObjectId(NextSoundObjectId()) {
  soundengine::GetBackend().RegisterGameObj(soundObjectId, gameObject->GetName(), 1);
  SetPosition_();
  eventsystem::EventQueue& queue = gameObject->GetEventQueue();
  connections.push_back(queue.Connect(this, &SoundObjectComponent::OnPlayEvent));
  connections.push_back(queue.Connect(this, &SoundObjectComponent::OnSetSwitch));
  connections.push_back(queue.Connect(this, &SoundObjectComponent::OnSetRTPC));
}

SoundObjectComponent::~SoundObjectComponent() {
  soundengine::GetBackend().UnregisterGameObj(soundObjectId);
}

void SoundObjectComponent::Update(float /*dt*/) { SetPosition_(); }

void SoundObjectComponent::OnPlayEvent(const WWisePlayEvent& event) {
  if (soundengine::GetBackend().PostEvent(event.eventId, soundObjectId) ==
      soundengine::kInvalidPlayingId) {
    VANTORQ_LOG_WARN("[WWISE] unable to play event id " << event.eventId);
  }
}

void SoundObjectComponent::OnSetSwitch(const WWiseSetSwitch& event) {
  if (event.switchGroup == 0 || event.switchId == 0) return;
  auto cached = groupCache.find(event.switchGroup);
  if (cached != groupCache.end() && cached->second == event.switchId) return;
  soundengine::GetBackend().SetSwitch(event.switchGroup, event.switchId, soundObjectId);
  groupCache[event.switchGroup] = event.switchId;
}

void SoundObjectComponent::OnSetRTPC(const WWiseSetRTPC& event) {
  if (event.parameter == 0) return;
  // A parameter never set reads as 0.
  float& cached = parameterCache[event.parameter];
  if (cached == event.value) return;
  soundengine::GetBackend().SetRTPCValue(event.parameter, event.value, soundObjectId, 0,
                                         soundengine::kCurveLinear, false);
  cached = event.value;
}

void SoundObjectComponent::SetPosition_() {
  const glm::vec2 position = gameObject->GetTransform()->GetWorldPosition();
  soundengine::SoundTransform transform;
  transform.position = {position.x * kPositionFactor, position.y * kPositionFactor, 0.0f};
  soundengine::GetBackend().SetPosition(soundObjectId, transform);
}

}  // namespace vantorq
