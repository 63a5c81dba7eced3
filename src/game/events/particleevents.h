#pragma once
// What an object's particle emitter reports, forwarded on the object's own
// queue as it happens: its intervals, loops, and whether particles are alive.

#include "eventsystem/eventqueue.h"
#include "graphics/systems/particle/magicparticlesrenderer.h"

namespace vantorq {

struct ParticleEvent : eventsystem::Event<ParticleEvent> {
  ParticleEvent() = default;
  explicit ParticleEvent(rendering::MagicParticlesEmitterEvents what) : code(what) {}
  rendering::MagicParticlesEmitterEvents code =
      rendering::MagicParticlesEmitterEvents::Interval1Reached;
};

}  // namespace vantorq
