/*
 * Plays one emitter copy in the particle engine and turns its particles into draw commands. The
 * constructor reads the emitter's own position, direction and largest box before moving it, since
 * later placement builds on them. Update then moves the emitter to the transform, advances it and
 * compares the engine's new position and alive state with flags kept from earlier calls to decide
 * which events to send. Render has the engine fill the vertex and index buffers, expands them to a
 * triangle list and adds a command per drawable block, with textures looked up through the store.
 * The destructor gives the copy back to the store, or unloads it itself once detached.
 */
#include "graphics/systems/particle/magicparticlesrenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/log/log.h"
#include "graphics/opengl/samplercache.h"
#include "graphics/renderer/common/rendercommand.h"
#include "graphics/scenegraph/transform.h"
#include "graphics/scenegraph/visitor/renderinterface.h"

namespace vantorq::rendering {

namespace {

// A source factor of one expects colours already multiplied by their alpha, as the store does with
// the atlas images it uploads.
constexpr BlendState kNormalBlend{true, glvalue::kFuncAdd, glvalue::kOne,
                                  glvalue::kOneMinusSrcAlpha};
constexpr BlendState kNoBlend{false, glvalue::kFuncAdd, glvalue::kOne, glvalue::kOneMinusSrcAlpha};

// The layer's boxes are y up like the world, top above bottom.
AABB ToAABB(const particles::BoundingBox& box) {
  AABB result;
  // Min and max per axis keep the result ordered whichever edge is larger: top 5 and bottom -3
  // give y from -3 to 5.
  result.min = {std::min(box.left, box.right), std::min(box.top, box.bottom)};
  result.max = {std::max(box.left, box.right), std::max(box.top, box.bottom)};
  return result;
}

float LengthSquared(const Vertice& a, const Vertice& b) {
  const glm::vec2 d = a.position - b.position;
  return d.x * d.x + d.y * d.y;
}

}  // namespace

MagicParticlesRenderer::MagicParticlesRenderer(std::string emitterName_,
                                               particles::EmitterHandle emitter_,
                                               MagicParticlesStoreInterface* store_,
                                               const MagicParticlesEmitterCreationData& data,
                                               Transform* transform_, DrawLayer layer,
                                               particles::ParticleEngine& engine)
    : RenderNode("<magic_particles>", layer),
      emitterName(std::move(emitterName_)),
      emitter(emitter_),
      store(store_),
      transform(transform_),
      engine_(engine) {
  if (data.startEmitter) {
    state = 0;
    engine_.Restart(emitter);
  } else {
    // In state 3 Update no longer advances the emitter, though it still moves it and drains its
    // events.
    state = 3;
    alive = false;
    engine_.Stop(emitter);
  }

  particles::BoundingBox largest;
  engine_.GetBBoxMax(emitter, largest);
  defaultBounds = ToAABB(largest);
  if (largest.left == 0.0f && largest.top == 0.0f && largest.right == 0.0f &&
      largest.bottom == 0.0f) {
    VANTORQ_LOG_WARN("particle emitter '" << emitterName << "' has no default bounding box");
  }

  // Has to be read before the first SetPosition call, which overwrites the emitter's position with
  // one that already includes this offset.
  engine_.GetEmitterPosition(emitter, startPosition.x, startPosition.y);
  // Degrees become radians with the sign turned: 90 degrees is kept as about -1.571. SetDirection
  // undoes both.
  baseDirection = engine_.GetEmitterDirection(emitter) * -0.017453292f;

  // SetPosition below chooses its engine call by moveWithTail, so these copies are made before the
  // first placement.
  canRotate = data.canRotate;
  moveWithTail = data.moveWithTail;
  aabbRecalculationPeriod = data.aabbRecalculationPeriod;
  engine_.SetRandomMode(emitter, data.random);

  loopMode = data.loop;
  // NoLoop and EditorLoop both reach the engine as 0. They differ in Update, where only NoLoop
  // stops the emitter at its end and suppresses LoopRestarted.
  engine_.SetLoopMode(emitter, loopMode == MagicParticlesEmitterLoopMode::Loop       ? 1
                               : loopMode == MagicParticlesEmitterLoopMode::Infinite ? 2
                                                                                     : 0);

  SetPosition(transform->GetWorldPosition());
  if (canRotate) SetDirection();

  positionMode = data.moveMode;
  engine_.SetEmitterPositionMode(emitter,
                                 positionMode == MagicParticlesEmitterTransformMode::Local);
  directionMode = data.dirMode;
  engine_.SetEmitterDirectionMode(emitter,
                                  directionMode == MagicParticlesEmitterTransformMode::Local);
  engine_.SetBBoxPeriod(emitter, aabbRecalculationPeriod);

  // Room for 32 quads: 32 * 6 = 192 indices and 32 * 4 = 128 vertices. Render resizes all three to
  // the engine's counts, so this is a starting size and not a limit.
  indices.resize(192);
  particleVertices.resize(128);
  triangleVertices.resize(192);

  engine_.Update(emitter, 0.0);
}

MagicParticlesRenderer::~MagicParticlesRenderer() {
  state = 3;
  engine_.Stop(emitter);
  if (store != nullptr) {
    // ReleaseEmitter both forgets this node and unloads the copy, so just one of the two branches
    // may unload it. It reads the emitter field, which is still valid inside the destructor body.
    store->ReleaseEmitter(this);
  } else {
    engine_.UnloadEmitter(emitter);
  }
}

void MagicParticlesRenderer::SetEventCallback(
    std::function<void(MagicParticlesEmitterEvents)> callback) {
  eventCallback = std::move(callback);
}

// The emitter's own offset is added to the given position: an offset of (0, 10) and a node at
// (100, 50) put the emitter at (100, 60).
void MagicParticlesRenderer::SetPosition(glm::vec2 position) {
  const glm::vec2 p = position + startPosition;
  if (moveWithTail) {
    engine_.SetEmitterPositionWithTail(emitter, p.x, p.y);
  } else {
    engine_.SetEmitterPosition(emitter, p.x, p.y);
  }
}

void MagicParticlesRenderer::SetDirection() {
  engine_.SetEmitterDirection(emitter, -(transform->GetWorldAngle() + baseDirection) * 57.295776f);
}

// The callback runs at once, in the middle of Update, so it sees the flags and counters as they
// stand at that point. Without a callback the event is dropped.
void MagicParticlesRenderer::Send(MagicParticlesEmitterEvents event) {
  if (eventCallback) eventCallback(event);
}

void MagicParticlesRenderer::Update(float dt) {
  SetPosition(transform->GetWorldPosition());
  if (canRotate) SetDirection();
  // Without interpolation the engine's own step replaces dt, so each call advances one such step
  // however long the frame was. The engine counts in milliseconds, hence the division here and the
  // multiplication below.
  if (!engine_.IsInterpolationMode(emitter))
    dt = static_cast<float>(engine_.GetUpdateTime(emitter) / 1000.0);

  if (state == 0 || state == 1) {
    if (engine_.Update(emitter, static_cast<double>(dt) * 1000.0)) {
      alive = true;
    } else {
      // A false result means the emitter has run out. NoLoop goes to state 3 first, so an
      // interrupted emitter reaches state 2 only in the other loop modes; one still in state 0
      // there keeps being updated.
      alive = false;
      if (loopMode == MagicParticlesEmitterLoopMode::NoLoop) {
        state = 3;
        engine_.Stop(emitter);
      }
      if (state == 1) state = 2;
    }
  }

  // Read after the engine step, so the checks below compare the new position with the one from the
  // previous call.
  const double i1 = engine_.GetInterval1(emitter);
  const double i2 = engine_.GetInterval2(emitter);
  const double pos = engine_.GetPosition(emitter);
  if (pos >= i1 && !interval1Reached) {
    interval1Reached = true;
    Send(MagicParticlesEmitterEvents::Interval1Reached);
  }
  if (alive && !aliveReported) {
    aliveReported = true;
    Send(MagicParticlesEmitterEvents::ParticlesAlive);
  }
  // A position smaller than the last one means the loop wrapped. The step may have jumped over the
  // second interval: with i2 at 900, going from 850 to 20 still reports it, before LoopRestarted.
  if ((pos >= i2 || previousPosition > pos) && !interval2Reached) {
    interval2Reached = true;
    Send(MagicParticlesEmitterEvents::Interval2Reached);
  }
  if (!alive && aliveReported) {
    aliveReported = false;
    Send(MagicParticlesEmitterEvents::NoParticlesLeft);
  }
  // The flags are cleared after both interval checks, so the intervals of the new loop are
  // reported from the next Update on.
  if (previousPosition > pos && loopMode != MagicParticlesEmitterLoopMode::NoLoop) {
    interval1Reached = false;
    interval2Reached = false;
    Send(MagicParticlesEmitterEvents::LoopRestarted);
  }
  previousPosition = pos;

  particles::ParticleEvent event;
  // Empties the engine's event queue. In both branches the callback sees particleCount without the
  // particle concerned: creation is sent before the increment, destruction after the decrement.
  for (int kind = engine_.GetNextEvent(emitter, event); kind != particles::kNoMoreEvents;
       kind = engine_.GetNextEvent(emitter, event)) {
    if (kind == particles::kEventCreated) {
      Send(MagicParticlesEmitterEvents::ParticleCreated);
      ++particleCount;
    } else if (kind == particles::kEventDestroyed) {
      --particleCount;
      Send(MagicParticlesEmitterEvents::ParticleDestroyed);
    }
  }
}

void MagicParticlesRenderer::Render(RenderInterface* renderInterface, RenderData data) {
  particles::RenderArraysInfo info;
  const particles::RenderContext context = engine_.PrepareRenderArrays(emitter, info, 0, 3, false);
  if (info.vertices == 0 || info.indices == 0) return;
  ParticleRenderStatistics::particles += static_cast<std::uint64_t>(info.particles);
  if (info.textureLayers > 1) VANTORQ_LOG_WARN("not supported");

  // Sized before the engine is handed raw pointers into them; a resize between SetRenderArrayData
  // and FillRenderArrays could leave those pointers dangling.
  indices.resize(static_cast<std::size_t>(info.indices));
  particleVertices.resize(static_cast<std::size_t>(info.vertices));
  triangleVertices.resize(static_cast<std::size_t>(info.indices));

  for (int i = 0; i < info.arrays; ++i) {
    const int kind = engine_.GetRenderArrayData(context, i).kind;
    if (kind == particles::kArrayIndices) {
      engine_.SetRenderArrayData(context, particles::kStreamIndex, indices.data(), 0, 0);
    } else if (kind == particles::kArrayVertices) {
      // Position, texture coordinate and colour are written interleaved into the same vertices at
      // byte offsets 0, 8 and 16, so the layout of Vertice must keep matching these offsets.
      engine_.SetRenderArrayData(context, particles::kStreamPosition, particleVertices.data(), 0,
                                 sizeof(Vertice));
      engine_.SetRenderArrayData(context, particles::kStreamTexCoord, particleVertices.data(), 8,
                                 sizeof(Vertice));
      if ((info.flags & particles::kRenderFlagColors) != 0) {
        engine_.SetRenderArrayData(context, particles::kStreamColor, particleVertices.data(), 16,
                                   sizeof(Vertice));
      }
    } else {
      VANTORQ_LOG_DEBUG("not supported");
    }
  }
  engine_.FillRenderArrays(context);

  // Expand to a triangle list; alpha-first colours become red, green, blue, alpha.
  double fill = 0.0;
  const std::size_t vertexCount = particleVertices.size();
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const std::uint16_t index = indices[k];
    // An index past the vertex array yields an empty vertex instead of a read out of bounds.
    Vertice v = index < vertexCount ? particleVertices[index] : Vertice{};
    const std::uint8_t argb[4] = {v.color.rgba[0], v.color.rgba[1], v.color.rgba[2],
                                  v.color.rgba[3]};
    v.color.rgba[0] = argb[1];
    v.color.rgba[1] = argb[2];
    v.color.rgba[2] = argb[3];
    v.color.rgba[3] = argb[0];
    triangleVertices[k] = v;
    if (k > 0 && k % 5 == 0) {
      fill += static_cast<double>(LengthSquared(triangleVertices[k - 3], triangleVertices[k - 5])) *
              LengthSquared(triangleVertices[k - 4], triangleVertices[k - 5]);
    }
  }
  ParticleRenderStatistics::pixelsFilled += static_cast<std::uint64_t>(std::sqrt(fill));

