/*
 * Builds the objects that effects put into the world and ties them to the entity holding the
 * effect. Numbers become override texts, the texts go into the spawn call, and the spawned object
 * is then sent events with the owner's attack stats and the receiver of its attack results. The
 * other helpers read the owner's position and damage multiplier.
 */
#include "game/mechanics/fightsystem/effects/effectobjects.h"

#include <cstdio>

#include "core/coreinterface.h"
#include "game/components/fight/fightevents.h"
#include "game/gameobject/gameobject.h"
#include "graphics/scenegraph/transform.h"

namespace vantorq::effectsystem {

std::string OverrideText(float value) {
  // This first call only measures: 1.5 prints as "1.500000", so it returns 8, and the second call
  // is given 9 bytes to fit the terminator.
  const int length = std::snprintf(nullptr, 0, "%f", static_cast<double>(value));
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, "%f", static_cast<double>(value));
  return text;
}

GameObject* SpawnEffectObject(EffectContext& context, const std::string& type, glm::vec2 position,
                              rendering::Transform* parent, const PropertyOverwrites& overrides) {
  CoreInterface* core = context.GetCore();
  EntityCreationData data(core, type, rendering::DrawLayer::Effects, 0, position, 0.0f,
                          {1.0f, 1.0f}, type, parent, overrides, ObjectShape{});
  return core->GetEntityFactory().CreateAndAddGameObject(data);
}

// `spawned` is used unchecked, so a null result of SpawnEffectObject has to be handled before this
// call.
void HandToOwner(EffectContext& context, GameObject* spawned, bool withStats) {
  GameObject* owner = context.GetGameObject();
  if (withStats) {
    statsystem::AttackStats stats;
    // Without a stat host the event still goes out, carrying default-constructed stats.
    if (auto* host = context.GetAttackStats()) stats = host->Get();
    spawned->PostEvent(SetBaseStatsEvent::Make(statsystem::StatsKind::Attack, stats, false));
  }
  SetAttackResultReceiverObject receiver;
  receiver.object = owner;
  spawned->PostEvent(receiver);
}

glm::vec2 OwnerPosition(EffectContext& context) {
  return context.GetGameObject()->GetTransform()->GetWorldPosition();
}

float OwnerDamageMultiplier(EffectContext& context) {
  auto* host = context.GetAttackStats();
  return host != nullptr ? host->Get().damageMultiplier : 1.0f;
}

float DamageMultiplierOf(const StatsChangedEvent& event, float current) {
  // The kind is compared before the payload is read as AttackStats; an event for another kind
  // leaves the caller's value as it was.
  if (event.statsKind != static_cast<std::int32_t>(statsystem::StatsKind::Attack)) return current;
  return event.As<statsystem::AttackStats>().damageMultiplier;
}

}  // namespace vantorq::effectsystem
