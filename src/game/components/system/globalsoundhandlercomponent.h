#pragma once
// Carries out the sound events of the game as a whole: those queued on the
// global queue and those posted on its own object. Events, switches and stops
// act on its own sound-engine game object; triggers, states and parameters
// are global. States and switches are passed on only when they change. One
// lives on the core's "<global_sound_handler>" object.

#include <cstdint>

#include "game/components/misc/soundgroupcache.h"
#include "game/events/soundevents.h"
#include "game/gameobject/component.h"

namespace vantorq {

class WWiseSound;

class GlobalSoundHandlerComponent : public GameComponent<GlobalSoundHandlerComponent> {
 public:
  explicit GlobalSoundHandlerComponent(const ComponentCreationData& data);
  ~GlobalSoundHandlerComponent() override;

  void HandleWWisePlayEvent(const WWisePlayEvent& event);
  void HandleWWisePlayTrigger(const WWisePlayTrigger& event);
  void HandleWWiseSetState(const WWiseSetState& event);
  void HandleWWiseSetSwitch(const WWiseSetSwitch& event);
  void HandleWWiseSetRTPC(const WWiseSetRTPC& event);
  void HandleWWiseStopEvent(const WWiseStopEvent& event);

  std::uint64_t GetSoundObjectId() const { return gameObjectId; }

 private:
  std::uint64_t gameObjectId;
  WWiseSound* sound;
  SoundGroupCache lastValues;  // states and switches alike
};

}  // namespace vantorq
