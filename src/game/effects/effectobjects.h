#pragma once
// What the item effects share around the objects they spawn: the override
// texts, the spawning itself and the handing of a spawned object to its owner.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "common/math/geometry.h"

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

// The middle of what the object draws; one that draws nothing gives its own
// position rather than the world's origin.
glm::vec2 MiddleOf(GameObject& object);

// A trigger chance for `count` copies: count x base, held inside [0, 1]
// (a product that is not a number gives 0).
float ScaledChance(std::int32_t count, float base);
// Rolls the chance with the calling thread's engine.
bool Roll(float chance);

// Asks the owner to show the visual effect at the bone, delivered at once.
void ShowOnOwner(EffectContext& context, const std::string& effect, const std::string& bone,
                 bool followBone, bool noRotation);

// The area the core's camera shows, in pixels.
AABB CameraRect(EffectContext& context);
// The game objects with a fixture of the group in the box, one entry each.
std::vector<GameObject*> ObjectsInBox(EffectContext& context, const AABB& box,
                                      const std::string& group);

// The owner's attack damage multiplier now; 1 without attack stats.
float OwnerDamageMultiplier(EffectContext& context);
// The event's damage multiplier when it carries attack stats, else `current`.
float DamageMultiplierOf(const StatsChangedEvent& event, float current);

}  // namespace effectsystem
}  // namespace vantorq
