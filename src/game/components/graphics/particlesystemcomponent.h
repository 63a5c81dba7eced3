#pragma once
// Plays one particle effect on its object: an emitter of a loaded particle
// file that follows the object's transform. Every notification of the
// emitter reaches the object as a ParticleEvent. When the object shuts down
// while particles live, the emitter makes no new ones and the object waits
// until the last one has died. Main thread only.

#include "eventsystem/eventqueue.h"
#include "game/gameobject/component.h"
#include "game/gameobject/gameobjectevents.h"
#include "graphics/systems/particle/magicparticlesrenderer.h"

namespace vantorq {

class ParticleSystemComponent : public GameComponent<ParticleSystemComponent> {
 public:
  // Throws for an unknown particle file id or an effect the file lacks.
  explicit ParticleSystemComponent(const ComponentCreationData& data);
  // Takes the emitter out of the scene; its copy goes back to the file.
  ~ParticleSystemComponent() override;

  void Update(float dt) override;

  rendering::MagicParticlesRenderer* GetNode() const { return node; }
  bool IsShuttingDown() const { return shuttingDown; }
  bool ParticlesAlive() const { return particlesAlive; }

 private:
  void OnShutdown(const ShutdownComponentEvent& event);
  void OnEmitterEvent(rendering::MagicParticlesEmitterEvents code);

  rendering::MagicParticlesRenderer* node = nullptr;  // owned by the object's node
  bool shuttingDown = false;
  bool particlesAlive = false;
  eventsystem::ScopedConnection shutdownConnection;
};

}  // namespace vantorq
