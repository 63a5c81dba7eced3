#pragma once
// What the item effects share around the objects they spawn: the override
// texts, the spawning itself and the handing of a spawned object to its owner.

#include <string>

#include <glm/vec2.hpp>

#include "game/entityfactory/entityfactory.h"
#include "game/mechanics/fightsystem/effectsystem/effectbase.h"

namespace vantorq {

class GameObject;
struct StatsChangedEvent;

namespace rendering {
class Transform;
}

namespace effectsystem {

// A number as override text: fixed notation, six digits after the point.
std::string OverrideText(float value);

// Creates the entity on the Effects draw layer (named after its type) and
// hands it to the object list; null, with the factory's report, when it cannot
// be built. With a parent the position is relative to it.
GameObject* SpawnEffectObject(EffectContext& context, const std::string& type, glm::vec2 position,
                              rendering::Transform* parent, const PropertyOverwrites& overrides);

// The owner receives the spawned object's attack results; with `withStats` the
// object attacks with the owner's current attack stats first.
void HandToOwner(EffectContext& context, GameObject* spawned, bool withStats);

// The owner's world position in pixels.
glm::vec2 OwnerPosition(EffectContext& context);

// The owner's attack damage multiplier now; 1 without attack stats.
float OwnerDamageMultiplier(EffectContext& context);
// The event's damage multiplier when it carries attack stats, else `current`.
float DamageMultiplierOf(const StatsChangedEvent& event, float current);

}  // namespace effectsystem
}  // namespace vantorq
