#pragma once
// The drawing node of one particle emitter: plays the node's own copy of an
// emitter in the particle layer, keeps it at its transform, turns the layer's
// play state into events for its owner and draws the particles. Made by
// MagicParticlesStore::CreateEmitterRenderer; main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "common/math/geometry.h"
#include "graphics/renderer/common/vertice.h"
#include "graphics/scenegraph/scenegraph.h"
#include "graphics/systems/particle/engine/particleengine.h"
#include "graphics/systems/particle/particlestatistics.h"

namespace vantorq::glow {
class Texture;
}

namespace vantorq::rendering {

class MagicParticlesRenderer;

class MagicParticlesStoreInterface {
 public:
  // Forget and unload the node's emitter copy.
  virtual void ReleaseEmitter(MagicParticlesRenderer* renderer) = 0;
  // The texture of an atlas; null for an index the store does not hold.
  virtual const glow::Texture* GetTextureFrame(int index) = 0;

 protected:
  ~MagicParticlesStoreInterface() = default;
};

enum class MagicParticlesEmitterLoopMode : std::int32_t {
  NoLoop = 0,
  Loop = 1,
  EditorLoop = 2,
  Infinite = 3
};
enum class MagicParticlesEmitterTransformMode : std::int32_t { World = 0, Local = 1 };

struct MagicParticlesEmitterCreationData {
  MagicParticlesEmitterLoopMode loop = MagicParticlesEmitterLoopMode::NoLoop;
  MagicParticlesEmitterTransformMode moveMode = MagicParticlesEmitterTransformMode::World;
  MagicParticlesEmitterTransformMode dirMode = MagicParticlesEmitterTransformMode::World;
  bool random = true;
  bool startEmitter = true;
  bool canRotate = false;
  std::int32_t aabbRecalculationPeriod = 0;
  bool moveWithTail = false;
};

enum class MagicParticlesEmitterEvents : std::int32_t {
  Interval1Reached = 0,
  Interval2Reached = 1,
  LoopRestarted = 2,
  ParticlesAlive = 3,
  NoParticlesLeft = 4,
  ParticleCreated = 5,
  ParticleDestroyed = 6,
};

class MagicParticlesRenderer : public RenderNode {
 public:
  // The emitter copy becomes the node's; `store` and `transform` must outlive
  // it unless the store clears its back-pointer first (see DetachFromStore).
  MagicParticlesRenderer(std::string emitterName, particles::EmitterHandle emitter,
                         MagicParticlesStoreInterface* store,
                         const MagicParticlesEmitterCreationData& data, Transform* transform,
                         DrawLayer layer,
                         particles::ParticleEngine& engine = particles::ParticleEngine::Global());
  ~MagicParticlesRenderer() override;

  // Seconds since the last frame; the owner calls it every frame.
  void Update(float dt);
  void SetEventCallback(std::function<void(MagicParticlesEmitterEvents)> callback);

  void Render(RenderInterface* renderInterface, RenderData data) override;
  AABB GetLocalBounds() override;
  AABB GetWorldBounds() override;
  AABB GetCurrentBounds();

  // The store goes first: from now on the node unloads its copy itself.
  void DetachFromStore() { store = nullptr; }

  // 0 playing, 1 interrupted, 2 finished, 3 stopped.
  std::int32_t state = 0;
  std::string emitterName;
  particles::EmitterHandle emitter;
  MagicParticlesStoreInterface* store;  // not owned; null once the store went
  MagicParticlesEmitterLoopMode loopMode = MagicParticlesEmitterLoopMode::NoLoop;
  MagicParticlesEmitterTransformMode positionMode = MagicParticlesEmitterTransformMode::World;
  MagicParticlesEmitterTransformMode directionMode = MagicParticlesEmitterTransformMode::World;
  double previousPosition = 0.0;
  bool interval1Reached = false;
  bool interval2Reached = false;
  bool alive = false;
  bool aliveReported = false;
  glm::vec2 startPosition{0.0f, 0.0f};
  float baseDirection = 0.0f;  // radians, sign flipped
  std::int32_t particleCount = 0;
  bool canRotate = false;
  bool moveWithTail = false;
  std::int32_t aabbRecalculationPeriod = 0;
  std::function<void(MagicParticlesEmitterEvents)> eventCallback;
  Transform* transform;  // not owned
  AABB defaultBounds;
  std::vector<std::uint16_t> indices;
  std::vector<Vertice> particleVertices;
  std::vector<Vertice> triangleVertices;

 private:
  void SetPosition(glm::vec2 position);
  void SetDirection();
  void Send(MagicParticlesEmitterEvents event);

  particles::ParticleEngine& engine_;
};

}  // namespace vantorq::rendering