  for (std::size_t k = 0; k + 6 <= triangleVertices.size(); k += 6) {
    Vertice* six = &triangleVertices[k];
    // The coordinates are copied first because the reordering is done in place: six[2] needs the
    // old six[0], which has been overwritten by then. An incomplete group at the end keeps its
    // coordinates.
    const glm::vec2 u[6] = {six[0].uv, six[1].uv, six[2].uv, six[3].uv, six[4].uv, six[5].uv};
    six[0].uv = u[2];
    six[1].uv = u[5];
    six[2].uv = u[0];
    six[3].uv = u[0];
    six[4].uv = u[5];
    six[5].uv = u[4];
  }

  // One command is reused for every block, so a blend mode or texture set for one block stays in
  // force until a later block's states change it.
  RenderCommand command = CreateDefaultRenderCommand(drawLayer);
  command.sampler = GetSampler(kLinearFilter);
  int start = 0;
  int count = 0;
  while (engine_.GetVertices(context, start, count)) {
    particles::RenderState renderState;
    // States are read before the block is checked, so a skipped block still passes its blend and
    // texture on to the next.
    while (engine_.GetNextRenderState(context, renderState) != particles::kNoMoreStates) {
      if (renderState.type == particles::kStateBlending) {
        command.blend = renderState.value == 0   ? kNormalBlend
                        : renderState.value == 1 ? kAdditiveBlend
                                                 : kNoBlend;
      } else if (renderState.type == particles::kStateTexture) {
        command.texture = store != nullptr ? store->GetTextureFrame(renderState.value) : nullptr;
      }
    }
    // A block without its atlas texture (not built yet, or the store went) is not drawn.
    if (command.texture == nullptr || start < 0 || count <= 0 ||
        static_cast<std::size_t>(start) + static_cast<std::size_t>(count) >
            triangleVertices.size()) {
      continue;
    }
    // The block's range counts entries of the expanded list, which has one vertex per index, so
    // start and count apply to it directly.
    command.vertexData =
        VerticeView(triangleVertices.data() + start, triangleVertices.data() + start + count);
    // Only alpha takes the node's opacity: 0.5 with a data.alpha of 0.8 becomes 0.4, while red,
    // green and blue pass through.
    command.colorMultiply =
        glm::vec4(data.color.r, data.color.g, data.color.b, data.color.a * data.alpha);
    command.colorOverlay = data.overlayColor;
    command.lightInfluence = data.lightInfluence;
    renderInterface->AddCommand(command);
  }
}

AABB MagicParticlesRenderer::GetCurrentBounds() {
  particles::BoundingBox box;
  if (!engine_.GetBBox(emitter, box)) return AABB{};
  return ToAABB(box);
}

AABB MagicParticlesRenderer::GetWorldBounds() {
  // With no recalculation period the largest box, taken once in the constructor, is carried to the
  // world by the transform. Otherwise the engine's current box is returned as it is, without the
  // transform.
  if (aabbRecalculationPeriod <= 0) return TransformAABBToWorld(defaultBounds, *transform);
  return GetCurrentBounds();
}

// Takes away only the node's position, not its rotation or scale: a box from x 110 to 130 at a
// node on x 100 becomes 10 to 30. An empty box is returned unshifted.
AABB MagicParticlesRenderer::GetLocalBounds() {
  AABB box = GetWorldBounds();
  if (box.IsEmpty()) return box;
  const glm::vec2 position = transform->GetWorldPosition();
  box.min -= position;
  box.max -= position;
  return box;
}

}  // namespace vantorq::rendering
