/*
 * Ties a particle emitter to the life of its object. The constructor sets up the renderer from the
 * properties and hooks its callback to OnEmitterEvent, which keeps particlesAlive up to date and
 * passes each notification on. OnShutdown reads that flag to decide whether the object has to
 * wait, and the later notice that no particles are left ends the wait.
 */
#include "game/components/graphics/particlesystemcomponent.h"

#include <memory>

#include "common/platform/runtimeerror.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/propertyget.h"
#include "game/events/particleevents.h"
#include "game/gameobject/gameobject.h"
#include "graphics/systems/particle/magicparticlesstore.h"
#include "resources/core/resourcelist.h"

namespace vantorq {

namespace {
// Converts between two enumerations by their number, so the property enums and the renderer enums
// must keep the same values in the same order; a mismatch would compile and pick a wrong mode.
template <typename To, typename From>
To Same(From value) {
  return static_cast<To>(static_cast<std::int32_t>(value));
}
}  // namespace

ParticleSystemComponent::ParticleSystemComponent(const ComponentCreationData& data)
    : GameComponent<ParticleSystemComponent>(data) {
  shutdownConnection =
      gameObject->GetEventQueue().Connect(this, &ParticleSystemComponent::OnShutdown);
  const auto resourceId = PropertyGet::as<std::string>(data, "resourceId");
  const auto effect = PropertyGet::as<std::string>(data, "effect");
  rendering::MagicParticlesEmitterCreationData creation;
  creation.loop = Same<rendering::MagicParticlesEmitterLoopMode>(
      PropertyGet::as<MagicParticlesEmitterLoopMode>(data, "loop"));
  creation.moveMode = Same<rendering::MagicParticlesEmitterTransformMode>(
      PropertyGet::as<MagicParticlesEmitterTransformMode>(data, "moveMode"));
  creation.dirMode = Same<rendering::MagicParticlesEmitterTransformMode>(
      PropertyGet::as<MagicParticlesEmitterTransformMode>(data, "dirMode"));
  creation.random = PropertyGet::as<bool>(data, "random");
  creation.startEmitter = PropertyGet::as<bool>(data, "startEmitter");
  creation.aabbRecalculationPeriod = PropertyGet::as<int>(data, "aabbRecalculationPeriod");
  creation.canRotate = PropertyGet::as<bool>(data, "canRotate");
  creation.moveWithTail = PropertyGet::as<bool>(data, "moveWithTail");
  const auto lightInfluence = PropertyGet::as<float>(data, "lightInfluence");

  auto& store = core->GetResourceLists().Get<rendering::MagicParticlesStore>().GetId(resourceId);
  auto renderer = store.CreateEmitterRenderer(effect, creation, data.transform, data.drawLayer);
  // The store gives back no renderer for an effect it cannot make. Throwing here comes before
  // anything is added to the scene.
  if (!renderer) {
    VANTORQ_THROW("invalid emitter name '" << effect << "' in resource '" << resourceId
                                           << "' at gameobject '" << gameObject->GetName() << "'");
  }
  // The callback holds a plain pointer to this component, so the renderer must not call it after
  // the component is gone; the destructor takes the node out of the scene.
  renderer->SetEventCallback(
      [this](rendering::MagicParticlesEmitterEvents code) { OnEmitterEvent(code); });
  renderer->lightInfluence = lightInfluence;
  node = data.objectNode->AddChild(std::move(renderer));
}

ParticleSystemComponent::~ParticleSystemComponent() {
  if (node != nullptr && node->parent != nullptr) node->parent->RemoveChild(node);
}

void ParticleSystemComponent::Update(float dt) { node->Update(dt); }

void ParticleSystemComponent::OnEmitterEvent(rendering::MagicParticlesEmitterEvents code) {
  using Events = rendering::MagicParticlesEmitterEvents;
  if (code == Events::ParticlesAlive) particlesAlive = true;
  if (code == Events::NoParticlesLeft) {
    particlesAlive = false;
    // An emitter can also run dry in normal play, so the completion is posted only if a wait was
    // announced before.
    if (shuttingDown) gameObject->PostEvent(ComponentShutdownComplete(this));
  }
  gameObject->PostEvent(ParticleEvent(code));
}

void ParticleSystemComponent::OnShutdown(const ShutdownComponentEvent&) {
  // Without live particles no wait is posted, so this component does not hold up the shutdown.
  // shuttingDown stays false as well, which keeps a later notice from reporting the end of a wait
  // that never began.
  if (!particlesAlive || shuttingDown) return;
  gameObject->PostEvent(WaitForComponentShutdown(this));
  node->state = 1;  // interrupted: plays until it runs dry, then counts as finished
  particles::ParticleEngine::Global().SetInterrupt(node->emitter, true);
  shuttingDown = true;
}

}  // namespace vantorq
