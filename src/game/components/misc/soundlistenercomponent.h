#pragma once
// Makes its object the ears of the game: every update moves the sound
// engine's listener to the object's position plus an offset. The game has one
// listener; a second one only warns, and then the one updated last each frame
// is heard from. Main thread only.

#include <cstdint>

#include <glm/vec2.hpp>

#include "game/gameobject/component.h"

namespace vantorq {

class WWiseSound;

class SoundListenerComponent : public GameComponent<SoundListenerComponent> {
 public:
  explicit SoundListenerComponent(const ComponentCreationData& data);
  ~SoundListenerComponent() override;

  void Update(float dt) override;

  // Listener components alive in the process.
  static std::int32_t LiveCount();

 private:
  // Counts this listener as long as it lives, also when its constructor
  // throws after counting it.
  struct Counted {
    Counted();
    ~Counted();
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
  };

  WWiseSound* sound;
  Counted counted;
  glm::vec2 listenerOffset;  // pixels
};

}  // namespace vantorq
