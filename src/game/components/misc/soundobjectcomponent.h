#pragma once
// Makes its object a sound emitter: a sound-engine game object registered for
// as long as the component lives, kept at the object's position, playing the
// sound events, switches and parameters posted to the object. Switches and
// parameters are passed on only when they change. Main thread only.

#include <cstdint>
#include <unordered_map>

#include "game/components/misc/soundevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

class SoundObjectComponent : public GameComponent<SoundObjectComponent> {
 public:
  explicit SoundObjectComponent(const ComponentCreationData& data);
  ~SoundObjectComponent() override;

  void Update(float dt) override;

  void OnPlayEvent(const WWisePlayEvent& event);
  void OnSetSwitch(const WWiseSetSwitch& event);
  void OnSetRTPC(const WWiseSetRTPC& event);

  std::uint64_t GetSoundObjectId() const { return soundObjectId; }

 private:
  void SetPosition_();

  std::uint64_t soundObjectId;
  std::unordered_map<std::uint32_t, std::uint32_t> groupCache;  // group id -> value last set
  std::unordered_map<std::uint32_t, float> parameterCache;      // parameter id -> value last set
};

}  // namespace vantorq
