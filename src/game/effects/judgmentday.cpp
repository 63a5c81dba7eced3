#include "game/effects/judgmentday.h"

#include <algorithm>
#include <cmath>

#include "common/platform/runtimeerror.h"
#include "game/components/fight/effectsystemcomponent.h"
#include "game/effects/effectobjects.h"
#include "game/events/feedbackevents.h"
#include "game/gameobject/gameobject.h"
#include "game/gameobject/gameobjectevents.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"

namespace vantorq::effectsystem {

namespace {
// Blasts and the aura sit this far above the owner's origin.
constexpr glm::vec2 kAboveOwner{0.0f, 50.0f};
// More repetitions than any judgment can use; keeps the count an int.
constexpr float kMaxRepeats = 1.0e6f;

JudgmentDayData ReadJudgmentDay(const EffectCreationData& data) {
  JudgmentDayData read;
  EffectCreationDataConverter::Get(data, "spawnObject1", read.spawnObject1);
  EffectCreationDataConverter::Get(data, "spawnObject2", read.spawnObject2);
  EffectCreationDataConverter::Get(data, "knockbackTickRate", read.knockbackTickRate);
  EffectCreationDataConverter::Get(data, "knockbackRadius", read.knockbackRadius);
  EffectCreationDataConverter::Get(data, "knockbackDistance", read.knockbackDistance);
  EffectCreationDataConverter::Get(data, "duration", read.duration);
  EffectCreationDataConverter::Get(data, "damage", read.damage);
  EffectCreationDataConverter::Get(data, "damageRadius", read.damageRadius);
  EffectCreationDataConverter::Get(data, "visualEffect", read.visualEffect);
  EffectCreationDataConverter::Get(data, "effectBone", read.effectBone);
  // The blast interval is its inverse: a rate of 0 or below would never
  // blast again, and so never end the judgment.
  if (!(read.knockbackTickRate > 0.0f) || !std::isfinite(1.0f / read.knockbackTickRate)) {
    VANTORQ_THROW("invalid knockbackTickRate '" << read.knockbackTickRate
                                                << "', it must be above 0");
  }
  return read;
}
}  // namespace

JudgmentDay::JudgmentDay(EffectList& list, EffectContext& context, const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<JudgmentDayData>(ReadJudgmentDay(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()),
      damageMultiplier(OwnerDamageMultiplier(context)) {
  Connect(this, &JudgmentDay::OnEntityKilled);
  Connect(this, &JudgmentDay::OnStatsChanged);
}

JudgmentDay::~JudgmentDay() {
  // The owner goes (its components, this effect among them, go before its
  // transform) or loses the item: an aura left on the owner's transform would
  // be freed with it while its own components still use it.
  End_();
}

void JudgmentDay::SetStacks(std::int32_t count) {
  const float extra = static_cast<float>(count - 1);
  current.damage = base.damage + base.damage * 0.5f * extra;
  current.duration = base.duration + extra;
  auto& blast = blastOverrides["@ExplodeDamageComponent"];
  blast["knockBack"] = OverrideText(current.knockbackDistance);
  blast["aoeRadius"] = OverrideText(current.knockbackRadius);
  auto& touch = auraOverrides["@TouchDamageComponent"];
  touch["minDamage"] = OverrideText(current.damage);
  touch["maxDamage"] = OverrideText(current.damage);
  auraOverrides["@PhysicsBodyComponent"]["radius"] = OverrideText(current.damageRadius);
}

void JudgmentDay::BuildParams(EffectQuery::Info& info) const {
  info.params["damage"] = current.damage * damageMultiplier;
  info.params["damageRadius"] = current.damageRadius;
  info.params["knockbackTickRate"] = current.knockbackTickRate;
  info.params["knockbackDistance"] = current.knockbackDistance;
  info.params["knockbackRadius"] = current.knockbackRadius;
  info.params["duration"] = current.duration;
}

void JudgmentDay::OnStatsChanged(const StatsChangedEvent& event) {
  damageMultiplier = DamageMultiplierOf(event, damageMultiplier);
}

void JudgmentDay::OnEntityKilled(const EntityKilled& event) {
  if (event.killed == nullptr) return;
  const auto* victimEffects = event.killed->GetComponent<EffectSystemComponent>();
  if (victimEffects != nullptr && victimEffects->effects.HasEffect("EntityStun")) Trigger();
}

void JudgmentDay::Trigger() {
  if (active) return;
  active = true;
  GameObject* owner = context.GetGameObject();
  if (GameObject* spawned = SpawnEffectObject(context, current.spawnObject2, kAboveOwner,
                                              owner->GetTransform(), auraOverrides)) {
    HandToOwner(context, spawned, true);
    aura.Watch(spawned);
  }
  const float interval = 1.0f / current.knockbackTickRate;
  const int count = BlastRepetitions(current.duration, interval);
  SpawnBlast_();
  timer.AddCallback(EventAction::FromSimpleCallbacks(
      interval, [this] { SpawnBlast_(); }, count, [this] { End_(); }));
  owner->PostEvent(VisualFeedbackEvent(current.visualEffect, {0.0f, 0.0f}, 0.0f, current.effectBone,
                                       true, true, nullptr));
}

int JudgmentDay::BlastRepetitions(float duration, float interval) {
  const float repeats = duration / interval - 1.0f;
  // A judgment shorter than two blasts would have no repetition left to end
  // it: the aura would stay for good and no kill could start another. It
  // runs at least one repetition, lasting one blast interval; so does a
  // duration that is not a number.
  if (!(repeats >= 1.0f)) return 1;
  // Beyond an int the conversion would be undefined.
  return static_cast<int>(std::min(repeats, kMaxRepeats));
}

void JudgmentDay::SpawnBlast_() {
  if (GameObject* spawned =
          SpawnEffectObject(context, current.spawnObject1, OwnerPosition(context) + kAboveOwner,
                            nullptr, blastOverrides)) {
    HandToOwner(context, spawned, false);
  }
}

void JudgmentDay::End_() {
  active = false;
  if (GameObject* spawned = aura.Get()) {
    spawned->DetachFromParent();
    spawned->PostEvent(StartGameObjectShutdown{});
  }
}

}  // namespace vantorq::effectsystem
