/*
 * Turns creation data into a timed stun or movement slow on the owning object. Each constructor
 * reads its settings and starts a visual feedback; the stun then posts its start event, while the
 * slow first installs a modifier on the movement stats. Update adds up the elapsed time and asks
 * the effect list to remove the effect by name once the duration is reached. The undoing sits in
 * the destructors.
 */
#include "game/effects/statuseffects.h"

#include <algorithm>
#include <cmath>

#include "common/platform/runtimeerror.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcontainer.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"

namespace vantorq::effectsystem {

namespace {
EntityStunData ReadStun(const EffectCreationData& data) {
  EntityStunData read;
  EffectCreationDataConverter::Get(data, "stunDuration", read.stunDuration);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

MovementSlowData ReadSlow(const EffectCreationData& data) {
  MovementSlowData read;
  float slowAmount = 0.0f;
  EffectCreationDataConverter::Get(data, "slowAmount", slowAmount);
  // A slow never reverses: an amount above 1 would give a negative factor
  // whose even powers are positive again. A negative amount speeds up; the
  // modifier caps it.
  read.speedFactor = std::max(1.0f - slowAmount, 0.0f);
  // std::max returns its first argument when the comparison fails, so a NaN amount passes through
  // the line above; it counts as no slow.
  if (std::isnan(read.speedFactor)) read.speedFactor = 1.0f;
  EffectCreationDataConverter::Get(data, "slowDuration", read.slowDuration);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  return read;
}

void ShowFeedback(EffectContext& context, const std::string& visualEffect, const std::string& bone,
                  SafeGameObjectPtr* out) {
  context.GetGameObject()->PostEvent(
      VisualFeedbackEvent(visualEffect, {0.0f, 0.0f}, 0.0f, bone, true, false, out));
}

void StopFeedback(EffectContext& context, SafeGameObjectPtr* feedbackObject) {
  context.GetGameObject()->PostEvent(StopVisualFeedbackEvent(feedbackObject, true));
}
}  // namespace

EntityStun::EntityStun(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data), EffectData<EntityStunData>(ReadStun(data)) {
  // The event carries the address of feedbackObject, which the destructor hands back to stop this
  // same feedback.
  ShowFeedback(context, current.visualEffect, current.effectBone, &feedbackObject);
  context.GetGameObject()->PostEvent(StunEntityEvent{});
}

EntityStun::~EntityStun() {
  StopFeedback(context, &feedbackObject);
  context.GetGameObject()->PostEvent(StopEntityStunEvent{});
}

void EntityStun::Update(float dt) {
  elapsed += dt;
  // With the default duration of 0 the stun is removed at its first update.
  if (current.stunDuration <= elapsed) effectList.RemoveEffect(name);
}

MovementSlow::MovementSlow(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data), EffectData<MovementSlowData>(ReadSlow(data)) {
  // Has to be in place before ApplyModifier_, which dereferences the optional unchecked.
  modifier_.emplace(
      RequireStatHost(context.GetMovementModifiers(), "MovementSlow", "GetMovementModifiers"));
  ApplyModifier_();
  ShowFeedback(context, current.visualEffect, current.effectBone, &feedbackObject);
}

MovementSlow::~MovementSlow() {
  StopFeedback(context, &feedbackObject);
  // Dropped while the object is still whole, because the function it holds captures this and reads
  // current.speedFactor.
  modifier_.reset();
}

void MovementSlow::ApplyModifier_() {
  // Replacing the function makes the host recompute and notify at once.
  modifier_->Update([this](statsystem::CommonMovementStats stats) {
    // Scales what the record holds so far: 1.0 with a factor of 0.7 gives 0.7, while 8.0 with a
    // factor of 1.5 gives 12 and is capped at 10.
    stats.speedModifier = std::clamp(stats.speedModifier * current.speedFactor, 0.0f, 10.0f);
    return stats;
  });
}

// Starts from the base factor each time, so repeated calls do not compound: a base of 0.5 gives
// 0.125 with three stacks and 1, full speed, with none.
void MovementSlow::SetStacks(std::int32_t count) {
  // A negative count would turn the slow into a haste, or a factor of 0 into
  // an infinite one: it counts as no stack.
  current.speedFactor = std::pow(base.speedFactor, static_cast<float>(std::max(count, 0)));
  ApplyModifier_();
}

void MovementSlow::Update(float dt) {
  elapsed += dt;
  if (current.slowDuration <= elapsed) effectList.RemoveEffect(name);
}

}  // namespace vantorq::effectsystem
