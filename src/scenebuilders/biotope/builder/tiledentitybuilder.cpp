/*
 * Turns one map object into a live game object. The call settles the type, reads placement,
 * overwrites, chance and shape from the object, draws once from the engine the builder holds, then
 * has the factory create the object and hands it to the core's list. The engine moves on with each
 * typed object, so the order of calls decides which draw an object gets.
 */
#include "scenebuilders/biotope/builder/tiledentitybuilder.h"

#include "common/log/log.h"
#include "coreinterface/coreinterface.h"
#include "game/entityfactory/entityfactory.h"
#include "game/gameobject/gameobjectlist.h"
#include "scenebuilders/biotope/helper/tiledobjectproperties.h"

namespace vantorq {

namespace {
constexpr float kEntityDegreesToRadians = 0.017453292f;
// Divisor that scales a 64-bit draw to the unit range: a draw of 2^62 gives a roll of 0.25.
constexpr double kTwoTo64 = 18446744073709551616.0;
}  // namespace

TiledEntityBuilder::TiledEntityBuilder(CoreInterface* core, std::uint64_t seed)
    : core_(core), engine_(pcg64::state_type(seed)) {}

GameObject* TiledEntityBuilder::BuildEntityInternal(std::string_view mapName,
                                                    std::string_view layerName,
                                                    const TMXObject& object, glm::vec2 offset,
                                                    rendering::DrawLayer drawLayer,
                                                    const std::string& entityType, bool force) {
  const std::string& type = entityType.empty() ? object.type : entityType;
  if (type.empty()) {
    VANTORQ_LOG_WARN("invalid entity, missing 'type' property for object '"
                     << object.name << "' on " << layerName << "@" << mapName);
    return nullptr;
  }
  const glm::vec2 position(static_cast<float>(object.x) + offset.x,
                           static_cast<float>(object.y) + offset.y);
  const float angle = object.rotation * kEntityDegreesToRadians;
  PropertyOverwrites overwrites = biotope::GetEntityPropertyDefaultOverwrites(object);
  float chance = biotope::GetSpawnChance(object);
  ObjectShape shape = biotope::GetObjectShape(object);

  // Drawn whether forced or not: the objects after this one see the same draws.
  const double roll = static_cast<double>(engine_()) / kTwoTo64;
  // Written as a negated range test so that NaN fails it too; NaN and negatives become 0, and 1.5
  // becomes 1.
  if (!(chance >= 0.0f && chance <= 1.0f)) {
    const float clamped = chance > 1.0f ? 1.0f : 0.0f;
    VANTORQ_LOG_WARN("invalid object property 'spawn_chance' on '"
                     << object.name << "', " << chance << " is not a probability, taking "
                     << clamped);
    chance = clamped;
  }
  // With a chance of 0.25 a roll of 0.1 passes and one of 0.25 does not; a chance of 0 passes only
  // when forced.
  if (!(chance > roll) && !force) return nullptr;

  const EntityCreationData data(core_, type, drawLayer, 0, position, angle, {1.0f, 1.0f},
                                object.name, nullptr, std::move(overwrites), std::move(shape));
  // A type without blueprint or a blueprint that fails: the factory says why.
  std::unique_ptr<GameObject> created = core_->GetEntityFactory().CreateGameObject(data);
  if (!created) return nullptr;
  // Taken before the move below empties the unique_ptr.
  GameObject* raw = created.get();
  core_->GetGameObjectList().AddGameObject(std::move(created));
  return raw;
}

}  // namespace vantorq
