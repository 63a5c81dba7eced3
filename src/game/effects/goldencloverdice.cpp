/*
 * Raises the owner's critical chance and the global loot luck with the stack count, and throws an
 * object out of each victim the owner kills with a critical hit. The constructor sets up one
 * modifier on the owner's attack stats and one on the global stats, SetStacks refreshes both, and
 * the owner's event queue brings in the attack results. The thrown object gets a random kick and
 * spin and then fights on the owner's behalf.
 */
#include "game/effects/goldencloverdice.h"

#include <cmath>

#include "game/effects/effectobjects.h"
#include "game/events/fightevents.h"
#include "game/events/physicsevents.h"
#include "game/gameobject/gameobject.h"
#include "game/mechanics/fightsystem/effectsystem/effectcreationdataconverter.h"
#include "game/mechanics/fightsystem/globalmodifiers.h"
#include "graphics/scenegraph/transform.h"
#include "util/random/easyrandom.h"

namespace vantorq::effectsystem {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTwoPi = 6.2831853f;

GoldenCloverDiceData ReadDice(const EffectCreationData& data) {
  GoldenCloverDiceData read;
  EffectCreationDataConverter::Get(data, "spawnObject", read.spawnObject);
  EffectCreationDataConverter::Get(data, "lootLuck", read.lootLuck);
  EffectCreationDataConverter::Get(data, "critChance", read.critChance);
  EffectCreationDataConverter::Get(data, "kickStrength", read.kickStrength);
  return read;
}

}  // namespace

GoldenCloverDice::GoldenCloverDice(EffectList& list, EffectContext& context,
                                   const EffectCreationData& data)
    : EffectBase(list, context, data),
      EffectData<GoldenCloverDiceData>(ReadDice(data)),
      ScopedEventHandler(&context.GetGameObject()->GetEventQueue()) {
  // Both modifiers are emplaced in the constructor because SetStacks dereferences the optionals
  // without checking them.
  attackModifier_.emplace(
      RequireStatHost(context.GetAttackStats(), "GoldenCloverDice", "GetAttackStats"));
  globalModifier_.emplace(statsystem::GlobalModifiers::commonStats);
  Connect(this, &GoldenCloverDice::OnAttackResult);
}

void GoldenCloverDice::SetStacks(std::int32_t count) {
  const float n = static_cast<float>(count);
  // The totals are computed from base and not from the previous current, so repeated calls do not
  // add up: 3 stacks of 0.05 give 0.15 whatever the count was before. They are set ahead of the
  // updates because the lambdas read them through this.
  current.lootLuck = n * base.lootLuck;
  current.critChance = n * base.critChance;
  attackModifier_->Update([this](statsystem::AttackStats s) {
    s.critChance += current.critChance;
    return s;
  });
  globalModifier_->Update([this](statsystem::GlobalCommonStats s) {
    s.lootLuck += current.lootLuck;
    return s;
  });
}

void GoldenCloverDice::BuildParams(EffectQuery::Info& info) const {
  info.params["lootLuck"] = current.lootLuck;
  info.params["critChance"] = current.critChance;
}

void GoldenCloverDice::OnAttackResult(const AttackResultMessage& event) {
  // The hit must have a critical part, must have killed, and must still name its target, whose
  // middle is the spawn point.
  if (!(event.parts.critDamage > 0.0f) || !event.killed || event.target == nullptr) return;
  GameObject* thrown = SpawnEffectObject(context, current.spawnObject, MiddleOf(*event.target),
                                         nullptr, PropertyOverwrites{});
  if (thrown == nullptr) return;
  random::Engine& engine = random::GetThreadEngine();
  const int degrees = random::Range<int>(70, 110)(engine);
  const double side = random::Range<double>(0.0, 1.0)(engine);
  const float u = random::Range<float>(0.0f, 1.0f)(engine);
  // The angle stays within 20 degrees of the positive y axis. With a kickStrength of 100, 70
  // degrees gives about (34, 94) and 90 degrees gives (0, 100).
  const float a = static_cast<float>(degrees) * kDegreesToRadians;
  ApplyPhysicsKickEvent kick;
  kick.kick = {std::cos(a) * current.kickStrength, std::sin(a) * current.kickStrength};
  kick.resetVelocity = true;
  thrown->PostEvent(kick);
  SetAngularVelocityEvent spin;
  // The size runs from 1 to 5 times two pi and the sign is an even draw: u = 0.5 with side = 0.2
  // gives 3 x 6.28, about 18.8.
  spin.velocity = (u * 4.0f + 1.0f) * (side < 0.5 ? 1.0f : -1.0f) * kTwoPi;
  thrown->PostEvent(spin);
  // The owner's stats go along, so the object hits with the multipliers the owner has at this
  // moment. Its results return to the owner, so a critical kill by the thrown object can throw
  // another one.
  HandToOwner(context, thrown, true);
}

}  // namespace vantorq::effectsystem
