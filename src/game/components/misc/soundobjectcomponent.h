#pragma once
// Makes its object a sound emitter: a sound-engine game object registered for
// as long as the component lives, kept at the object's position, playing the
// sound events, triggers, switches, states and parameters posted to the
// object, and telling the engine the object's velocity. Switches, states and
// parameters are passed on only when they change. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "game/components/misc/soundgroupcache.h"
#include "game/events/soundevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

class PhysicsBodyComponent;
class WWiseSound;

class SoundObjectComponent : public GameComponent<SoundObjectComponent> {
 public:
  // Game parameters that carry the object's velocity in metres per second.
  static constexpr std::uint32_t kVelocityXRtpc = 1609009140u;
  static constexpr std::uint32_t kVelocityYRtpc = 350136120u;

  explicit SoundObjectComponent(const ComponentCreationData& data);
  ~SoundObjectComponent() override;

  void Update(float dt) override;

  void OnPlayEvent(const WWisePlayEvent& event);
  void OnPlayTrigger(const WWisePlayTrigger& event);
  void OnSetState(const WWiseSetState& event);
  void OnSetSwitch(const WWiseSetSwitch& event);
  void OnSetRTPC(const WWiseSetRTPC& event);

  std::uint64_t GetSoundObjectId() const { return soundObjectId; }

  // The next id of a sound-engine game object. Every game object the game
  // registers takes its id here, so no two share one. Any thread.
  static std::uint64_t NextGameObjectId();
  // The listeners that hear the game's sound-engine game objects: listener 0.
  static constexpr std::uint32_t kListenerMask = 1;

 private:
  void PlaceAtObject();

  std::uint64_t soundObjectId;
  WWiseSound* sound;
  std::string destroyEvent;
  bool stopAllOnDestroy = false;
  SoundGroupCache groupCache;                               // switch and state groups alike
  std::unordered_map<std::uint32_t, float> parameterCache;  // parameter id -> value last set
  PhysicsBodyComponent* body = nullptr;                     // none without a physics body
};

}  // namespace vantorq
